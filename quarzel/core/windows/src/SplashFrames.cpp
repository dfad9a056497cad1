/*
 * Fades a splash picture in over a background that grows more blurred with each frame. A logo goes
 * into the splash before the frames that should show it. Each frame updates one colour channel, so
 * three successive calls refresh blue, green and red.
 */
#include "quarzel_windows/SplashFrames.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kLogoColumn = 3;
constexpr unsigned kLogoRow = 70;

uint8_t& channel(G_Color& colour, unsigned c)
{
    return c == 0 ? colour.b : c == 1 ? colour.g : colour.r;
}

uint8_t channel(const G_Color& colour, unsigned c)
{
    return c == 0 ? colour.b : c == 1 ? colour.g : colour.r;
}

}  // namespace

// The frame copies the stored background, not the moved-from parameter, so border and transparent
// pixels show it unblurred.
SplashFrames::SplashFrames(G_Image splash, G_Image background)
    : m_splash(std::move(splash)), m_background(std::move(background)), m_frame(m_background)
{
}

// Types count from 1: 4 gives p3.tga, while 0 or 9 gives null.
const char* SplashFrames::logoFile(unsigned processorType)
{
    static const char* const files[] = {
        "data\\splash\\celeron.tga", "data\\splash\\p2.tga",   "data\\splash\\p2-xeon.tga", "data\\splash\\p3.tga",
        "data\\splash\\p3-xeon.tga", "data\\splash\\k6-2.tga", "data\\splash\\k6-3.tga",    "data\\splash\\k7.tga",
    };
    return processorType >= 1 && processorType <= 8 ? files[processorType - 1] : nullptr;
}

// Clips at the splash's right and bottom edges. Alpha is copied too, so the logo's own
// transparency governs its blending.
void SplashFrames::pasteLogo(const G_Image& logo)
{
    for (unsigned y = 0; y < logo.getHeight() && kLogoRow + y < m_splash.getHeight(); ++y)
        for (unsigned x = 0; x < logo.getWidth() && kLogoColumn + x < m_splash.getWidth(); ++x)
            m_splash.pixel(kLogoColumn + x, kLogoRow + y) = logo.pixel(x, y);
}

void SplashFrames::drawFrame(float seconds)
{
    const float fade = std::min(seconds * 0.5f, 1.0f);
    const unsigned c = ++m_counter % 3;
    const unsigned width = m_splash.getWidth(), height = m_splash.getHeight();
    // The blur needs a neighbour on every side, and the unsigned height - 2 would wrap for a
    // height below 2.
    if (width < 3 || height < 3)
        return;
    const G_Image& splash = m_splash;
    // Aliases the member written below, so later sums see the new values.
    const G_Image& background = m_background;
    // The blur walks the rows bottom-up, taking in the pixels it has already blurred.
    for (unsigned row = height - 2; row >= 1; --row) {
        for (unsigned x = 1; x + 1 < width; ++x) {
            const float a = splash.pixel(x, row).a / 255.0f * fade;
            if (a <= 0.0f)
                continue;
            unsigned sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        sum += channel(background.pixel(x + dx, row + dy), c);
            uint8_t& blurred = channel(m_background.pixel(x, row), c);
            // Eight neighbours sum to at most 2040, which the shift brings back to 255.
            blurred = static_cast<uint8_t>(sum >> 3);
            // With a at 0.5, a blurred 100 and a splash value of 200 give 150.
            channel(m_frame.pixel(x, row), c) = static_cast<uint8_t>(
                std::lround((1.0f - a) * blurred + a * channel(splash.pixel(x, row), c)));
        }
    }
}
