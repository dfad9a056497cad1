#pragma once
// Pixel formats the layer stores, with their GL upload and read-back forms.

#include "dx6/Types.h"

#include <epoxy/gl.h>

namespace dx6 {

struct PixelFormatInfo {
    DWORD bits;
    // Colour formats: the masks of their channels. The dU/dV format: red is dU, green dV.
    DWORD alphaMask, redMask, greenMask, blueMask;
    GLenum internalFormat;  // as a texture
    GLenum targetFormat;    // as a render target
    GLenum format, type;    // memory layout for upload and read-back
    bool bump = false;      // signed dU/dV pairs: a texture only, never drawn into or copied
    unsigned bytes() const { return (bits + 7) / 8; }
    bool hasAlpha() const { return alphaMask != 0; }
};

// Texture formats in enumeration order: RGB565, ARGB1555, ARGB4444, RGB888, XRGB8888, ARGB8888,
// then dU/dV (two signed bytes, dU first).
const PixelFormatInfo* textureFormats(unsigned& count);
// The entry with the format's bit count and masks; null for anything else (palette, luminance,
// FourCC, unknown masks).
const PixelFormatInfo* findFormat(const DDPIXELFORMAT& format);
// The back-buffer format of a mode's bit depth (16: RGB565, 24: RGB888, 32: XRGB8888); null otherwise.
const PixelFormatInfo* modeFormat(DWORD bits);
DDPIXELFORMAT describe(const PixelFormatInfo& format);

}  // namespace dx6
