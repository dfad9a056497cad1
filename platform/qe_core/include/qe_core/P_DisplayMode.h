#pragma once
// A full-screen display mode a rendering driver offers, with the refresh rates the display
// device reports for it, in the device's order.

#include "yr_core/R_DLList.h"

#include <cstdint>

class P_DisplayMode {
public:
    P_DisplayMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                  uint32_t blueMask);
    P_DisplayMode(const P_DisplayMode&) = delete;
    P_DisplayMode& operator=(const P_DisplayMode&) = delete;

    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    unsigned getBitsPerPixel() const { return m_bitsPerPixel; }
    uint32_t getRedMask() const { return m_redMask; }
    uint32_t getGreenMask() const { return m_greenMask; }
    uint32_t getBlueMask() const { return m_blueMask; }
    bool isSameMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask) const;

    // A rate the mode has already is not added twice: devices list a mode once per rate.
    void addRefreshRate(unsigned hertz);
    const R_DLList<unsigned>& getRefreshRates() const { return m_refreshRates; }

private:
    unsigned m_width;
    unsigned m_height;
    unsigned m_bitsPerPixel;
    uint32_t m_redMask;
    uint32_t m_greenMask;
    uint32_t m_blueMask;
    R_DLList<unsigned> m_refreshRates;
};
