/*
 * Converts and blends colours channel by channel, computing in floats and returning to bytes
 * through toByte(), which clamps and rounds. Each blend rounds once, at the end, so intermediate
 * steps lose no fractions to bytes.
 */
#include <px_core/G_Color.h>

#include <cmath>

namespace {

uint8_t toByte(float value)
{
    if (!(value > 0.0f)) // NaN lands here too
        return 0;
    if (value >= 255.0f)
        return 255;
    // Halves round away from zero: 127.5 gives 128. The checks above leave only values between 0
    // and 255 here.
    return static_cast<uint8_t>(std::lround(value));
}

// From 100 to 200 at t = 0.25 gives 125. A t outside 0..1 extrapolates, and the result is clamped.
uint8_t blend(uint8_t from, uint8_t to, float t)
{
    return toByte(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
}

} // namespace

G_Color& G_Color::operator=(const G_FColor& colour)
{
    b = toByte(colour.b);
    g = toByte(colour.g);
    r = toByte(colour.r);
    a = toByte(colour.a);
    return *this;
}

void G_Color::interpolate(G_Color& out, const G_Color& from, const G_Color& to, float t)
{
    // Built aside so that `out` may be the same object as `from` or `to`.
    G_Color result;
    result.b = blend(from.b, to.b, t);
    result.g = blend(from.g, to.g, t);
    result.r = blend(from.r, to.r, t);
    result.a = blend(from.a, to.a, t);
    out = result;
}

void G_Color::bilinear(G_Color& out, const G_Color& upperLeft, const G_Color& upperRight,
                       const G_Color& lowerLeft, const G_Color& lowerRight, float fx, float fy)
{
    // Blends along both rows first, then between them: 0, 100 above and 100, 200 below at fx = fy
    // = 0.5 give 50 and 150, then 100.
    const auto channel = [fx, fy](uint8_t ul, uint8_t ur, uint8_t ll, uint8_t lr) {
        const float upper = static_cast<float>(ul) + (static_cast<float>(ur) - static_cast<float>(ul)) * fx;
        const float lower = static_cast<float>(ll) + (static_cast<float>(lr) - static_cast<float>(ll)) * fx;
        return toByte(upper + (lower - upper) * fy);
    };
    G_Color result;
    result.b = channel(upperLeft.b, upperRight.b, lowerLeft.b, lowerRight.b);
    result.g = channel(upperLeft.g, upperRight.g, lowerLeft.g, lowerRight.g);
    result.r = channel(upperLeft.r, upperRight.r, lowerLeft.r, lowerRight.r);
    result.a = channel(upperLeft.a, upperRight.a, lowerLeft.a, lowerRight.a);
    out = result;
}
