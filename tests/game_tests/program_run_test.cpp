// The real quarzel binary runs both games, the CPU geometry test and the image-quality tests
// of a project named on its command line (title screens on): the run ends with the overall
// score, and the project saved then holds the figures, the scores and the pictures.
#include "DesktopSession.h"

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

void writeProject(const std::string& path)
{
    File_Project project;
    project.project.name = "Games";
    Struct_Template& s = project.templateFile.settings;
    s.width = 640;
    s.height = 480;
    s.colorBits = 32;
    s.frameBuffers = 2;
    s.zBits = 24;
    s.repeatCount = 1;
    s.cpuOptimization = 3;  // the reference geometry's
    for (unsigned id : kGameTests)
        s.selectedTests[s.selectedCount++] = id;
    FileArchive file(path, FileArchive::Mode::Store);
    ASSERT_TRUE(project.save(file));
    file.commit();
}

TEST(GameProgramRun, TheGamesAndTheCpuTestRunInTheRealProgramAndTheProjectKeepsTheirFigures)
{
    if (!DesktopSession::hasDisplay())
        GTEST_SKIP() << "needs a display";
    DesktopSession session;
    const std::string project = session.home() + "/games.qzp";
    writeProject(project);
    const std::string window = std::string(DesktopSession::kMainTitle) + " - [games.qzp]";
    const std::string folder = session.programCopy();
    fs::remove(folder + "/tallyview");
    session.startQuarzel({QString::fromStdString(project)}, "games.qzp", folder + "/quarzel");
    ASSERT_TRUE(waitFor(
        [&] {
            if (windowExists(DesktopSession::kMainTitle))
                keysTo(DesktopSession::kMainTitle, {"Return"});
            return windowExists(window);
        },
        60.0));

    const std::string aborted = "Quarzel Information";
    for (int attempt = 0; attempt < 3; ++attempt) {
        keysTo(window, {"alt+r", "b"});
        if (!waitFor([&] { return windowExists(aborted); }, 5.0))
            break;
        dismiss(aborted);
    }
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
