// Frames of the speed tests, saved as PNG artefacts (output/) and checked for what they must
// show: the two fill-rate modes draw the same four layers, the polygon grid's plasma and lenses,
// the textured floor, the tunnel under each filtering mode with its caption.
#include "RasterHarness.h"

#include "quarzel_tests/Element_FilterTest.h"
#include "quarzel_tests/Element_NPixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

constexpr unsigned kFillRateLow = 20, kFillRateHigh = 21, kTexture2MB = 5, kFilterTest = 4, kFiftyPixelList = 14,
                   kThousandPixelList = 18, kThousandPixelStrips = 19;

class Pictures : public testing::Test {
protected:
    Pictures() { harness.startDisplay(); }

    // The frame after `steps` steps of 1/20 second each, saved under `name`.
    G_Image frameAfter(BaseElement& element, int steps, const std::string& name)
    {
        element.init();
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.05);
            element.step();
        }
        const G_Image frame = harness.screenshot();
        saveArtefact(frame, name);
        element.release();
        return frame;
    }

    SteppingClock clock{0.0};
    RasterHarness harness;
};

// Pixels whose colour differs from the one left of them by more than `step` in any channel.
unsigned edges(const G_Image& image, unsigned x0, unsigned y0, unsigned x1, unsigned y1, int step)
{
    unsigned count = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0 + 1; x < x1; ++x) {
            const G_Color& a = image.pixel(x - 1, y);
            const G_Color& b = image.pixel(x, y);
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > step)
                ++count;
        }
    return count;
}

TEST_F(Pictures, BothFillRateModesDrawTheSameFourLayers)
{
    const G_Image single = frameAfter(harness.element(kFillRateLow), 12, "fillrate_FR_L");
    const G_Image multi = frameAfter(harness.element(kFillRateHigh), 12, "fillrate_FR_H");
    const MeanColour a = meanColour(single), b = meanColour(multi);
    for (const auto& [x, y] : {std::pair{a.r, b.r}, {a.g, b.g}, {a.b, b.b}}) {
        EXPECT_GT(x, 40.0);   // four dark layers add up to a mid grey ...
        EXPECT_LT(x, 230.0);  // ... without saturating
        EXPECT_NEAR(x, y, 0.02 * x);
    }
    // The texture's fine grid shows all over the screen.
    EXPECT_GT(edges(single, 0, 0, 640, 480, 12), 640u * 480u / 50u);
}

TEST_F(Pictures, ThePlasmaColoursTheSmallPolygonGrid)
{
    const G_Image frame = frameAfter(harness.element(kFiftyPixelList), 20, "npixel_plasma_50P_I");
    const MeanColour mean = meanColour(frame);
    EXPECT_GT(mean.r + mean.g + mean.b, 90.0);
    std::set<uint32_t> colours;
    for (unsigned y = 0; y < 480; y += 7)
        for (unsigned x = 0; x < 640; x += 7) {
            const G_Color& c = frame.pixel(x, y);
            colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | c.b / 16u);
        }
    EXPECT_GT(colours.size(), 50u);
}

TEST_F(Pictures, TheLensesLightTheLargeGridAlikeAsListAndAsStrips)
{
    const G_Image list = frameAfter(harness.element(kThousandPixelList), 15, "npixel_lenses_1000P_I");
    const G_Image strips = frameAfter(harness.element(kThousandPixelStrips), 15, "npixel_lenses_1000P_S");
    unsigned lit = 0, differing = 0;
    for (unsigned i = 0; i < 640u * 480u; ++i) {
        const G_Color& a = list.getPixels()[i];
        const G_Color& b = strips.getPixels()[i];
        lit += a.r + a.g + a.b > 60 ? 1 : 0;
        differing += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 2 ? 1 : 0;
    }
    // Outside the three lenses the grid is black; inside it is lit.
    EXPECT_GT(lit, 640u * 480u / 20u);
    EXPECT_LT(lit, 640u * 480u * 3u / 4u);
    EXPECT_EQ(differing, 0u);
}

TEST_F(Pictures, TheTexturedFloorShowsItsTintedCells)
{
    const G_Image frame = frameAfter(harness.element(kTexture2MB), 10, "texture_grid_TX_1");
    std::set<uint32_t> hues;
    unsigned covered = 0;
    for (unsigned y = 0; y < 480; y += 4)
        for (unsigned x = 0; x < 640; x += 4) {
            const G_Color& c = frame.pixel(x, y);
            if (c.r + c.g + c.b > 30) {
                ++covered;
                hues.insert((c.r / 32u) << 6 | (c.g / 32u) << 3 | c.b / 32u);
            }
        }
    EXPECT_GT(covered, 160u * 120u / 6u);
    EXPECT_GT(hues.size(), 6u);
}

TEST_F(Pictures, TheTunnelUnderEachFilterModeWithItsCaption)
{
    auto& filter = static_cast<Element_FilterTest&>(harness.element(kFilterTest));
    clock.setStep(0.0001);
    filter.init();
    unsigned saved = 0;
    double previousDetail = -1.0;
    while (!filter.step()) {
        if (filter.getFrameIndex() != 120)
            continue;
        const G_Image frame = harness.screenshot();
        saveArtefact(frame, "filtertest_mode" + std::to_string(filter.getFilterMode()));
        ++saved;
        // The caption bar: black but for the white text in its middle.
        unsigned white = 0, bright = 0;
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 640; ++x) {
                const G_Color& c = frame.pixel(x, y);
                white += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
                bright += (x < 100 || x > 540) && c.r + c.g + c.b > 60 ? 1 : 0;
            }
        EXPECT_GT(white, 40u) << filter.getFilterMode();
        EXPECT_EQ(bright, 0u) << filter.getFilterMode();
        // Point sampling keeps the detail layer's single-pixel contrast in the distance;
        // filtered modes smooth it.
        const double detail = edges(frame, 200, 160, 440, 320, 40);
        if (filter.getFilterMode() == 2) {
            EXPECT_LT(detail, previousDetail);
        }
        previousDetail = detail;
    }
    EXPECT_EQ(saved, 4u);
    filter.release();
}

TEST_F(Pictures, TheSkippedLargestTextureTestSaysSoInRedOnItsTitle)
{
    constexpr unsigned kTexture32MB = 9;
    harness.setMemoryMegabytes(64);
    BaseElement::setTitleScreens(true);
    clock.setStep(0.01);  // the title's three seconds pass in a few hundred clock reads
    BaseElement& texture = harness.element(kTexture32MB);
    texture.init();
    const G_Image title = harness.screenshot();
    saveArtefact(title, "texture_title_skipped_TX_5");
    unsigned red = 0;
    for (unsigned i = 0; i < 640u * 480u; ++i) {
        const G_Color& c = title.getPixels()[i];
        red += c.r > 200 && c.g < 60 && c.b < 60 ? 1 : 0;
    }
    EXPECT_GT(red, 100u);
    EXPECT_TRUE(texture.step());
    EXPECT_EQ(texture.getResult(), -3.0f);
    texture.release();
}

}  // namespace
