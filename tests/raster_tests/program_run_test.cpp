// The real quarzel binary runs the 21 speed tests of a project named on its command line: the
// Benchmark button, F12 during the run for screenshots of the running tests (saved again as PNG
// artefacts), then Save As, whose project holds every figure and the raster composite.
#include "DesktopSession.h"
#include "ProgramRun.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kSpeedTests[] = {20, 21, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 4, 24, 25, 26};

TEST(ProgramRun, TheSpeedTestsRunInTheRealProgramAndTheirFiguresAreSavedWithTheProject)
{
    if (!DesktopSession::hasDisplay())
        GTEST_SKIP() << "needs a display";
    DesktopSession session;
    ASSERT_TRUE(writeRunProject(session.home() + "/speed.qzp", "Speed tests",
                                {std::begin(kSpeedTests), std::end(kSpeedTests)}, false));
    const StartedRun run = startProgramRun(session, "speed.qzp");
    ASSERT_TRUE(run.started);
    QProcess& quarzel = *run.quarzel;
    const std::string& window = run.window;
    const std::string aborted = kRunAborted;
    // F12 into the display window every few seconds. The run ends with the project handed to
    // Tallyview in the temporary folder (no overall score).
    const std::string handedOver = session.tempFolder() + "LastI.qzp";
    const std::string error = "Quarzel Error";  // waits for Return: the run would never end
    unsigned presses = 0;
    const bool ended = waitFor(
        [&] {
            if (fs::exists(handedOver) || windowExists(aborted) || windowExists(error))
                return true;
            QThread::msleep(3000);
            xdotool({"keydown", "F12"});
            QThread::msleep(300);
            xdotool({"keyup", "F12"});
            ++presses;
            return false;
        },
        500.0);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(windowExists(error)) << "an error box stopped the run";
    ASSERT_FALSE(windowExists(aborted)) << "the run lost the display window's focus";
    EXPECT_GT(presses, 10u);

    unsigned shots = 0;
    fs::create_directories(QZ_RASTER_OUT);
    for (const auto& entry : fs::directory_iterator(session.tempFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("shot", 0) != 0)
            continue;
        const QImage shot(QString::fromStdString(entry.path().string()));
        EXPECT_EQ(shot.width(), 640) << name;
        shot.save(QString::fromStdString(std::string(QZ_RASTER_OUT) + "/program_" + entry.path().stem().string() + ".png"));
        ++shots;
    }
    EXPECT_GT(shots, 5u);

    const std::string saved = session.home() + "/speed_run.qzp";
    ASSERT_TRUE(waitFor([&] { return windowExists(window); }));
    ASSERT_TRUE(saveAs(window, saved));
    EXPECT_TRUE(waitFor([&] { return windowExists(std::string(DesktopSession::kMainTitle) + " - [speed_run.qzp]"); }));
    quarzel.terminate();
    EXPECT_EQ(DesktopSession::exitStatus(quarzel), 0);

    File_Project read;
    FileArchive file(saved, FileArchive::Mode::Load);
    ASSERT_TRUE(read.load(file));
    const Struct_Results& r = read.results;
    EXPECT_GT(r.fillRateLow.value, 0.0f);
    EXPECT_GT(r.fillRateHigh.value, 0.0f);
    for (const V_FPS& rate : r.textureRates)
        EXPECT_NE(rate.value, 0.0f);  // -3 marks a machine of 64 MB or less
    for (const V_KPolygon& rate : r.polygonRates)
        EXPECT_GT(rate.value, 0.0f);
    EXPECT_FLOAT_EQ(r.filterPercents[1].value, 100.0f);
    for (int emboss = 0; emboss < 3; ++emboss)
        EXPECT_GT(r.bumpRates[emboss].value, 0.0f) << "BM" << emboss + 1;
    EXPECT_GT(r.rasterScore.value, 0.0f);
}

}  // namespace
