/*
 * Shows the start-up picture as a frameless window on top of a copy of the screen behind it.
 * prepareAndShow() captures that background, builds the frames and grabs the input; the caller
 * then alternates drawFrame() and pumpMessages() until time runs out or a key or click sets
 * m_stop. The destructor gives the input back.
 */
#include "quarzel_windows/CSplashWnd.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

QImage asImage(const G_Image& image)
{
    // Wraps the pixels without copying them, so the source image must outlive the result. A row is
    // width * 4 bytes, without padding.
    return QImage(reinterpret_cast<const uchar*>(image.getPixels()), static_cast<int>(image.getWidth()),
                  static_cast<int>(image.getHeight()), static_cast<int>(image.getWidth() * 4), QImage::Format_RGB32);
}

}  // namespace

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_splash("splash.tga")
{
    // paintEvent() covers the whole window, so Qt need not erase it first, which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(static_cast<int>(m_splash.getWidth()), static_cast<int>(m_splash.getHeight()));
    setFocusPolicy(Qt::StrongFocus);
}

CSplashWnd::~CSplashWnd()
{
    releaseKeyboard();
    releaseMouse();
}

void CSplashWnd::prepareAndShow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    const int width = static_cast<int>(m_splash.getWidth()), height = static_cast<int>(m_splash.getHeight());
    const QPoint position = positionOn(desktop, QSize(width, height));

    // Starts black, which remains wherever no screen exists or the grabbed picture is smaller than
    // the splash.
    G_Image background(m_splash.getWidth(), m_splash.getHeight());
    for (unsigned y = 0; y < background.getHeight(); ++y)
        for (unsigned x = 0; x < background.getWidth(); ++x)
            background.pixel(x, y) = G_Color(0, 0, 0, 255);
    if (screen) {
        // Must happen before show(), or the splash itself would be in its own background.
        const QImage grabbed = screen->grabWindow(0, position.x(), position.y(), width, height)
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < grabbed.height() && y < height; ++y)
            for (int x = 0; x < grabbed.width() && x < width; ++x) {
                const QRgb rgb = grabbed.pixel(x, y);
                background.pixel(x, y) = G_Color(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
            }
    }
    m_frames = std::make_unique<SplashFrames>(m_splash, std::move(background));
    if (const char* logo = SplashFrames::logoFile(Sys->getProcessorType())) {
        try {
            m_frames->pasteLogo(G_Image(logo));
        } catch (R_Exception* e) {
            // The logo is optional: a failed load is logged and the splash appears without it.
            Sys->verbose("Splash logo %s: %s\n", logo, e->getErrorMessage());
        }
    }
    move(position);
    show();
    raise();
    activateWindow();
    grabKeyboard();
    grabMouse();
}

QPoint CSplashWnd::positionOn(const QRect& desktop, const QSize& picture)
{
    // Halves are integer divisions: a 640 by 480 picture on a 1920 by 1080 desktop lands at (640,
    // 300).
    return QPoint(desktop.width() / 2 - picture.width() / 2, desktop.height() / 2 - picture.height() / 2);
}

void CSplashWnd::drawFrame(float seconds)
{
    if (!m_frames)
        return;
    m_frames->drawFrame(seconds);
    // repaint() draws at once, whereas update() would wait for the event loop.
    repaint();
}

void CSplashWnd::pumpMessages()
{
    QApplication::processEvents();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frames)
        painter.drawImage(0, 0, asImage(m_frames->frame()));
    else
        painter.fillRect(rect(), Qt::black);
}

void CSplashWnd::keyPressEvent(QKeyEvent*)
{
    m_stop = true;
}

void CSplashWnd::mousePressEvent(QMouseEvent*)
{
    m_stop = true;
}
