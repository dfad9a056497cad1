#pragma once
// The frames of the start-up splash: the splash picture fades in over the screen behind it
// while that background blurs, one colour channel per frame.

#include "px_core/G_Image.h"

class SplashFrames {
public:
    // background: the screen under the splash, the splash picture's size (black when the
    // screen cannot be read).
    SplashFrames(G_Image splash, G_Image background);

    // Pastes a processor logo with its top-left corner at column 3, row 70 of the splash;
    // pixels that fall outside the splash are dropped.
    void pasteLogo(const G_Image& logo);
    // One frame at t seconds since the splash started; the result is frame().
    void drawFrame(float seconds);
    const G_Image& frame() const { return m_frame; }
    const G_Image& background() const { return m_background; }

    // The logo picture of a processor type 1 to 8; none for any other type.
    static const char* logoFile(unsigned processorType);

private:
    G_Image m_splash;
    G_Image m_background;
    G_Image m_frame;
    unsigned m_counter = 0;
};
