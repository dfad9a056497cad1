#pragma once
// The CPU geometry test's screen. The null driver it measures on draws nothing, so the screen
// is drawn by the processor: the title picture centred on black with the title texts, and a
// progress bar on the picture's loading-bar place. The frame lives in memory and is shown in
// the display window when there is one.

#include <QImage>

class BaseElement;
class G_Image;

class CpuProgressScreen {
public:
    static constexpr int kBarX = 220, kBarY = 316, kBarWidth = 200, kBarHeight = 16;
    // Where a batch run's counter stands on the picture, blanked outside batch runs: its rows
    // are counted from the picture's bottom (y 348 to 367 on a 480-line picture).
    static constexpr int kCounterX = 50, kCounterWidth = 160, kCounterHeight = 20, kCounterBottomGap = 112;
    static constexpr int kMinimumWidth = kBarX + kBarWidth, kMinimumHeight = kBarY + kBarHeight;

    // A screen of that size around the picture; a picture smaller than the bar's place
    // (420 x 332) is refused with R_Exception.
    CpuProgressScreen(unsigned screenWidth, unsigned screenHeight, const G_Image& picture);

    // Black, the picture at its origin and the element's title texts over it.
    void drawTitle(BaseElement& element, const char* title, bool batchRun);
    // The bar filled to the fraction (clamped to 0..1) in orange.
    void drawBar(float fraction);
    // The whole screen black.
    void clear();

    const QImage& frame() const { return m_frame; }
    // The picture's top left corner on the screen: centred, at 0 when the picture is larger.
    int originX() const { return m_originX; }
    int originY() const { return m_originY; }
    // The counter's top row on the picture.
    int counterY() const { return m_picture.height() - kCounterBottomGap - kCounterHeight; }

private:
    void present();

    QImage m_frame;
    QImage m_picture;
    int m_originX;
    int m_originY;
};
