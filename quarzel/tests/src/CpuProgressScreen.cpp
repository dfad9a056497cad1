/*
 * Paints a title picture and a progress bar into an off-screen image and passes that image to the
 * display window after each drawing step. The picture is converted once in the constructor and
 * centred; bar and counter positions are offsets from its corner. The image keeps its contents
 * between calls, so the bar goes over what drawTitle left, and drawTitle has to run again to empty
 * the bar.
 */
#include "quarzel_tests/CpuProgressScreen.h"

#include "quarzel/QuarzelApp.h"
#include "quarzel_windows/TitleTextsGdi.h"

#include "afx_widgets/CDC.h"
#include "dx6/Window.h"
#include "px_core/G_Image.h"
#include "yr_core/R_Exception.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {
const QColor kBarOrange(239, 132, 0);
}  // namespace

CpuProgressScreen::CpuProgressScreen(unsigned screenWidth, unsigned screenHeight, const G_Image& picture)
    : m_frame(static_cast<int>(screenWidth), static_cast<int>(screenHeight), QImage::Format_RGB32),
      m_picture(static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight()), QImage::Format_RGB32)
{
    if (picture.getWidth() < kMinimumWidth || picture.getHeight() < kMinimumHeight) {
        R_raise("The progress picture is %ux%u pixels; it needs at least %dx%d", picture.getWidth(),
                picture.getHeight(), kMinimumWidth, kMinimumHeight);
    }
    for (unsigned y = 0; y < picture.getHeight(); ++y)
        for (unsigned x = 0; x < picture.getWidth(); ++x) {
            const G_Color& c = picture.pixel(x, y);
            m_picture.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(c.r, c.g, c.b));
        }
    // A picture larger than the screen starts at 0 and is cut at the right and bottom; one 640
    // pixels wide on a 1024 pixel screen starts at 192.
    m_originX = std::max(0, (m_frame.width() - m_picture.width()) / 2);
    m_originY = std::max(0, (m_frame.height() - m_picture.height()) / 2);
}

void CpuProgressScreen::drawTitle(BaseElement& element, const char* title, bool batchRun)
{
    QPainter painter(&m_frame);
    painter.fillRect(m_frame.rect(), Qt::black);
    painter.drawImage(m_originX, m_originY, m_picture);
    if (!batchRun)
        painter.fillRect(m_originX + kCounterX, m_originY + counterY(), kCounterWidth, kCounterHeight, Qt::black);
    // Text needs the font machinery of a GUI application; a headless run keeps the picture.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        CDC dc(painter);
        drawTitleTextsGdi(element, dc, m_originX, m_originY, title);
    }
    // The painter must be finished before present reads the image's pixels.
    painter.end();
    present();
}

void CpuProgressScreen::drawBar(float fraction)
{
    // Fills from the left without erasing, so a smaller fraction than before does not shorten the
    // bar.
    const int filled = static_cast<int>(static_cast<float>(kBarWidth) * std::clamp(fraction, 0.0f, 1.0f));
    QPainter painter(&m_frame);
    painter.fillRect(m_originX + kBarX, m_originY + kBarY, filled, kBarHeight, kBarOrange);
    painter.end();
    present();
}

void CpuProgressScreen::clear()
{
    m_frame.fill(Qt::black);
    present();
}

void CpuProgressScreen::present()
{
    // Without an application or a window the frame is still drawn, but not shown.
    CQuarzelApp* app = quarzelApp();
    if (app && app->displayWindow)
        app->displayWindow->presentPixels(m_frame.constBits(), m_frame.width(), m_frame.height(),
                                          static_cast<int>(m_frame.bytesPerLine()));
}
