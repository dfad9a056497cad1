/*
 * Computes one wrapping height field and derives the relief pictures from it, while the paint,
 * highlight and light pictures come from formulas alone. drawBumpHeights blends panels and
 * engraved plate as floats, smooths the sum twice, rounds it to bytes and checks its slopes.
 * bumpPictures calls it once and passes colour functions to draw, which evaluates them texel by
 * texel. The results are plain pixel images, whatever their names end in.
 */
#include "BumpPictures.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSide = static_cast<int>(BUMP_SIDE);

// Level, panel seams, rivets and plate, in height units (0..255).
constexpr float kLevel = 128.0f;
constexpr float kSeamDepth = 48.0f, kSeamHalfWidth = 4.0f;
constexpr float kRivetHeight = 56.0f, kRivetRadius = 4.5f;
constexpr float kPlateTop = 172.0f, kEngraving = 72.0f;
// Has to divide BUMP_SIDE (256 / 128 = 2), or the last panel would be cut off where the texture
// repeats.
constexpr int kPanel = 128;          // panels of 128 x 128 texels, seams where they meet
// The step divides 128 - 2 * 10 = 108, so a row ends exactly on the far inset: 10, 28, 46, 64, 82,
// 100, 118.
constexpr int kRivetInset = 10, kRivetStep = 18;
constexpr int kPlateLeft = 30, kPlateTopRow = 98, kPlateRight = 226, kPlateBottom = 158, kPlateBevel = 6;

// A cosine bump: 1 at 0, falling smoothly to 0 at `radius`.
float bell(float distance, float radius)
{
    // Past the radius the cosine would rise again, hence the cut to 0. Half the radius gives 0.5.
    return distance >= radius ? 0.0f : 0.5f * (1.0f + std::cos(kPi * distance / radius));
}

// Texels to the nearest seam on either side: 127 and 129 both give 1, 128 gives 0.
float seamDistance(int x)
{
    const int m = x % kPanel;
    return static_cast<float>(std::min(m, kPanel - m));
}

// The riveted panels alone (they wrap around: the texture repeats).
float panel(int x, int y)
{
    // The deeper of the two dips counts, not their sum, so a seam crossing is no deeper than a
    // single seam: 128 - 48 = 80.
    float h = kLevel - kSeamDepth * std::max(bell(seamDistance(x), kSeamHalfWidth), bell(seamDistance(y), kSeamHalfWidth));
    // Rivets in a row along each side of every panel, kRivetInset in from its seams.
    const int px = x % kPanel, py = y % kPanel;
    for (int edge : {kRivetInset, kPanel - kRivetInset}) {
        for (int along = kRivetInset; along <= kPanel - kRivetInset; along += kRivetStep) {
            const float dx1 = static_cast<float>(px - edge), dy1 = static_cast<float>(py - along);
            const float dx2 = static_cast<float>(px - along), dy2 = static_cast<float>(py - edge);
            h += kRivetHeight * std::max(bell(std::sqrt(dx1 * dx1 + dy1 * dy1), kRivetRadius),
                                         bell(std::sqrt(dx2 * dx2 + dy2 * dy2), kRivetRadius));
        }
    }
    return h;
}

// How much of the texel the plate covers: 1 inside, ramping down over its bevel.
float plateCover(int x, int y)
{
    // The nearest plate side decides. Outside the plate the value is negative and clamps to 0;
    // three texels inside gives 3 / 6 = 0.5.
    const int inside = std::min({x - kPlateLeft, kPlateRight - x, y - kPlateTopRow, kPlateBottom - y});
    return std::clamp(static_cast<float>(inside) / kPlateBevel, 0.0f, 1.0f);
}

// Coverage (0..1) of the engraved lettering, centred on the plate.
std::vector<float> lettering()
{
    QImage mask(kSide, kSide, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font("Liberation Sans");
    font.setPixelSize(38);
    font.setWeight(QFont::Black);
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(kPlateLeft, kPlateTopRow, kPlateRight - kPlateLeft, kPlateBottom - kPlateTopRow), Qt::AlignCenter,
               "QUARZEL");
    p.end();
    std::vector<float> cover(BUMP_SIDE * BUMP_SIDE);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            cover[static_cast<size_t>(y) * BUMP_SIDE + x] = static_cast<float>(mask.constScanLine(y)[x]) / 255.0f;
    return cover;
}

// A 3 x 3 box filter over the repeating field.
std::vector<float> smooth(const std::vector<float>& h)
{
    std::vector<float> out(h.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float sum = 0.0f;
            // Adding kSide before the modulo keeps the index from going negative: x = 0 with dx =
            // -1 reads column 255, so the filter leaves no edge where the texture repeats.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += h[static_cast<size_t>((y + dy + kSide) % kSide) * BUMP_SIDE + (x + dx + kSide) % kSide];
            out[static_cast<size_t>(y) * BUMP_SIDE + x] = sum / 9.0f;
        }
    return out;
}

uint8_t byte(float value)
{
    // The clamp comes before the rounding, so the largest value is 255.5, which truncates to 255
    // and still fits the byte.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

template <class Shade>
G_Image draw(unsigned side, Shade shade)
{
    G_Image image(side, side);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            image.pixel(x, y) = shade(x, y);
    return image;
}

// A fixed pseudo-random value in 0..1 per texel.
float grain(unsigned x, unsigned y)
{
    uint32_t v = x * 374761393u + y * 668265263u;
    v = (v ^ (v >> 13)) * 1274126177u;
    return static_cast<float>((v ^ (v >> 16)) & 0xFFFF) / 65535.0f;
}

}  // namespace

std::vector<uint8_t> drawBumpHeights()
{
    const std::vector<float> letters = lettering();
    std::vector<float> h(BUMP_SIDE * BUMP_SIDE);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const size_t i = static_cast<size_t>(y) * BUMP_SIDE + x;
            const float cover = plateCover(x, y);
            // Halfway up the bevel a level panel gives 128 * 0.5 + 172 * 0.5 = 150. Full lettering
            // lowers the plate to 172 - 72 = 100.
            h[i] = panel(x, y) * (1.0f - cover) + (kPlateTop - kEngraving * letters[i]) * cover;
        }
    // Two passes spread sharp edges over several texels: a straight 72-unit letter edge then
    // changes by at most 72 * 3 / 9 = 24 per texel, within the limit checked below.
    h = smooth(smooth(h));
    std::vector<uint8_t> heights(h.size());
    std::transform(h.begin(), h.end(), heights.begin(), byte);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Looking only right and down still covers every pair of side neighbours, and the
            // modulo includes those across the repeat. Held as int, the differences can be
            // negative.
            const int here = heights[static_cast<size_t>(y) * BUMP_SIDE + x];
            const int right = heights[static_cast<size_t>(y) * BUMP_SIDE + (x + 1) % kSide];
            const int below = heights[static_cast<size_t>((y + 1) % kSide) * BUMP_SIDE + x];
            if (std::abs(here - right) > 63 || std::abs(here - below) > 63)
                throw std::runtime_error("bump height field too steep");
        }
    return heights;
}

std::vector<BumpPicture> bumpPictures()
{
    const std::vector<uint8_t> h = drawBumpHeights();
    auto height = [&h](unsigned x, unsigned y) { return h[static_cast<size_t>(y) * BUMP_SIDE + x]; };
    auto grey = [](unsigned v) { return G_Color(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)); };
    std::vector<BumpPicture> pictures;
    // Halves that add up to 128 wherever the field is level.
    pictures.push_back({"data/bumpmap/bump1.jpg", draw(BUMP_SIDE, [&](unsigned x, unsigned y) { return grey(height(x, y) / 2u); })});
    // Height 129 gives 64 here and 64 in bump1. The half is at most 127, so the unsigned
    // subtraction cannot wrap.
    pictures.push_back(
        {"data/bumpmap/bump2.jpg", draw(BUMP_SIDE, [&](unsigned x, unsigned y) { return grey(128u - height(x, y) / 2u); })});
    pictures.push_back({"data/bumpmap/bump3.jpg", draw(BUMP_SIDE, [&](unsigned x, unsigned y) { return G_Color(height(x, y), 0, 0); })});
    // Blue-grey paint, mottled, with a brushed grain: the relief is left to the light. At most
    // half bright, so that the one-pass emboss's doubled product of paint and light stays below
    // white as the blended products of the other two do.
    pictures.push_back({"data/bumpmap/basetex.jpg", draw(BUMP_SIDE, [&](unsigned x, unsigned y) {
                            // The nested sines bend the waves into irregular patches of at most 8
                            // either way. With up to 3 from the grain, blue peaks at 112 + 11 =
                            // 123.
                            const float mottle = 8.0f * std::sin(x * 0.07f + 2.0f * std::sin(y * 0.05f)) *
                                                 std::sin(y * 0.09f + 1.5f * std::sin(x * 0.04f));
                            // Four neighbouring columns share one grain value, which makes short
                            // horizontal streaks.
                            const float shade = mottle + 6.0f * (grain(x / 4, y) - 0.5f);
                            return G_Color(byte(92.0f + shade), byte(100.0f + shade), byte(112.0f + shade));
                        })});
    pictures.push_back({"data/bumpmap/envmap.jpg", draw(BUMP_SIDE, [](unsigned x, unsigned y) {
                            const float dx = static_cast<float>(x) - 127.5f, dy = static_cast<float>(y) - 127.5f;
                            const float r2 = dx * dx + dy * dy;
                            // A narrow lobe over a wide, faint one. Near the middle the sum passes
                            // 255 and byte clamps it to white.
                            const float glow = 215.0f * std::exp(-r2 / (2.0f * 26.0f * 26.0f)) +
                                               50.0f * std::exp(-r2 / (2.0f * 70.0f * 70.0f));
                            return G_Color(byte(64.0f + glow), byte(66.0f + glow), byte(74.0f + glow * 0.95f));
                        })});
    constexpr unsigned kLight = 64;
    auto fromCentre = [](unsigned x, unsigned y) {
        const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
        return std::sqrt(dx * dx + dy * dy) / 32.0f;
    };
    pictures.push_back({"data/bumpmap/light.jpg", draw(kLight, [&](unsigned x, unsigned y) {
                            // The added 40, 30 and 20 keep the rim from turning black; the fade to
                            // nothing is in a_light.jpg.
                            const float glow = std::exp(-4.0f * fromCentre(x, y) * fromCentre(x, y));
                            return G_Color(byte(255.0f * glow + 40.0f), byte(235.0f * glow + 30.0f), byte(190.0f * glow + 20.0f));
                        })});
    pictures.push_back({"data/bumpmap/a_light.jpg", draw(kLight, [&](unsigned x, unsigned y) {
                            // The clamp matters in the corners, about 1.39 from the centre:
                            // squaring -0.39 would give an alpha near 39 instead of 0.
                            const float edge = std::clamp(1.0f - fromCentre(x, y), 0.0f, 1.0f);
                            return grey(byte(255.0f * edge * edge));
                        })});
    return pictures;
}
