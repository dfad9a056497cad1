#pragma once
// Packed pixel layouts (bit count and channel masks) and row conversion between them.

#include <dx6/Types.h>

#include <cstdint>

struct G_PixelLayout {
    unsigned bits = 0;
    uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;

    unsigned bytes() const { return (bits + 7) / 8; }
    bool operator==(const G_PixelLayout&) const = default;

    static G_PixelLayout of(const DDPIXELFORMAT& format);
    // 32: ARGB8888 (G_Color words); 24: RGB888; 16: RGB565.
    static G_PixelLayout ofBits(unsigned bits);
};

// Converts a width x height block; each destination pixel takes the source pixel at the same
// position scaled by sourceWidth/width and sourceHeight/height (nearest). Channels missing in the
// source become full (alpha 255).
void G_convertPixels(void* destination, int destinationPitch, const G_PixelLayout& to, unsigned width,
                     unsigned height, const void* source, int sourcePitch, const G_PixelLayout& from,
                     unsigned sourceWidth, unsigned sourceHeight);
