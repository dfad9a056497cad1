/*
 * Keeps one constant table of pixel formats and translates between its entries and DDPIXELFORMAT
 * descriptions in both directions. Lookups return pointers into that table, so they stay valid for
 * the whole run and are never freed. Order matters: textureFormats exposes it, while kDuDv and
 * modeFormat pick entries by index.
 */
#include "Formats.h"

#include <cstring>

namespace dx6 {
namespace {

// Memory is little-endian ARGB words (or RGB565 words), so the GL forms read them as BGRA. Formats
// without alpha render into storage without alpha, where GL reads the destination alpha as 1.
const PixelFormatInfo kFormats[] = {
    {16, 0, 0xF800, 0x07E0, 0x001F, GL_RGB8, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {16, 0x8000, 0x7C00, 0x03E0, 0x001F, GL_RGB5_A1, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {16, 0xF000, 0x0F00, 0x00F0, 0x000F, GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {24, 0, 0xFF0000, 0x00FF00, 0x0000FF, GL_RGB8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE},
    {32, 0, 0xFF0000, 0x00FF00, 0x0000FF, GL_RGB8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE},
    {32, 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, GL_RGBA8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    // Sampled as value / 127 (-128 as -1).
    {16, 0, 0x00FF, 0xFF00, 0, GL_RG8_SNORM, GL_RG8_SNORM, GL_RG, GL_BYTE, true},
};
constexpr const PixelFormatInfo& kDuDv = kFormats[6];

}  // namespace

const PixelFormatInfo* textureFormats(unsigned& count)
{
    count = sizeof(kFormats) / sizeof(kFormats[0]);
    return kFormats;
}

const PixelFormatInfo* findFormat(const DDPIXELFORMAT& format)
{
    // The flags must equal DDPF_BUMPDUDV exactly; a further flag falls through to the RGB test and
    // fails there.
    if (format.dwFlags == DDPF_BUMPDUDV)
        return format.dwBumpBitCount == kDuDv.bits && format.dwBumpDuBitMask == kDuDv.redMask &&
                       format.dwBumpDvBitMask == kDuDv.greenMask && format.dwBumpLuminanceBitMask == 0
                   ? &kDuDv
                   : nullptr;
    if ((format.dwFlags & ~DDPF_ALPHAPIXELS) != DDPF_RGB)
        return nullptr;
    // The alpha mask counts only when its flag is set: 32 bits with mask 0xFF000000 but no
    // DDPF_ALPHAPIXELS is looked up with alpha 0 and finds entry 4, not 5.
    const DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
    // Skipping bump entries keeps a 16-bit RGB request with masks 0x00FF, 0xFF00 and 0 from
    // matching the dU/dV entry.
    for (const PixelFormatInfo& f : kFormats)
        if (!f.bump && f.bits == format.dwRGBBitCount && f.alphaMask == alpha && f.redMask == format.dwRBitMask &&
            f.greenMask == format.dwGBitMask && f.blueMask == format.dwBBitMask)
            return &f;
    return nullptr;
}

const PixelFormatInfo* modeFormat(DWORD bits)
{
    // These indices must follow any reordering of kFormats.
    switch (bits) {
    case 16:
        return &kFormats[0];
    case 24:
        return &kFormats[3];
    case 32:
        return &kFormats[4];
    default:
        return nullptr;
    }
}

DDPIXELFORMAT describe(const PixelFormatInfo& f)
{
    DDPIXELFORMAT format;
    // Zeroing first leaves the bump luminance mask 0, as findFormat requires, so a described entry
    // is found again.
    std::memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(format);
    if (f.bump) {
        format.dwFlags = DDPF_BUMPDUDV;
        format.dwBumpBitCount = f.bits;
        format.dwBumpDuBitMask = f.redMask;
        format.dwBumpDvBitMask = f.greenMask;
        return format;
    }
    format.dwFlags = DDPF_RGB | (f.hasAlpha() ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = f.bits;
    format.dwRBitMask = f.redMask;
    format.dwGBitMask = f.greenMask;
    format.dwBBitMask = f.blueMask;
    format.dwRGBAlphaBitMask = f.alphaMask;
    return format;
}

}  // namespace dx6
