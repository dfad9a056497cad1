#include "DemoPictures.h"

#include "Artwork.h"
#include "PictureWriters.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

const char* const SANS = "Liberation Sans";

QFont font(int pixelSize, int weight)
{
    QFont f(SANS);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

std::vector<G_Color> greyPalette()
{
    std::vector<G_Color> palette(256);
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = G_Color(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    return palette;
}

// The red channel of a white-on-black coverage picture as an 8-bit grey PCX (index = alpha).
std::vector<uint8_t> alphaPcx(const QImage& coverage)
{
    const G_Image image = toImage(coverage);
    std::vector<uint8_t> indices(size_t{image.getWidth()} * image.getHeight());
    for (unsigned y = 0; y < image.getHeight(); ++y)
        for (unsigned x = 0; x < image.getWidth(); ++x)
            indices[size_t{y} * image.getWidth() + x] = image.pixel(x, y).r;
    return writePcx8(image.getWidth(), image.getHeight(), indices, greyPalette());
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// A grey ramp across the diagonal with a gentle wave, so the wipe runs from the upper left to
// the lower right along a soft edge.
G_Image swipeMask()
{
    G_Image mask(640, 480);
    for (unsigned y = 0; y < 480; ++y)
        for (unsigned x = 0; x < 640; ++x) {
            const double along = (x + 0.75 * y) / (639.0 + 0.75 * 479.0);
            const double wave = 0.04 * std::sin(y * 0.045) * std::sin(x * 0.02 + 1.0);
            const auto grey = static_cast<uint8_t>(std::lround(std::clamp(along + wave, 0.0, 1.0) * 255.0));
            mask.pixel(x, y) = G_Color(grey, grey, grey);
        }
    return mask;
}

// A company logo: the name in light letters on a dark band; its alpha is the band with the
// letters.
void logo(std::vector<DemoPicture>& out, const std::string& file, const char* text, QColor ink)
{
    constexpr int W = 256, H = 32;
    QImage colour = blank(W, H);
    QImage coverage = blank(W, H);
    for (QImage* image : {&colour, &coverage}) {
        QPainter p(image);
        prepare(p);
        const bool isColour = image == &colour;
        p.setPen(Qt::NoPen);
        p.setBrush(isColour ? QColor(20, 24, 40) : QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1, 2, W - 2, H - 4), 8, 8);
        p.setFont(font(22, QFont::Black));
        p.setPen(isColour ? ink : Qt::white);
        p.drawText(QRectF(0, 0, W, H), Qt::AlignCenter, text);
    }
    out.push_back({"data/intro/gfx/" + file + ".pcx", writePcx24(toImage(colour))});
    out.push_back({"data/intro/gfx/a_" + file + ".pcx", alphaPcx(coverage)});
}

// A title logo: one word large on a dark gradient, opaque.
G_Image titleLogo(const char* text, QColor ink)
{
    constexpr int W = 256, H = 128;
    QImage image = blank(W, H);
    QPainter p(&image);
    prepare(p);
    QLinearGradient back(0, 0, 0, H);
    back.setColorAt(0, QColor(10, 20, 50));
    back.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(QRectF(0, 0, W, H), back);
    p.setPen(QPen(QColor(90, 150, 230), 2));
    p.drawLine(QPointF(8, H - 20), QPointF(W - 8, H - 20));
    p.setFont(font(52, QFont::Black));
    p.setPen(ink);
    p.drawText(QRectF(0, 10, W, 80), Qt::AlignCenter, text);
    p.end();
    return toImage(image);
}

// Soft bright shapes on black; the picture is its own alpha, so the black blends away.
G_Image blendPicture(bool second)
{
    constexpr int S = 256;
    QImage image = blank(S, S);
    QPainter p(&image);
    prepare(p);
    p.setPen(Qt::NoPen);
    if (!second) {
        for (int ring = 0; ring < 5; ++ring) {
            const double r = 20 + ring * 22;
            p.setPen(QPen(QColor::fromHsv((200 + ring * 25) % 360, 160, 255), 6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(S / 2.0, S / 2.0), r, r);
        }
    } else {
        for (int ray = 0; ray < 12; ++ray) {
            const double a = ray * 3.14159265358979 / 6;
            QRadialGradient glow(QPointF(S / 2.0 + 80 * std::cos(a), S / 2.0 + 80 * std::sin(a)), 26);
            glow.setColorAt(0, QColor::fromHsv((ray * 30) % 360, 200, 255));
            glow.setColorAt(1, Qt::black);
            p.setBrush(glow);
            p.drawEllipse(QPointF(S / 2.0 + 80 * std::cos(a), S / 2.0 + 80 * std::sin(a)), 26, 26);
        }
    }
    p.end();
    return toImage(image);
}

// The credits: roles and what made the demo, no person's names; white letters whose alpha is
// their coverage. The lines fill the picture from its top to its bottom rows, the groups evenly
// spaced, so some text is on the screen from the scroll's first second to its last.
void credits(std::vector<DemoPicture>& out)
{
    constexpr int W = CREDITS_WIDTH, H = CREDITS_HEIGHT;
    constexpr int TOP = 12, BOTTOM = 6;
    const struct {
        const char* text;
        int size;
    } lines[] = {
        {"QUARZEL 99 VELA", 44}, {"the demonstration", 24}, {"", 0},
        {"Engine", 32}, {"the Quarzel engine team", 22}, {"", 0},
        {"Scenes", 32}, {"the content team", 22}, {"", 0},
        {"Music", 32}, {"four channels, all synthesized", 22}, {"", 0},
        {"Effects", 32}, {"flash, wipe, feedback, cubes", 22}, {"", 0},
        {"Shadows", 32}, {"computed, not stenciled", 22}, {"", 0},
        {"Thanks", 32}, {"to everyone who runs it", 22}, {"", 0},
        {"Korvanta Corporation", 28}, {"1999", 22},
    };
    const auto advance = [](int size) { return static_cast<int>(size * 1.6); };
    int text = 0, gaps = 0;
    for (const auto& line : lines)
        line.size == 0 ? ++gaps : text += advance(line.size);
    // The last line ends with its box (size x 1.4 high), not with its advance.
    const int last = lines[std::size(lines) - 1].size;
    const int gap = (H - TOP - BOTTOM - text + advance(last) - static_cast<int>(last * 1.4)) / gaps;
    QImage colour = blank(W, H);
    QImage coverage = blank(W, H);
    for (QImage* image : {&colour, &coverage}) {
        QPainter p(image);
        prepare(p);
        int y = TOP;
        for (const auto& line : lines) {
            if (line.size == 0) {
                y += gap;
                continue;
            }
            p.setFont(font(line.size, line.size >= 32 ? QFont::Black : QFont::Normal));
            p.setPen(image == &colour ? (line.size >= 32 ? QColor(190, 220, 255) : QColor(235, 240, 250)) : Qt::white);
            p.drawText(QRectF(0, y, W, line.size * 1.4), Qt::AlignCenter, line.text);
            y += advance(line.size);
        }
    }
    out.push_back({"data/demo/credits/credits.pcx", writePcx24(toImage(colour))});
    out.push_back({"data/demo/credits/a_credits.pcx", alphaPcx(coverage)});
}

}  // namespace

std::vector<DemoPicture> demoPictures()
{
    std::vector<DemoPicture> out;
    out.push_back({"data/demo/forest_swipe.jpg", writeJpeg(swipeMask(), 95)});
    logo(out, "korvanta", "KORVANTA", QColor(120, 200, 255));
    logo(out, "oem", "OEM", QColor(255, 200, 120));
    logo(out, "kel-vo", "KEL-VO", QColor(160, 255, 170));
    out.push_back({"data/intro/gfx/logo1.pcx", writePcx24(titleLogo("QUARZEL", QColor(230, 240, 255)))});
    out.push_back({"data/intro/gfx/logo2.pcx", writePcx24(titleLogo("99 VELA", QColor(120, 200, 255)))});
    out.push_back({"data/demo/effect1/blend.jpg", writeJpeg(blendPicture(false), 92)});
    out.push_back({"data/demo/effect1/blend2.jpg", writeJpeg(blendPicture(true), 92)});
    credits(out);
    return out;
}
