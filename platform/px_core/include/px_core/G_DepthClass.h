#pragma once
// The depth class of a colour depth: the bytes a pixel takes at the depths a device renders
// (2 = 16 bits, 3 = 24 bits, 4 = 32 bits). Any other depth has no class (0): no device mode is
// offered at it and no mode can be set to it.

constexpr unsigned G_depthClass(unsigned bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}
