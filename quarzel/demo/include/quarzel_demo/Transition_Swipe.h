#pragma once
// A wipe from the frame on screen to a captured frame: every frame, the captured pixels whose
// grey value in a mask picture lies in a band moving from 0 to 255 over 4 seconds are copied
// into the back buffer. Each pixel is copied over three to five frames, enough to reach every
// buffer of a swap chain.
//
// It works on the Direct3D driver's back buffer; on a driver without one it is inert.

#include "quarzel/BaseElement.h"

#include "px_core/G_Image.h"
#include "yr_core/R_Timer.h"

#include <cstdint>
#include <vector>

class Transition_Swipe : public BaseElement {
public:
    // Loads the mask (the picture's exceptions pass); sizes the capture to the back buffer.
    explicit Transition_Swipe(const char* maskFile);
    ~Transition_Swipe() override;

    // Never run as an element.
    void init() override {}
    void release() override {}
    bool step() override { return false; }
    void restart() override {}

    // The back buffer as it is now becomes the frame wiped to.
    void capture();
    // The band back at 0, its clock restarted.
    void reset();
    // Moves the band on by the time since the last call and copies its pixels.
    void drawWithMask();

    unsigned getLower() const { return m_lower; }
    unsigned getUpper() const { return m_upper; }

private:
    G_Image m_mask;
    std::vector<uint8_t> m_captured;
    unsigned m_upper = 0, m_lower = 0, m_saved = 0;
    float m_position = 0.0f;
    float m_verticalStep = 0.0f;
    float m_horizontalFraction = 0.0f;
    unsigned m_horizontalWhole = 0;
    IDirectDrawSurface4* m_backBuffer = nullptr;
    int m_pitch = 0;
    unsigned m_screenWidth = 0, m_screenHeight = 0, m_bytesPerPixel = 0;
    R_Timer m_clock;
    unsigned m_frameCount = 0;
};
