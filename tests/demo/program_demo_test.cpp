// The real quarzel binary plays the demo under the suite's X server: with the music off it runs
// in real time to its end and back to idle; with the music on (SDL's dummy audio device) Esc
// after 20 seconds aborts it. The closing message is read by copying it from its box (Ctrl+C).
// (The program keeps no log; the demo tests on EGL read it.)

#include "DesktopSession.h"
#include "ProgramRun.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kInformation = "Quarzel Information";

void writeProject(const std::string& path, bool musicOff)
{
    File_Project project;
    project.project.name = "Demo";
    Struct_Template& s = project.templateFile.settings;
    s.width = 640;
    s.height = 480;
    s.colorBits = 32;
    s.frameBuffers = 2;
    s.zBits = 24;
    s.repeatCount = 1;
    s.cpuOptimization = 3;
    s.demoSoundOff = musicOff ? 1 : 0;
    FileArchive file(path, FileArchive::Mode::Store);
    ASSERT_TRUE(project.save(file));
    file.commit();
}

// The text of the information box on the session's display, copied from it as a user would.
std::string informationText()
{
    int argc = 1;
    char name[] = "program_demo_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    QString copied;
    waitFor([&] {
        keysTo(kInformation, {"ctrl+c"});
        QGuiApplication::processEvents();
        copied = QGuiApplication::clipboard()->text();
        return copied.contains(QString::fromUtf8(kInformation));
    });
    return copied.toStdString();
}

class ProgramDemo : public testing::Test {
protected:
    void SetUp() override
    {
        if (!DesktopSession::hasDisplay())
            GTEST_SKIP() << "needs a display";
        if (!fs::exists(QZ_DIST_DIR "/music.dat"))
            GTEST_SKIP() << "the data set has no music";
    }

    // Starts quarzel on a demo project and, once its window is up, the demo in it (m_started).
    QProcess& startDemo(DesktopSession& session, bool musicOff)
    {
        const std::string project = session.home() + "/demo.qzp";
        writeProject(project, musicOff);
        const std::string window = std::string(DesktopSession::kMainTitle) + " - [demo.qzp]";
        QProcess& quarzel = session.startQuarzel({QString::fromStdString(project)}, "demo.qzp");
        m_started = waitFor(
            [&] {
                if (windowExists(DesktopSession::kMainTitle))
                    keysTo(DesktopSession::kMainTitle, {"Return"});
                return windowExists(window) || quarzel.state() == QProcess::NotRunning;
            },
            60.0) && quarzel.state() != QProcess::NotRunning;
        if (m_started)
            chooseRun(window, "d");
        return quarzel;
    }

    bool m_started = false;
};

}  // namespace

TEST_F(ProgramDemo, WithTheMusicOffItPlaysToItsEndAndBackToIdle)
{
    DesktopSession session;
    QProcess& quarzel = startDemo(session, true);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_started) << "quarzel ended with " << quarzel.exitCode();
    ASSERT_TRUE(waitFor([&] { return windowExists(kInformation) || quarzel.state() == QProcess::NotRunning; }, 500.0));
    ASSERT_EQ(quarzel.state(), QProcess::Running) << "quarzel ended with " << quarzel.exitCode();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The intro alone lasts 74 seconds; an abort would come sooner.
    EXPECT_GT(seconds, 150.0);
    EXPECT_NE(informationText().find("\nThank You for watching Quarzel 99 Vela demonstration.\n"), std::string::npos);
    dismiss(kInformation);
    EXPECT_TRUE(waitFor([&] { return windowExists(std::string(DesktopSession::kMainTitle) + " - [demo.qzp]"); }));
    quarzel.terminate();
    EXPECT_EQ(DesktopSession::exitStatus(quarzel), 0);
}

TEST_F(ProgramDemo, WithTheMusicOnEscAbortsIt)
{
    // The session takes the environment as it is made.
    qputenv("SDL_AUDIODRIVER", "dummy");
    DesktopSession session;
    QProcess& quarzel = startDemo(session, false);
    ASSERT_TRUE(m_started) << "quarzel ended with " << quarzel.exitCode();
    QThread::sleep(20);
    ASSERT_FALSE(windowExists(kInformation)) << "the demo ended before Esc";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return windowExists(kInformation); }, 30.0));
    EXPECT_NE(informationText().find("\nDemo Aborted!\n"), std::string::npos);
    dismiss(kInformation);
    quarzel.terminate();
    EXPECT_EQ(DesktopSession::exitStatus(quarzel), 0);
}
