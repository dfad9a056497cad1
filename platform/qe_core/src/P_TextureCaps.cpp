#include "qe_core/P_TextureCaps.h"

#include "px_core/G_Color.h"
#include "yr_core/R_Exception.h"

#include <bit>
#include <cstdlib>
#include <memory>

namespace {
[[noreturn]] void refuseFormat(const char* reason, uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    R_Exception e;
    e.setError("Texture format A%08X R%08X G%08X B%08X refused: %s", alpha, red, green, blue, reason);
    R_throw(e);
}

bool isContiguous(uint32_t mask)
{
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}
}

P_TextureFormat::P_TextureFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                 unsigned bitsPerPixel)
{
    const uint32_t masks[4] = {alphaMask, redMask, greenMask, blueMask};
    uint32_t used = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = masks[i];
        if (mask && !isContiguous(mask))
            refuseFormat("a channel's bits are not contiguous", alphaMask, redMask, greenMask, blueMask);
        if (used & mask)
            refuseFormat("channels overlap", alphaMask, redMask, greenMask, blueMask);
        used |= mask;
        m_channels[i] = {mask, mask ? static_cast<unsigned>(std::countr_zero(mask)) : 0u,
                         static_cast<unsigned>(std::popcount(mask))};
    }
    if (!(redMask | greenMask | blueMask))
        refuseFormat("no colour channel", alphaMask, redMask, greenMask, blueMask);
    const unsigned reach = (static_cast<unsigned>(std::bit_width(used)) + 7) / 8 * 8;
    if (bitsPerPixel == 0)
        bitsPerPixel = reach;
    else if (bitsPerPixel % 8 != 0 || bitsPerPixel > 32 || bitsPerPixel < reach)
        refuseFormat("the size does not hold the masks", alphaMask, redMask, greenMask, blueMask);
    m_bitsPerPixel = bitsPerPixel;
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
    auto format = std::make_unique<P_TextureFormat>(alphaMask, redMask, greenMask, blueMask, bitsPerPixel);
    for (P_TextureFormat* linked : m_formats)
        if (linked->isSameFormat(alphaMask, redMask, greenMask, blueMask, format->getBitsPerPixel()))
            return linked;
    m_formats.append(format.get());
    return format.release();
}

P_TextureFormat* P_TextureCaps::findFormat(unsigned bitsPerPixel, unsigned alphaBits) const
{
    P_TextureFormat* best = nullptr;
    unsigned bestDifference = ~0u;
    for (P_TextureFormat* format : m_formats) {
        if (format->getBitsPerPixel() != bitsPerPixel || (alphaBits > 0 && !format->hasAlpha()))
            continue;
        const unsigned difference =
            static_cast<unsigned>(std::abs(static_cast<int>(format->getAlphaBits()) - static_cast<int>(alphaBits)));
        if (difference < bestDifference) {
            best = format;
            bestDifference = difference;
        }
    }
    return best;
}
