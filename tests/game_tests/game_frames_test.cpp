// Frames of the game scenes at chosen scene times, saved as PNG artefacts and checked for a
// picture that is more than one colour; the race's head-up display.
#include "RasterHarness.h"

#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/GameTestFactories.h"

#include "px_core/G_Image.h"

#include <gtest/gtest.h>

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

// Plays the scene at a fixed frame time up to each time and saves the frame there.
void shootFrames(RasterHarness& harness, GameSceneElement& game, const std::string& name,
                 std::initializer_list<float> times)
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
        shootFrames(harness, *walk, "gs2_demo", {3.0f, 24.0f});
        EXPECT_FALSE(walk->isHudShown());
    }
    EXPECT_TRUE(harness.errorMessages().empty());
}

}  // namespace
