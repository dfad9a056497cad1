/*
 * Collects what a driver can do: display modes, depth buffer formats and texture limits. The link
 * methods return the existing entry for a repeated description, and the object owns and deletes
 * the entries it hands out.
 */
#include "qe_core/P_DriverCaps.h"

#include <algorithm>
#include <memory>

P_DriverCaps::~P_DriverCaps()
{
    for (P_DisplayMode* mode : m_modes)
        delete mode;
    for (P_ZBufferFormat* format : m_zBufferFormats)
        delete format;
}

P_DisplayMode* P_DriverCaps::linkMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask,
                                      uint32_t greenMask, uint32_t blueMask)
{
    for (P_DisplayMode* mode : m_modes)
        if (mode->isSameMode(width, height, bitsPerPixel, redMask, greenMask, blueMask))
            return mode;
    // The smart pointer keeps ownership until the list has taken the entry, so a failing append
    // leaks nothing.
    auto mode = std::make_unique<P_DisplayMode>(width, height, bitsPerPixel, redMask, greenMask, blueMask);
    m_modes.append(mode.get());
    return mode.release();
}

P_ZBufferFormat* P_DriverCaps::linkZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask)
{
    for (P_ZBufferFormat* format : m_zBufferFormats)
        if (format->getZBitMask() == zBitMask && format->getStencilBitMask() == stencilBitMask)
            return format;
    auto format = std::make_unique<P_ZBufferFormat>(zBitMask, stencilBitMask);
    m_zBufferFormats.append(format.get());
    return format.release();
}

// The order matters: coordinate sets are limited by the clamped number of simultaneous textures,
// which is at least 1 and so a valid upper bound. Zero coordinate sets become 1, and 4 sets with 2
// textures cannot exceed 2.
void P_DriverCaps::setTextureUnits(unsigned coordinateSets, unsigned simultaneousTextures_, unsigned blendStages_)
{
    simultaneousTextures = std::clamp(simultaneousTextures_, 1u, kMaxSimultaneousTextures);
    blendStages = std::clamp(blendStages_, 1u, kMaxBlendStages);
    textureCoordinateSets = std::clamp(std::min(coordinateSets, kMaxTextureCoordinateSets), 1u, simultaneousTextures);
}
