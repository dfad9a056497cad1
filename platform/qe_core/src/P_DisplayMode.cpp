/*
 * Holds one display mode by size, depth and colour masks, all six of which must match for two
 * modes to count as the same, plus a list of refresh rates.
 */
#include "qe_core/P_DisplayMode.h"

P_DisplayMode::P_DisplayMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask,
                             uint32_t greenMask, uint32_t blueMask)
    : m_width(width),
      m_height(height),
      m_bitsPerPixel(bitsPerPixel),
      m_redMask(redMask),
      m_greenMask(greenMask),
      m_blueMask(blueMask)
{
}

bool P_DisplayMode::isSameMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask,
                               uint32_t greenMask, uint32_t blueMask) const
{
    return m_width == width && m_height == height && m_bitsPerPixel == bitsPerPixel && m_redMask == redMask &&
           m_greenMask == greenMask && m_blueMask == blueMask;
}

// A rate already listed is skipped, so adding 60, 75 and 60 leaves 60 and 75, in order of first
// arrival.
void P_DisplayMode::addRefreshRate(unsigned hertz)
{
    for (unsigned rate : m_refreshRates)
        if (rate == hertz)
            return;
    m_refreshRates.append(hertz);
}
