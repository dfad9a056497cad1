#include "GamePictures.h"

#include "Artwork.h"
#include "PictureWriters.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;
const char* const SANS = "Liberation Sans";
const char* const MONO = "DejaVu Sans Mono";

std::vector<G_Color> greyRamp()
{
    std::vector<G_Color> ramp(256);
    for (unsigned i = 0; i < 256; ++i)
        ramp[i] = G_Color(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    return ramp;
}

// A 16-pixel font as the engine reads it: "<name>.tga" in colour and "<name>.pcx" of coverage.
void addFont(std::vector<ArchiveEntry>& out, const std::string& name, const char* family, int pixelSize, int weight,
             int baseline, const std::function<G_Color(unsigned rowInCell)>& colour)
{
    constexpr unsigned CELL = 16, SIZE = CELL * FONT_GRID;
    const std::vector<uint8_t> coverage = drawGlyphCoverage(family, pixelSize, weight, CELL, baseline);
    G_Image picture(SIZE, SIZE);
    for (unsigned y = 0; y < SIZE; ++y)
        for (unsigned x = 0; x < SIZE; ++x)
            picture.pixel(x, y) = colour(y % CELL);
    out.push_back({name + ".tga", writeTga(picture, TgaLayout{.withAlpha = false, .runLength = true, .topDown = false})});
    out.push_back({name + ".pcx", writePcx8(SIZE, SIZE, coverage, greyRamp())});
}

QFont sans(int pixelSize, int weight)
{
    QFont f(SANS);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A colour picture and its alpha picture as JPEG files.
void addJpegPair(std::vector<ArchiveEntry>& out, const std::string& folder, const std::string& name,
                 const QImage& picture)
{
    QImage alpha(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int a = qAlpha(picture.pixel(x, y));
            alpha.setPixel(x, y, qRgb(a, a, a));
        }
    // The colour without its alpha: straight colours, so edges do not darken.
    QImage colour = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) {
            const QRgb c = colour.pixel(x, y);
            colour.setPixel(x, y, qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    out.push_back({folder + "/" + name + ".jpg", writeJpeg(toImage(colour), 95)});
    out.push_back({folder + "/alpha_" + name + ".jpg", writeJpeg(toImage(alpha), 95)});
}

// --- the race ------------------------------------------------------------------------------------

// 256 x 256: the "FINAL LAP" banner in rows 0 to 19; the rev gauge at x 208 to 255, y 44 to 255;
// the speed dial at x 0 to 198, y 56 to 255, its hub at (94, 150) where the needle turns, its
// scale 0 to 90 clockwise from nine to six o'clock.
QImage drawRaceHud()
{
    QImage hud(256, 256, QImage::Format_ARGB32);
    hud.fill(Qt::transparent);
    QPainter p(&hud);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // Banner: chequered ends, white letters on red.
    p.fillRect(QRect(0, 0, 256, 20), QColor(190, 20, 20, 235));
    for (int x = 0; x < 32; x += 4)
        for (int y = 0; y < 20; y += 4) {
            const QColor square = ((x + y) / 4) % 2 ? Qt::white : Qt::black;
            p.fillRect(QRect(x, y, 4, 4), square);
            p.fillRect(QRect(252 - x, y, 4, 4), square);
        }
    p.setPen(Qt::white);
    p.setFont(sans(16, QFont::Black));
    p.drawText(QRect(32, 0, 192, 20), Qt::AlignCenter, "FINAL LAP");

    // Gauge: a tube of segments from green at the foot to red at the head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 15, 20, 200));
    p.drawRoundedRect(QRectF(208.5, 44.5, 46, 210), 8, 8);
    for (int k = 0; k < 16; ++k) {
        const double t = k / 15.0;
        const QColor c = QColor::fromHsvF(0.33 * (1.0 - t), 0.9, 0.95, 1.0);
        p.setBrush(c);
        p.drawRect(QRectF(216, 240 - k * 12.5, 30, 9));
    }
    p.setPen(QColor(230, 230, 230));
    p.setFont(sans(9, QFont::Bold));
    p.drawText(QRect(208, 46, 48, 12), Qt::AlignCenter, "RPM");

    // Dial: a tinted glass face (the needle turns under it: sprites are drawn over the scene),
    // a bright rim, ticks and numbers every ten.
    const QPointF hub(94.5, 150.5);
    QRadialGradient face(hub, 96);
    face.setColorAt(0.0, QColor(40, 44, 52, 40));
    face.setColorAt(0.6, QColor(25, 28, 34, 110));
    face.setColorAt(0.92, QColor(12, 14, 18, 200));
    face.setColorAt(1.0, QColor(12, 14, 18, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawEllipse(hub, 95, 95);
    p.setPen(QPen(QColor(200, 205, 215), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(hub, 90, 90);
    // Angle of a speed, clockwise from nine o'clock in screen terms.
    const auto at = [&hub](double speed, double radius) {
        const double a = PI - speed / 90.0 * 1.5 * PI;  // 0 -> 180 degrees (left), 90 -> -90 (down)
        return QPointF(hub.x() + radius * std::cos(a), hub.y() - radius * std::sin(a));
    };
    for (int s = 0; s <= 90; s += 2) {
        const bool major = s % 10 == 0;
        p.setPen(QPen(s >= 70 ? QColor(235, 60, 40) : QColor(240, 240, 240), major ? 3 : 1.2));
        p.drawLine(at(s, major ? 72 : 78), at(s, 85));
    }
    p.setFont(sans(13, QFont::Bold));
    for (int s = 0; s <= 90; s += 10) {
        p.setPen(s >= 70 ? QColor(255, 90, 60) : QColor(245, 245, 245));
        const QPointF c = at(s, 58);
        p.drawText(QRectF(c.x() - 14, c.y() - 8, 28, 16), Qt::AlignCenter, QString::number(s));
    }
    p.setPen(QColor(170, 200, 255));
    p.setFont(sans(10, QFont::Bold));
    p.drawText(QRectF(hub.x() - 10, hub.y() + 22, 60, 14), Qt::AlignCenter, "FPS");
    // The hub over the needle's pivot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 30, 30));
    p.drawEllipse(hub, 6, 6);
    p.end();
    return hud;
}

// --- the walker ------------------------------------------------------------------------------------

// A 64 x 64 tile of the walker's display: a dark translucent plate, the symbol, the value in
// green under it.
QImage drawHudTile(const char* value, const std::function<void(QPainter&)>& symbol)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 30, 20, 170));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 8, 8);
    symbol(p);
    p.setPen(QColor(120, 255, 120));
    p.setFont(sans(13, QFont::Bold));
    p.drawText(QRect(0, 43, 64, 18), Qt::AlignCenter, value);
    p.end();
    return picture;
}

// Four cartridges.
QImage drawAmmo()
{
    return drawHudTile("48", [](QPainter& p) {
        for (int k = 0; k < 4; ++k) {
            const qreal x = 9 + k * 12;
            QLinearGradient brass(x, 0, x + 9, 0);
            brass.setColorAt(0, QColor(150, 110, 30));
            brass.setColorAt(0.4, QColor(250, 210, 110));
            brass.setColorAt(1, QColor(120, 80, 20));
            p.setBrush(brass);
            p.drawRect(QRectF(x, 18, 9, 24));
            p.setBrush(QColor(170, 170, 175));
            QPainterPath tip;
            tip.moveTo(x, 18);
            tip.quadTo(x + 4.5, 4, x + 9, 18);
            p.drawPath(tip);
        }
    });
}

// The health cross.
QImage drawHealth()
{
    return drawHudTile("100", [](QPainter& p) {
        p.setBrush(QColor(230, 40, 40));
        p.drawRect(QRectF(24, 6, 16, 36));
        p.drawRect(QRectF(14, 16, 36, 16));
    });
}

// 128 x 128: a green heartbeat trace in the top half, two beats across, periodic in x so that
// the scrolling region wraps without a seam; black elsewhere (it is added, not blended).
QImage drawHeartbeat()
{
    QImage picture(128, 128, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const auto level = [](double x) {
        // One beat per 64 pixels: a flat line, a small P, the spike, a T wave.
        const double u = std::fmod(x, 64.0) / 64.0;
        const auto bump = [u](double centre, double width, double height) {
            const double d = (u - centre) / width;
            return height * std::exp(-d * d);
        };
        return bump(0.2, 0.04, 5) + bump(0.40, 0.012, -6) + bump(0.44, 0.015, 26) + bump(0.48, 0.012, -10)
               + bump(0.7, 0.06, 8);
    };
    for (int x = 0; x < 128; ++x) {
        const double y = 40.0 - level(x);
        for (int row = 0; row < 64; ++row) {
            // The trace and its glow: a thin bright line over a soft halo.
            const double next = 40.0 - level(x + 1);
            const double lo = std::min(y, next) - 1.0, hi = std::max(y, next) + 1.0;
            const double d = row < lo ? lo - row : row > hi ? row - hi : 0.0;
            const double glow = std::exp(-d * d / 6.0);
            const int g = std::clamp(static_cast<int>(255 * glow), 0, 255);
            picture.setPixel(x, row, qRgb(g / 4, g, g / 3));
        }
    }
    return picture;
}

// --- the image-quality test --------------------------------------------------------------------

G_Image pattern(unsigned width, unsigned height, const std::function<G_Color(unsigned, unsigned)>& paint)
{
    G_Image image(width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image.pixel(x, y) = paint(x, y);
    return image;
}

uint8_t byteOf(double v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
}

G_Color hue(double h)
{
    const QColor c = QColor::fromHsvF(std::fmod(h, 1.0), 1.0, 1.0);
    return G_Color(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

// A 400 x 300 picture of fine detail: a resolution wedge, text, a colour ramp and a photo-like
// sky over hills.
QImage drawComplex()
{
    QImage picture(400, 300, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QLinearGradient sky(0, 0, 0, 180);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(QRect(0, 0, 400, 300), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 120, 50));
    QPainterPath hills;
    hills.moveTo(0, 300);
    for (int x = 0; x <= 400; x += 4)
        hills.lineTo(x, 170 + 25 * std::sin(x / 45.0) + 10 * std::sin(x / 13.0));
    hills.lineTo(400, 300);
    p.drawPath(hills);
    // A resolution wedge: lines converging to the right.
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 24; ++k)
        p.drawLine(QPointF(10, 10 + k * 5.0), QPointF(190, 60 + k * 0.8));
    // Colour ramp.
    for (int x = 0; x < 180; ++x) {
        p.setPen(QColor::fromHsvF(x / 180.0, 1.0, 1.0));
        p.drawLine(x + 210, 10, x + 210, 40);
    }
    p.setPen(Qt::white);
    p.setFont(sans(22, QFont::Bold));
    p.drawText(QRect(200, 50, 200, 40), Qt::AlignCenter, "Quarzel");
    p.setFont(sans(9, QFont::Normal));
    p.drawText(QRect(200, 90, 200, 20), Qt::AlignCenter, "The quick brown fox jumps over the lazy dog");
    p.setFont(sans(7, QFont::Normal));
    p.drawText(QRect(200, 110, 200, 20), Qt::AlignCenter, "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A checker of one-pixel squares: any resampling turns it grey.
    for (int y = 230; y < 290; ++y)
        for (int x = 20; x < 120; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    p.end();
    return picture;
}

void addQualityPictures(std::vector<ArchiveEntry>& out)
{
    const std::string folder = "data/qualitytest/";
    const TgaLayout plain{.withAlpha = false, .runLength = false, .topDown = false};
    // Fixed-pitch label font: every glyph within 7 columns, so no advance passes 8.
    addFont(out, folder + "fixedsys", MONO, 12, QFont::Bold, 12, [](unsigned) { return G_Color(255, 255, 255); });
    out.push_back({folder + "check.tga", writeTga(pattern(256, 256, [](unsigned x, unsigned y) {
                                                     const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
                                                     return dark ? G_Color(20, 20, 30) : G_Color(235, 235, 225);
                                                 }),
                                                 plain)});
    out.push_back({folder + "rainbow.tga", writeTga(pattern(256, 256, [](unsigned x, unsigned y) {
                                                       const G_Color c = hue(x / 256.0);
                                                       const double v = 0.35 + 0.65 * (1.0 - y / 256.0);
                                                       return G_Color(byteOf(c.r * v), byteOf(c.g * v), byteOf(c.b * v));
                                                   }),
                                                   plain)});
    out.push_back({folder + "graygradient.tga", writeTga(pattern(256, 256, [](unsigned, unsigned y) {
                                                            const uint8_t g = byteOf(y);
                                                            return G_Color(g, g, g);
                                                        }),
                                                        plain)});
    out.push_back({folder + "sidegraygradient.tga", writeTga(pattern(256, 256, [](unsigned x, unsigned) {
                                                                const uint8_t g = byteOf(x);
                                                                return G_Color(g, g, g);
                                                            }),
                                                            plain)});
    out.push_back({folder + "halfsphere.tga", writeTga(pattern(256, 256, [](unsigned x, unsigned y) {
                                                          const double dx = (x + 0.5 - 128) / 128, dy = (y + 0.5 - 128) / 128;
                                                          const double r2 = dx * dx + dy * dy;
                                                          const uint8_t a = byteOf(r2 < 1 ? 255 * std::sqrt(1 - r2) : 0);
                                                          return G_Color(a, a, a);
                                                      }),
                                                      plain)});
    // Small and sharp: each texel is a clear block when magnified.
    out.push_back({folder + "bilinear.tga", writeTga(pattern(32, 32, [](unsigned x, unsigned y) {
                                                        if ((x + y) % 8 == 0)
                                                            return G_Color(255, 255, 255);
                                                        return (x / 4 + y / 4) % 2 ? G_Color(200, 30, 30) : G_Color(30, 30, 200);
                                                    }),
                                                    plain)});
    out.push_back({folder + "complex.tga", writeTga(toImage(drawComplex()), plain)});
}

}  // namespace

std::vector<ArchiveEntry> gamePictures()
{
    std::vector<ArchiveEntry> out;
    // The race's font: its ink in the top 10 rows of each cell, so that the lap clock at y 470
    // stays on a 480-line screen; amber digits.
    addFont(out, "data/gamescene1/gfx/racefont", SANS, 12, QFont::Bold, 10, [](unsigned row) {
        return G_Color(255, byteOf(225 - row * 9.0), byteOf(90 - row * 6.0));
    });
    addJpegPair(out, "data/gamescene1/gfx", "hud", drawRaceHud());

    addFont(out, "data/gamescene2/gfx/greenfont", MONO, 13, QFont::Bold, 12, [](unsigned row) {
        return G_Color(byteOf(90 - row * 3.0), 255, byteOf(110 - row * 4.0));
    });
    addJpegPair(out, "data/gamescene2/gfx", "ammo", drawAmmo());
    addJpegPair(out, "data/gamescene2/gfx", "health1", drawHealth());
    out.push_back({"data/gamescene2/gfx/health_viiva.jpg", writeJpeg(toImage(drawHeartbeat()), 95)});
    addQualityPictures(out);
    return out;
}
