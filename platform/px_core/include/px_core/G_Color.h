#pragma once
// A 32-bit colour stored blue, green, red, alpha: the byte order of every picture in memory and
// of the device colour words (blue in the low byte of a little-endian word).

#include <px_core/G_FColor.h>

#include <cstdint>

struct G_Color {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    G_Color() = default;
    G_Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) : b(blue), g(green), r(red), a(alpha) {}

    // Float channels are clamped to 0..255 and rounded to the nearest byte.
    G_Color& operator=(const G_FColor& colour);

    bool operator==(const G_Color&) const = default;

    // Linear blend of every channel: `from` at t = 0, `to` at t = 1.
    static void interpolate(G_Color& out, const G_Color& from, const G_Color& to, float t);

    // Bilinear blend of a 2x2 neighbourhood; fx runs from the left to the right column, fy from the
    // upper to the lower row (both 0..1), so fx = fy = 1 gives the lower right colour.
    static void bilinear(G_Color& out, const G_Color& upperLeft, const G_Color& upperRight,
                         const G_Color& lowerLeft, const G_Color& lowerRight, float fx, float fy);
};

static_assert(sizeof(G_Color) == 4);
