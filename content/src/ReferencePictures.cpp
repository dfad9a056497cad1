#include "ReferencePictures.h"

#include "Artwork.h"

#include <projectfile/FileCoding.h>
#include <yr_core/R_Crc32.h>

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstring>

namespace {
const char* const SANS = "Liberation Sans";

QFont labelFont()
{
    QFont f(SANS);
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The scene of each test: what it looks at, drawn plainly.
QImage drawScene(int test)
{
    QImage scene(256, 256, QImage::Format_ARGB32);
    scene.fill(QColor(20, 24, 40));
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);
    switch (test) {
    case 1:  // sub-pixel accuracy: thin slanted triangles
        for (int i = 0; i < 24; ++i) {
            p.setBrush(QColor::fromHsv((i * 15) % 360, 200, 230));
            p.setPen(Qt::NoPen);
            const double x = 8 + i * 10.3;
            p.drawPolygon(QPolygonF({QPointF(x, 20), QPointF(x + 4.6, 20), QPointF(x + 1.3 + i * 0.4, 236)}));
        }
        break;
    case 2:  // mip-mapping: a checkered floor into the distance
    case 7:  // texture resolution
        for (int row = 0; row < 24; ++row) {
            const double z0 = 1.0 + row * 0.35;
            const double z1 = z0 + 0.35;
            for (int col = -12; col < 12; ++col) {
                const auto at = [](double x, double z) { return QPointF(128 + x * 60 / z, 40 + 200 / z); };
                p.setBrush((row + col) % 2 ? QColor(230, 230, 230) : (test == 2 ? QColor(40, 90, 200) : QColor(200, 60, 40)));
                p.setPen(Qt::NoPen);
                p.drawPolygon(QPolygonF({at(col, z0), at(col + 1, z0), at(col + 1, z1), at(col, z1)}));
            }
        }
        break;
    case 3:  // additive blending
    case 4:  // multiplicative blending
    case 5:  // alpha blending
        p.setCompositionMode(test == 3   ? QPainter::CompositionMode_Plus
                             : test == 4 ? QPainter::CompositionMode_Multiply
                                         : QPainter::CompositionMode_SourceOver);
        if (test == 4)
            scene.fill(QColor(235, 235, 225));
        for (int i = 0; i < 3; ++i) {
            const QColor colour[3] = {QColor(220, 40, 40, 160), QColor(40, 200, 60, 160), QColor(50, 80, 230, 160)};
            p.setBrush(colour[i]);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(128 + 45 * std::cos(i * 2.094), 128 + 45 * std::sin(i * 2.094)), 70, 70);
        }
        break;
    case 6: {  // bilinear filtering: a magnified 8 x 8 texture, smooth and blocky halves
        QImage texture(8, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                texture.setPixelColor(x, y, QColor::fromHsv((x * 45 + y * 20) % 360, 180, 120 + y * 16));
        }
        p.drawImage(QRect(0, 0, 256, 128), texture.scaled(256, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.drawImage(QRect(0, 128, 256, 128), texture.scaled(256, 128));
        break;
    }
    default: {  // the games: a road or a corridor in perspective
        QLinearGradient sky(0, 0, 0, 128);
        sky.setColorAt(0, test == 8 ? QColor(90, 140, 220) : QColor(40, 30, 30));
        sky.setColorAt(1, test == 8 ? QColor(200, 220, 240) : QColor(110, 80, 60));
        p.fillRect(0, 0, 256, 128, sky);
        p.fillRect(0, 128, 256, 128, test == 8 ? QColor(60, 130, 50) : QColor(70, 60, 60));
        p.setBrush(test == 8 ? QColor(80, 80, 90) : QColor(130, 110, 90));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(118, 128), QPointF(138, 128), QPointF(240, 256), QPointF(16, 256)}));
        p.setPen(QPen(QColor(240, 230, 120), 3));
        for (int i = 0; i < 6; ++i)
            p.drawLine(QPointF(128, 132 + i * i * 4), QPointF(128, 138 + i * i * 4 + i));
        break;
    }
    }
    return scene;
}

// The benchmark's label strip: four lines on black.
QImage drawLabel(int test)
{
    QImage strip(256, 64, QImage::Format_ARGB32);
    strip.fill(Qt::black);
    QPainter p(&strip);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    const QString lines[4] = {"Reference Rasterizer", "Korvanta Reference (1.00)", "32bit color, (8888-RGBA)",
                              QString("Quarzel Quality Test %1").arg(test)};
    for (int i = 0; i < 4; ++i)
        p.drawText(QRect(2, i * 16, 252, 16), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    return strip;
}

// Each pixel from its four diagonal neighbours at the sample point, as the benchmark reduces.
G_Image reduce(const G_Image& source, unsigned width, unsigned height)
{
    G_Image out(width, height);
    const unsigned W = source.getWidth();
    const unsigned H = source.getHeight();
    const long last = static_cast<long>(W) * H - 1;
    const G_Color* pixels = source.getPixels();
    for (unsigned i = 0; i < height; ++i) {
        for (unsigned j = 0; j < width; ++j) {
            const long x = std::lround(j * double(W) / width);
            const long y = std::lround(i * double(H) / height);
            const long k = y * W + x;
            const auto at = [&](long index) { return pixels[std::clamp(index, 0L, last)]; };
            G_Color::bilinear(out.pixel(j, i), at(k - W - 1), at(k - W + 1), at(k + W - 1), at(k + W + 1), 1.0f, 1.0f);
        }
    }
    return out;
}
}

void stampPicture(G_Image& picture)
{
    const size_t width = picture.getWidth();
    uint32_t crc = R_crc32(picture.getPixels() + width, width * (picture.getHeight() - 1) * sizeof(G_Color));
    for (int i = 7; i >= 0; --i) {
        const uint8_t n = static_cast<uint8_t>(crc & 0xF);
        picture.pixel(static_cast<unsigned>(i), 0) = G_Color(n, n, n, 255);
        crc >>= 4;
    }
}

ReferencePicture drawReferencePicture(int test)
{
    const G_Image scene = toImage(drawScene(test));
    QImage composed(256, 320, QImage::Format_ARGB32);
    QPainter p(&composed);
    p.drawImage(0, 0, drawLabel(test));
    p.drawImage(0, 64, drawScene(test));
    p.end();
    ReferencePicture reference{toImage(composed), reduce(scene, 64, 64)};
    stampPicture(reference.picture);
    return reference;
}

std::vector<uint8_t> packCheckedData(const std::vector<uint8_t>& data, int32_t seed)
{
    std::vector<uint8_t> bytes = data;
    scrambleBuffer(bytes.data(), bytes.size(), seed);
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &seed, 4);
    const uint32_t crc = calcCrc32(bytes.data(), bytes.size());
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
    return bytes;
}

G_Image drawUpgradeLogo()
{
    QImage logo(240, 48, QImage::Format_ARGB32);
    QLinearGradient band(0, 0, 240, 0);
    band.setColorAt(0, QColor(18, 30, 56));
    band.setColorAt(1, QColor(40, 90, 160));
    QPainter p(&logo);
    p.fillRect(logo.rect(), band);
    QFont f(SANS);
    f.setPixelSize(20);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.setPen(QColor(240, 240, 250));
    p.drawText(logo.rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "KORVANTA Upgrade");
    return toImage(logo);
}
