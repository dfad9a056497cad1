/*
 * Describes texture formats by their channel masks, converts colours to texels and keeps the list
 * of formats a device offers. A format is checked when constructed, where each mask is broken into
 * a shift and a bit count that pack relies on. P_TextureCaps owns the formats linked into it, and
 * callers receive plain pointers that last as long as it does.
 */
#include "qe_core/P_TextureCaps.h"

#include "px_core/G_Color.h"
#include "yr_core/R_Exception.h"

#include <bit>
#include <cstdlib>
#include <memory>

namespace {
bool isContiguous(uint32_t mask)
{
    // The mask must not be 0, as the shift would then be by 32. A run of ones shares no bit with
    // its successor: 0xF800 becomes 0x1F, and 0x1F & 0x20 is 0, while 0xA00 becomes 5, and 5 & 6
    // is 4.
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Whole bytes that hold every mask.
unsigned bitsToHold(uint32_t masks)
{
    // Masks up to 0x7FFF need 15 bits, and (15 + 7) / 8 * 8 gives 16.
    return (static_cast<unsigned>(std::bit_width(masks)) + 7) / 8 * 8;
}

// Why the masks (alpha, red, green, blue) and the size make no texture format; none when they
// make one. A size of 0 is whatever holds the masks.
const char* formatFault(const uint32_t (&masks)[4], unsigned bitsPerPixel)
{
    uint32_t used = 0;
    for (const uint32_t mask : masks) {
        if (mask && !isContiguous(mask))
            return "a channel's bits are not contiguous";
        if (used & mask)
            return "channels overlap";
        used |= mask;
    }
    if (!(masks[1] | masks[2] | masks[3]))
        return "no colour channel";
    if (bitsPerPixel != 0 && (bitsPerPixel % 8 != 0 || bitsPerPixel > 32 || bitsPerPixel < bitsToHold(used)))
        return "the size does not hold the masks";
    return nullptr;
}
}

P_TextureFormat::P_TextureFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                 unsigned bitsPerPixel)
{
    const uint32_t masks[4] = {alphaMask, redMask, greenMask, blueMask};
    if (const char* fault = formatFault(masks, bitsPerPixel))
        R_raise("Texture format A%08X R%08X G%08X B%08X refused: %s", alphaMask, redMask, greenMask, blueMask, fault);
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = masks[i];
        m_channels[i] = {mask, mask ? static_cast<unsigned>(std::countr_zero(mask)) : 0u,
                         static_cast<unsigned>(std::popcount(mask))};
    }
    m_bitsPerPixel = bitsPerPixel ? bitsPerPixel : bitsToHold(alphaMask | redMask | greenMask | blueMask);
}

bool P_TextureFormat::isSameFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                   unsigned bitsPerPixel) const
{
    return getAlphaMask() == alphaMask && getRedMask() == redMask && getGreenMask() == greenMask &&
           getBlueMask() == blueMask && m_bitsPerPixel == bitsPerPixel;
}

uint32_t P_TextureFormat::pack(const G_Color& colour) const
{
    const uint8_t values[4] = {colour.a, colour.r, colour.g, colour.b};
    uint32_t texel = 0;
    for (int i = 0; i < 4; ++i) {
        const Channel& channel = m_channels[i];
        if (!channel.bits)
            continue;
        // Scales 0..255 to 0..top with rounding: 128 in 5 bits is (128 * 31 + 127) / 255 = 16, and
        // 255 reaches 31 exactly. 64 bits are needed because a channel may be up to 32 bits wide.
        const uint64_t top = (uint64_t{1} << channel.bits) - 1;
        texel |= static_cast<uint32_t>((values[i] * top + 127) / 255 << channel.shift);
    }
    return texel;
}

P_TextureCaps::~P_TextureCaps()
{
    for (P_TextureFormat* format : m_formats)
        delete format;
}

P_TextureFormat* P_TextureCaps::linkFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask,
                                           uint32_t blueMask, unsigned bitsPerPixel)
{
    // Built before the search so that bad masks are refused and a size of 0 is resolved to the
    // real one, which the comparison needs. A duplicate is dropped again and the linked format
    // returned.
    auto format = std::make_unique<P_TextureFormat>(alphaMask, redMask, greenMask, blueMask, bitsPerPixel);
    for (P_TextureFormat* linked : m_formats)
        if (linked->isSameFormat(alphaMask, redMask, greenMask, blueMask, format->getBitsPerPixel()))
            return linked;
    m_formats.append(format.get());
    // Ownership passes to the list only after append has succeeded; until then the unique_ptr
    // would free the format.
    return format.release();
}

P_TextureFormat* P_TextureCaps::findFormat(unsigned bitsPerPixel, unsigned alphaBits) const
{
    P_TextureFormat* best = nullptr;
    unsigned bestDifference = ~0u;
    for (P_TextureFormat* format : m_formats) {
        // The size must match exactly, and a request for alpha excludes formats without it. Asking
        // for 0 alpha bits prefers none but can still return a format that has some.
        if (format->getBitsPerPixel() != bitsPerPixel || (alphaBits > 0 && !format->hasAlpha()))
            continue;
        // Signed, since an unsigned subtraction would wrap. Wanting 4 bits, a 1-bit alpha
        // (difference 3) beats an 8-bit one (4).
        const unsigned difference =
            static_cast<unsigned>(std::abs(static_cast<int>(format->getAlphaBits()) - static_cast<int>(alphaBits)));
        // Strictly less, so the format linked first wins a tie; with no match the result stays
        // null.
        if (difference < bestDifference) {
            best = format;
            bestDifference = difference;
        }
    }
    return best;
}
