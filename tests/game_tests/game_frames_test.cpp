// Frames of the game scenes at chosen scene times, saved as PNG artefacts and checked for a
// picture that is more than one colour; the race's head-up display.
#include "RasterHarness.h"

#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/GameTestFactories.h"

#include "px_core/G_Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// The largest share of the picture's pixels that have one colour (to 1/16 of each channel).
double dominantShare(const G_Image& image)
{
    std::map<unsigned, unsigned> counts;
    unsigned best = 0;
    const size_t n = size_t{image.getWidth()} * image.getHeight();
    for (size_t i = 0; i < n; ++i) {
        const G_Color& c = image.getPixels()[i];
        best = std::max(best, ++counts[(c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)]);
    }
    return static_cast<double>(best) / static_cast<double>(n);
}

// The pixels of the rows from first to last that are not black.
unsigned litPixels(const G_Image& image, unsigned first, unsigned last)
{
    unsigned lit = 0;
    for (unsigned y = first; y <= last; ++y)
        for (unsigned x = 0; x < image.getWidth(); ++x) {
            const G_Color& c = image.pixel(x, y);
            lit += c.r != 0 || c.g != 0 || c.b != 0;
        }
    return lit;
}

// Plays the scene at a fixed frame time up to each time and saves the frame there; `check`
// looks at each frame saved.
void shootFrames(RasterHarness& harness, GameSceneElement& game, const std::string& name,
                 std::initializer_list<float> times, const std::function<void(const G_Image&, float)>& check = {})
{
    game.setTitleScreen(false);
    game.setSwapAfterRender(false);
    game.setFixedFrameDelta(1.0f / 30.0f);
    game.init();
    for (float time : times) {
        // The banner blinks by the run's age: it follows the scene's clock here.
        while (game.getRaceClock() + 0.5f / 30.0f < time) {
            game.getSampleTimer().setAge(game.getRaceClock());
            ASSERT_FALSE(game.step()) << name << " ended before " << time;
        }
        const G_Image frame = harness.screenshot();
        saveArtefact(frame, name + "_" + std::to_string(static_cast<int>(time * 10)));
        EXPECT_LT(dominantShare(frame), 0.9) << name << " at " << time;
        if (check)
            check(frame, time);
    }
    game.release();
}

TEST(GameFrames, TheRaceAndTheWalkShowTheirScenesUnderTheirDisplays)
{
    RasterHarness harness;
    harness.startDisplay();
    {
        std::unique_ptr<Element_GameScene1> race(newGameScene1());
        shootFrames(harness, *race, "gs1", {2.0f, 6.0f, 14.2f, 19.0f});
    }
    {
        std::unique_ptr<Element_GameScene2> walk(newGameScene2());
        shootFrames(harness, *walk, "gs2", {3.0f, 12.0f, 25.0f});
    }
    EXPECT_TRUE(harness.errorMessages().empty());
}

TEST(GameFrames, TheDemoPlaysTheRaceFromTheGridAndTheWalkLetterBoxed)
{
    RasterHarness harness;
    harness.startDisplay();
    {
        std::unique_ptr<Element_GameScene1> race(newGameScene1());
        race->setDemoMode(true);
        shootFrames(harness, *race, "gs1_demo", {3.0f, 24.0f});
    }
    {
        std::unique_ptr<Element_GameScene2> walk(newGameScene2());
        walk->setDemoMode(true);
        // The bar over the letter box stays black while the camera sways and widens its view at
        // the end, with the lamp's glow at the picture's upper edge.
        const auto barBlack = [](const G_Image& frame, float time) {
            EXPECT_EQ(litPixels(frame, 0, 59), 0u) << "bar at " << time;
            EXPECT_GT(litPixels(frame, 60, 119), 0u) << "picture at " << time;
        };
        shootFrames(harness, *walk, "gs2_demo", {3.0f, 21.5f, 22.0f, 22.5f, 23.0f, 24.0f}, barBlack);
        EXPECT_FALSE(walk->isHudShown());
    }
    EXPECT_TRUE(harness.errorMessages().empty());
}

}  // namespace
