// The real quarzel binary runs both games, the CPU geometry test and the image-quality tests
// of a project named on its command line (title screens on): the run ends with the overall
// score, and the project saved then holds the figures, the scores and the pictures.
#include "DesktopSession.h"
#include "ProgramRun.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kGameTests[] = {1, 2, 3, 22, 23};

// A project-relative picture name (Quality\IQ01I_games_run.bmp) as a path.
std::string projectFilePath(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

TEST(GameProgramRun, TheGamesAndTheCpuTestRunInTheRealProgramAndTheProjectKeepsTheirFigures)
{
    if (!DesktopSession::hasDisplay())
        GTEST_SKIP() << "needs a display";
    DesktopSession session;
    ASSERT_TRUE(writeRunProject(session.home() + "/games.qzp", "Games",
                                {std::begin(kGameTests), std::end(kGameTests)}, true));
    const StartedRun run = startProgramRun(session, "games.qzp");
    ASSERT_TRUE(run.started);
    const std::string& window = run.window;
    const std::string aborted = kRunAborted;
    // Both games give an overall score: its dialog ends the run.
    const bool scored = waitFor(
        [&] { return windowExists(DesktopSession::kMainTitle) || windowExists(aborted) || windowExists("Quarzel Error"); },
        600.0);
    ASSERT_TRUE(scored);
    ASSERT_FALSE(windowExists(aborted)) << "the run lost the display window's focus";
    ASSERT_FALSE(windowExists("Quarzel Error"));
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
