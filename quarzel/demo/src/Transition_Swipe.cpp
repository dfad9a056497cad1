/*
 * Brings a captured picture back onto the screen through a moving band of grey levels. The capture
 * method saves the back buffer; each drawWithMask call then advances the band by the time passed
 * and copies back the saved pixels whose mask grey lies inside it. Capture has to come before
 * drawing, and reset starts the band again without touching the saved picture. The buffer's
 * measurements are taken once, in the constructor, and both methods rely on them.
 */
#include "quarzel_demo/Transition_Swipe.h"

#include "dx6/Types.h"
#include "px_display/G_DisplayDriver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The band moves 63.75 grey levels per second: 0 to 255 in 4 seconds.
constexpr float kBandSpeed = 63.75f;

}  // namespace

Transition_Swipe::Transition_Swipe(const char* maskFile) : m_mask(maskFile)
{
    G_DisplayDriver* display = getDisplayDriver();
    m_backBuffer = display ? getBackBuffer() : nullptr;
    if (m_backBuffer) {
        m_pitch = display->getModulo(m_backBuffer);
        m_screenWidth = display->getWidth(m_backBuffer);
        m_screenHeight = display->getHeight(m_backBuffer);
        // Rounds up to whole bytes: 15 and 16 bits both give 2.
        m_bytesPerPixel = (display->getBPP(m_backBuffer) + 7) / 8;
        // The copy has the screen's pitch, so one byte offset serves both buffers.
        m_captured.assign(size_t{m_screenHeight} * static_cast<size_t>(m_pitch), 0);
        m_verticalStep = static_cast<float>(m_mask.getHeight()) / static_cast<float>(m_screenHeight);
        const float across = static_cast<float>(m_mask.getWidth()) / static_cast<float>(m_screenWidth);
        // The step across is split for the pixel loop: a 256 wide mask on a 640 wide screen gives
        // 0.4, whole part 0 and fraction 0.4.
        m_horizontalWhole = static_cast<unsigned>(across);
        m_horizontalFraction = across - static_cast<float>(m_horizontalWhole);
    }
    reset();
}

Transition_Swipe::~Transition_Swipe() = default;

void Transition_Swipe::capture()
{
    if (!m_backBuffer)
        return;
    G_DisplayDriver* display = getDisplayDriver();
    const RECT screen{0, 0, static_cast<int32_t>(m_screenWidth), static_cast<int32_t>(m_screenHeight)};
    display->convert(m_captured.data(), m_pitch, display->getBPP(m_backBuffer), screen, m_backBuffer, screen);
}

void Transition_Swipe::reset()
{
    m_upper = m_lower = m_saved = 0;
    m_position = 0.0f;
    m_frameCount = 0;
    m_clock.reset();
}

void Transition_Swipe::drawWithMask()
{
    m_position += kBandSpeed * m_clock.sample();
    m_upper = static_cast<unsigned>(m_position);
    // The lower edge follows the upper one in steps of three frames: the value saved here is used
    // from three frames later. If the upper edge gains 4 levels a frame from 0, frame 1 saves 4,
    // and frames 4 to 6 draw from 4 up to 16, 20 and 24. A grey is thus drawn on at least three
    // frames running.
    if (m_frameCount % 3 == 1)
        m_saved = m_upper;
    // An empty mask must not get further, since its height less 1 would wrap round.
    if (m_backBuffer && m_mask.getWidth() > 0 && m_mask.getHeight() > 0) {
        G_DisplayDriver* display = getDisplayDriver();
        try {
            auto* screen = static_cast<uint8_t*>(display->lock(m_backBuffer));
            if (!screen)
                return;
            const unsigned maskWidth = m_mask.getWidth(), lastMaskRow = m_mask.getHeight() - 1;
            for (unsigned y = 0; y < m_screenHeight; ++y) {
                // Rounding can name the row below the last one.
                const unsigned maskRow = std::min(
                    static_cast<unsigned>(std::lround(static_cast<float>(y) * m_verticalStep)), lastMaskRow);
                const G_Color* mask = &m_mask.pixel(0, maskRow);
                const size_t rowStart = size_t{y} * static_cast<size_t>(m_pitch);
                unsigned maskX = 0;
                float carried = 0.0f;
                for (unsigned x = 0; x < m_screenWidth; ++x) {
                    // The summed fractions can round past the last mask column, hence the limit.
                    const unsigned grey = mask[std::min(maskX, maskWidth - 1)].r;
                    if (grey >= m_lower && grey <= m_upper) {
                        const size_t at = rowStart + size_t{x} * m_bytesPerPixel;
                        std::memcpy(screen + at, m_captured.data() + at, m_bytesPerPixel);
                    }
                    maskX += m_horizontalWhole;
                    carried += m_horizontalFraction;
                    // With a fraction of 0.4, pixels 0 to 2 read mask column 0 and pixel 3 reads
                    // column 1.
                    if (carried >= 1.0f) {
                        carried -= 1.0f;
                        ++maskX;
                    }
                }
            }
            display->unlock(m_backBuffer);
        } catch (R_Exception* e) {
            Sys->verbose("Transition_Swipe::drawWithMask(), Exception: %s\n", e->getErrorMessage());
            return;
        }
    }
    // Done after drawing, so the new lower edge first counts in the next frame.
    if (m_frameCount % 3 == 0)
        m_lower = m_saved;
    ++m_frameCount;
}
