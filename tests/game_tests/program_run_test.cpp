// The real quarzel binary runs a test of every kind at 800x600 on the suite's 1280x1024 screen,
// from a project named on its command line (title screens on): the display window stays whole on
// the screen at the mode's size, centred, through every test and title screen, covers the screen
// for the CPU test's progress screen and comes back after it; the run ends with the overall
// score, and the project saved then holds the figures, the scores and the pictures.
#include "DesktopSession.h"
#include "ProgramRun.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both games, the CPU test, fill rate, texture speed, bump mapping, filtering, polygon throughput
// and both image-quality variants.
constexpr unsigned kTestOfEveryKind[] = {1, 2, 3, 20, 5, 24, 4, 10, 22, 23};
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kModeWidth = 800, kModeHeight = 600;

// A project-relative picture name (Quality\IQ01I_games_run.bmp) as a path.
std::string projectFilePath(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

TEST(GameProgramRun, ATestOfEveryKindRunsInTheRealProgramOnTheScreenAndTheProjectKeepsTheirFigures)
{
    if (!DesktopSession::hasDisplay())
        GTEST_SKIP() << "needs a display";
    DesktopSession session;
    ASSERT_TRUE(writeRunProject(session.home() + "/games.qzp", "Games",
                                {std::begin(kTestOfEveryKind), std::end(kTestOfEveryKind)}, true, kModeWidth,
                                kModeHeight));
    const StartedRun run = startProgramRun(session, "games.qzp");
    ASSERT_TRUE(run.started);
    const std::string& window = run.window;
    const std::string aborted = kRunAborted;
    // Where the display window lay, in the order seen.
    std::vector<WindowGeometry> places;
    // Both games give an overall score: its dialog ends the run.
    const bool scored = waitFor(
        [&] {
            if (const auto place = displayWindowGeometry(); place && (places.empty() || !(places.back() == *place)))
                places.push_back(*place);
            return windowExists(DesktopSession::kMainTitle) || windowExists(aborted) || windowExists("Quarzel Error");
        },
        600.0);
    ASSERT_TRUE(scored);
    ASSERT_FALSE(windowExists(aborted)) << "the run lost the display window's focus";
    ASSERT_FALSE(windowExists("Quarzel Error"));

    const WindowGeometry centred{(kScreenWidth - kModeWidth) / 2, (kScreenHeight - kModeHeight) / 2, kModeWidth,
                                 kModeHeight};
    const WindowGeometry wholeScreen{0, 0, kScreenWidth, kScreenHeight};
    for (const WindowGeometry& p : places) {
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= kScreenWidth && p.y + p.height <= kScreenHeight)
            << "off the screen: " << p.width << "x" << p.height << " at " << p.x << "," << p.y;
    }
    const auto cpuScreen = std::find(places.begin(), places.end(), wholeScreen);
    ASSERT_NE(cpuScreen, places.end()) << "the CPU test's progress screen";
    EXPECT_NE(std::find(places.begin(), cpuScreen, centred), cpuScreen) << "the tests before the CPU test";
    EXPECT_NE(std::find(cpuScreen, places.end(), centred), places.end()) << "the tests after the CPU test";
    keysTo(DesktopSession::kMainTitle, {"Escape"});
    ASSERT_TRUE(waitFor([&] { return !windowExists(DesktopSession::kMainTitle) && windowExists(window); }));

    const std::string saved = session.home() + "/games_run.qzp";
    ASSERT_TRUE(saveAs(window, saved));
    File_Project read;
    FileArchive file(saved, FileArchive::Mode::Load);
    ASSERT_TRUE(read.load(file));
    const Struct_Results& r = read.results;
    for (const float figure : {r.game1Min.value, r.game1Result.value, r.game1Max.value, r.game2Min.value,
                               r.game2Result.value, r.game2Max.value, r.cpuScore.value})
        EXPECT_GT(figure, 0.0f);
    EXPECT_LE(r.game1Min.value, r.game1Result.value);
    EXPECT_LE(r.game1Result.value, r.game1Max.value);
    EXPECT_LE(r.game2Min.value, r.game2Result.value);
    EXPECT_LE(r.game2Result.value, r.game2Max.value);
    const float overall = 100.0f / ((1.0f / r.game1Result.value + 1.0f / r.game2Result.value) * 0.5f);
    EXPECT_NEAR(r.overallScore.value, overall, overall * 1e-4f);

    // The pictures were copied beside the project under its name.
    ASSERT_EQ(r.pictureCount1, 7u);
    ASSERT_EQ(r.pictureCount2, 2u);
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(fs::exists(session.home() + "/" + projectFilePath(r.pictures1[i]))) << r.pictures1[i];
        EXPECT_TRUE(fs::exists(session.home() + "/" + projectFilePath(r.thumbnails1[i]))) << r.thumbnails1[i];
    }
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(fs::exists(session.home() + "/" + projectFilePath(r.pictures2[i]))) << r.pictures2[i];
}

}  // namespace
