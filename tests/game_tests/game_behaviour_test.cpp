// How the game scenes measure and show on a clock that moves only when told; the CPU geometry
// test's progress and its return to the run's driver; bad data above the archive.
#include "RasterHarness.h"

#include "quarzel_tests/CpuProgressScreen.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_Geometry.h"
#include "quarzel_tests/GameTestFactories.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs game scenes and the CPU geometry test in a harness on clocks made by the tests, so frame
// counts and rates can be compared with exact figures. One fixture steps a single scene by hand;
// the geometry tests also read the progress picture pixel by pixel and watch which driver is
// current; the bad-data fixture runs an element from a folder holding one damaged file. These
// numbers pick an element in the harness and must suit the type it is cast to. step() returns
// false until a run is over, and the loops turn on that.
constexpr unsigned kGame1 = 1, kGame2 = 2, kGeometry = 3, kQuality1 = 22;

class GameOnManualClock : public testing::Test {
protected:
    void SetUp() override
    {
        harness.startDisplay();
        game.reset(newGameScene1());
        game->setTitleScreen(false);
        game->setSwapAfterRender(false);
    }
    void TearDown() override { game->release(); }

    // Members are destroyed in reverse order, so the game goes first and the clock last. TearDown
    // has released the game before that.
    R_ManualClock clock;
    RasterHarness harness;
    std::unique_ptr<Element_GameScene1> game;
};

TEST_F(GameOnManualClock, ARunClosesAtTheFirstFrameAfterTheScriptsEndOnceTwentyOneFramesAreIn)
{
    // Two seconds a frame end the 20-second script after 10 frames; the run waits for 21.
    game->setFixedFrameDelta(2.0f);
    game->init();
    unsigned steps = 0;
    while (!game->step()) {
        clock.advance(0.05);
        // The limit turns a run that never ends into a failure instead of a hang.
        ASSERT_LT(++steps, 100u);
    }
    EXPECT_EQ(game->getFramesSinceRestart(), 21u);
    EXPECT_TRUE(game->isDone());
    EXPECT_EQ(game->getFrameTimes().count(), 15u);  // frames 7 to 21: the warm-up counts since restart
    // The rate comes from the clock, not from the script's two seconds: 0.05 s a step is 20 frames
    // a second, and equal frames make result, minimum and maximum agree.
    EXPECT_FLOAT_EQ(game->getResult(), 20.0f);
    EXPECT_FLOAT_EQ(game->getMinimum(), 20.0f);
    EXPECT_FLOAT_EQ(game->getMaximum(), 20.0f);
}

TEST_F(GameOnManualClock, CpuModeRunsFourHundredFramesOfAFixedTwentiethOfASecond)
{
    game->setCpuMode(true);
    game->init();
    unsigned steps = 0;
    while (!game->step()) {
        // Script time and measured time differ: 400 frames of 0.05 s cover 20 seconds of script,
        // while 0.025 s a step on the clock gives 40 frames a second.
        clock.advance(0.025);
        ASSERT_LT(++steps, 1000u);
    }
    EXPECT_EQ(game->getFramesSinceRestart(), 400u);
    EXPECT_NEAR(game->getRaceClock(), 20.0f, 1e-3f);
    EXPECT_NEAR(game->getResult(), 40.0f, 1e-3f);
}

TEST_F(GameOnManualClock, TheLapClockHasNoMinutesAndTheBannerBlinksInsideItsWindow)
{
    game->init();
    // 75.3 seconds would read 1:15.3 if the seconds were carried into minutes.
    game->setFixedFrameDelta(75.3f);
    game->step();
    EXPECT_STREQ(game->getClockText(), "0:75.3");

    // With a zero delta the steps leave the script where it stands, so the banner depends on the
    // age set before each step. Both ends, 13.0 and 16.0, lie outside the window; inside it 13.2
    // and 14.5 show, while 13.6 and 15.7 do not.
    game->setFixedFrameDelta(0.0f);
    const struct {
        float age;
        bool shown;
    } blinks[] = {{12.9f, false}, {13.0f, false}, {13.2f, true}, {13.6f, false}, {14.5f, true},
                  {15.7f, false}, {15.95f, false}, {16.0f, false}, {16.2f, false}};
    for (const auto& blink : blinks) {
        game->getSampleTimer().setAge(blink.age);
        game->step();
        EXPECT_EQ(game->isBannerShown(), blink.shown) << blink.age;
    }
}

TEST(GeometryRun, TheBarFollowsTheGameAndTheRunGetsItsDriverBackAlsoAfterAnAbort)
{
    SteppingClock clock(0.002);
    RasterHarness harness;
    // Taken before the geometry test starts, because its init puts another driver in the static
    // member.
    P_Driver* runDriver = harness.driver();
    harness.startDisplay();
    auto& geometry = static_cast<Element_Geometry&>(harness.element(kGeometry));
    geometry.init();
    EXPECT_NE(P_Driver::m_initializedDriver, runDriver);
    const CpuProgressScreen& screen = *geometry.getProgressScreen();
    // The orange bar's length in its middle row.
    const auto barLength = [&screen] {
        const int y = screen.originY() + CpuProgressScreen::kBarY + 8;
        int n = 0;
        for (int x = 0; x < CpuProgressScreen::kBarWidth; ++x)
            n += screen.frame().pixel(screen.originX() + CpuProgressScreen::kBarX + x, y) == qRgb(239, 132, 0);
        return n;
    };
    // The loop ends with the count at 381, when the picture still shows frame 380. At 200 pixels
    // for 400 frames that is 190 pixels.
    while (geometry.getGameFrames() <= 380)
        ASSERT_FALSE(geometry.step());
    EXPECT_EQ(barLength(), 190);
    fs::create_directories(QZ_RASTER_OUT);
    screen.frame().save(QString::fromStdString(std::string(QZ_RASTER_OUT) + "/geometry_progress.png"));
    while (!geometry.step()) {
    }
    EXPECT_EQ(barLength(), 200);
    EXPECT_GT(geometry.getResult(), 0.0f);
    geometry.release();
    EXPECT_EQ(P_Driver::m_initializedDriver, runDriver);

    // An abort while the game runs: the next test draws on the run's driver.
    harness.app().restoreDesktop();
    ASSERT_FALSE(harness.run({kGeometry, kQuality1}, 50)) << "still running";
    ASSERT_TRUE(geometry.isLoaded());
    harness.app().abortRequested = 1;
    // The abort is only a request, acted on during idle calls, so these are made until OnIdle
    // returns zero, ten at the most.
    for (int i = 0; i < 10 && harness.app().OnIdle(i);)
        ++i;
    EXPECT_EQ(harness.app().runState, CQuarzelApp::Idle);
    EXPECT_FALSE(geometry.isLoaded());
    ASSERT_TRUE(harness.run({kQuality1}));
    EXPECT_TRUE(harness.errorMessages().empty());
    EXPECT_EQ(harness.results().pictureCount1, 7u);
}

TEST(GeometryRun, ARepeatCountOfZeroFillsTheBarAsOneRunDoes)
{
    SteppingClock clock(0.002);
    RasterHarness harness;
    harness.settings().repeatCount = 0;
    harness.startDisplay();
    auto& geometry = static_cast<Element_Geometry&>(harness.element(kGeometry));
    geometry.init();
    const CpuProgressScreen& screen = *geometry.getProgressScreen();
    const auto orange = [&screen](int x, int y) {
        return screen.frame().pixel(screen.originX() + x, screen.originY() + y) == qRgb(239, 132, 0);
    };
    ASSERT_FALSE(geometry.step());
    EXPECT_FALSE(orange(CpuProgressScreen::kBarX, CpuProgressScreen::kBarY + 8)) << "empty at frame 0";
    while (geometry.getGameFrames() <= 200)
        ASSERT_FALSE(geometry.step());
    // Pixel 99 lit and pixel 100 dark put the bar's end at exactly 100 of its 200 pixels, the
    // length that 200 of 400 frames give.
    EXPECT_TRUE(orange(CpuProgressScreen::kBarX + 99, CpuProgressScreen::kBarY + 8));
    EXPECT_FALSE(orange(CpuProgressScreen::kBarX + 100, CpuProgressScreen::kBarY + 8)) << "half full at frame 200";
    while (!geometry.step()) {
    }
    EXPECT_GT(geometry.getResult(), 0.0f);
    geometry.release();
}

// The place of a batch run's counter, blanked outside batch runs, is counted from the picture's
// bottom: rows 112 to 131 from the bottom whatever the picture's height.
TEST(GeometryRun, TheBatchCounterPlaceFollowsThePictureHeight)
{
    RasterHarness harness;
    for (const unsigned height : {480u, 400u}) {
        G_Image picture(640, height);
        // On an all-white picture the blanked strip stands out as black, and a row left alone does
        // not.
        std::fill(picture.getPixels(), picture.getPixels() + size_t{640} * height, G_Color(255, 255, 255, 255));
        for (const bool batchRun : {false, true}) {
            CpuProgressScreen screen(800, 600, picture);
            screen.drawTitle(harness.element(kGeometry), "", batchRun);
            const auto black = [&](int y) {
                return screen.frame().pixel(screen.originX() + 100, screen.originY() + y) == qRgb(0, 0, 0);
            };
            // The strip is rows 348 to 367 at height 480 and rows 268 to 287 at height 400, 20
            // rows each. The rows just outside are checked too, so a strip one row too tall fails.
            const int top = static_cast<int>(height) - 132, bottom = static_cast<int>(height) - 113;
            EXPECT_FALSE(black(top - 1)) << height;
            EXPECT_EQ(black(top), !batchRun) << height;
            EXPECT_EQ(black(bottom), !batchRun) << height;
            EXPECT_FALSE(black(bottom + 1)) << height;
        }
    }
}

// Files in the program's folder stand in front of the archive's.
class GameBadData : public testing::TestWithParam<std::pair<unsigned, const char*>> {
protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        // Overwriting lets a case start even when an earlier run was cut short and left its folder
        // behind.
        fs::copy_file(harness.folder + "/quarzel.qza", folder + "/quarzel.qza", fs::copy_options::overwrite_existing);
        File->openArchive((folder + "/quarzel.qza").c_str());
        File->changeDirectory(folder.c_str());
    }
    void TearDown() override { fs::remove_all(folder); }

    SteppingClock clock{0.01};
    RasterHarness harness;
    // One folder per case: ctest runs the cases side by side.
    const std::string folder = std::string(QZ_RASTER_OUT) + "/bad_" + std::to_string(std::hash<std::string>()(GetParam().second));
};

TEST_P(GameBadData, ADamagedFileEndsTheRunWithItsMessageAndTheNextRunFindsItsData)
{
    const auto [id, file] = GetParam();
    const std::string path = folder + "/" + file;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the text is written out before the run reads it.
    std::ofstream(path) << "[damaged\n{\n";
    // The run still counts as finished; the damage shows as one message and an element that is no
    // longer loaded.
    EXPECT_TRUE(harness.run({id}));
    ASSERT_EQ(harness.errorMessages().size(), 1u) << file;
    // The folder may be relative or reached through a link, so it is resolved before the
    // comparison.
    EXPECT_EQ(File->getCurrentDirectory(), fs::canonical(folder).string());
    EXPECT_EQ(File->getArchiveHandling(), 1);
    EXPECT_FALSE(harness.element(id).isLoaded());
    EXPECT_EQ(harness.app().runState, CQuarzelApp::Idle);

    // With the loose copy gone the archive's file is found again. Messages add up over both runs,
    // so a count still at one means the second run added none.
    fs::remove(path);
    EXPECT_TRUE(harness.run({id}));
    EXPECT_EQ(harness.errorMessages().size(), 1u) << "no further error";
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameBadData,
    testing::Values(std::make_pair(kGame1, "data/gamescene1/GameScene1.txt"),
                    std::make_pair(kGame1, "data/gamescene1/gfx/racefont.pcx"),
                    std::make_pair(kGame1, "data/gamescene1/gfx/hud.jpg"),
                    std::make_pair(kGame2, "data/gamescene2/gfx/ammo.jpg"),
                    std::make_pair(kGame2, "data/gamescene2/GameScene2.txt"),
                    std::make_pair(kGeometry, "data/title01.jpg"),
                    std::make_pair(kQuality1, "data/qualitytest/check.tga"),
                    std::make_pair(kQuality1, "data/qualitytest/fixedsys.tga")));

}  // namespace
