#pragma once
// The splash window of start-up: the splash picture centred on the desktop, drawn over what
// the screen showed there (black when the screen cannot be read). Instead of covering the
// desktop it grabs the keyboard and the mouse, so any key or button ends the splash.

#include "quarzel_windows/SplashFrames.h"

#include <QWidget>

#include <memory>

class CSplashWnd : public QWidget {
public:
    // Loads "splash.tga" (and the processor's logo); throws the picture library's exception
    // when the splash cannot be loaded.
    CSplashWnd();
    ~CSplashWnd() override;

    // Places the splash at the centre of the desktop, reads the screen under it, shows it and
    // grabs keyboard and mouse.
    void prepareAndShow();
    void drawFrame(float seconds);
    // Handles waiting events once.
    void pumpMessages();
    bool stopRequested() const { return m_stop; }
    // The splash's top-left corner: the picture centred on the desktop.
    static QPoint positionOn(const QRect& desktop, const QSize& picture);
    const SplashFrames& frames() const { return *m_frames; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<SplashFrames> m_frames;
    G_Image m_splash;
    bool m_stop = false;
};
