// The real quarzel binary under the X server of the suite, driven with xdotool as a user would,
// with private settings, data, cache, runtime folder and home.

#include "DesktopSession.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Drives the built program from outside, as a separate process that is reached only through window
// titles, keys, exit codes and the files it leaves. The fixture hands starting and stopping to a
// DesktopSession and keeps its private home folder, from which the tests build their paths. A test
// starts the program, waits for a title, sends keys to that title and waits for the next one,
// since each key takes effect in the other process at its own pace. Files are read back once the
// process that wrote them has ended.
constexpr const char* kMainTitle = DesktopSession::kMainTitle;
constexpr const char* kOpeningTitle = DesktopSession::kOpeningTitle;

class ProgramBinary : public testing::Test {
protected:
    void SetUp() override
    {
        if (!DesktopSession::hasDisplay())
            GTEST_SKIP() << "needs a display";
        // Stays empty when the test is skipped; the test bodies, which build paths from it, do not
        // run then.
        m_home = m_session.home();
    }

    QProcess& start(const std::string& program, const QStringList& arguments = {})
    {
        return m_session.start(program, arguments);
    }
    QProcess& startQuarzel(const QStringList& arguments = {}, const std::string& program = QZ_DIST_DIR "/quarzel")
    {
        // The expected document goes along with every start, so a test that opens a named project
        // has to change m_expectedDocument first.
        return m_session.startQuarzel(arguments, m_expectedDocument, program);
    }
    static int exitStatus(QProcess& process, int seconds = 15) { return DesktopSession::exitStatus(process, seconds); }
    std::string programCopy() { return m_session.programCopy(); }

    DesktopSession m_session;
    std::string m_home;
    std::string m_expectedDocument = "Untitled";
};

TEST_F(ProgramBinary, NewSaveAsExitThenReopenItAndASecondStartRaisesTheFirst)
{
    const std::string project = m_home + "/binary.qzp";
    QProcess& first = startQuarzel();
    ASSERT_TRUE(windowExists(kOpeningTitle));
    keysTo(kOpeningTitle, {"Return"});
    const std::string untitled = std::string(kMainTitle) + " - [Untitled]";
    ASSERT_TRUE(waitFor([&] { return windowExists(untitled); }));
    ASSERT_TRUE(saveAs(untitled, project));
    const std::string saved = std::string(kMainTitle) + " - [binary.qzp]";
    ASSERT_TRUE(waitFor([&] { return windowExists(saved); }));
    // The project was saved a moment ago, so leaving through the File menu raises no question that
    // would hold up the exit.
    keysTo(saved, {"alt+f", "x"});
    EXPECT_EQ(exitStatus(first), 0);

    File_Project read;
    {
        FileArchive file(project, FileArchive::Mode::Load);
        ASSERT_TRUE(read.load(file));
    }
    EXPECT_EQ(read.project.name, "My Project");
    EXPECT_EQ(read.templateFile.settings.selectedCount, 26u);
    // Read by its full path, because the program ran with its settings folder under the session's
    // home.
    const QSettings settings(QString::fromStdString(m_home + "/XDG_CONFIG_HOME/Korvanta Corporation/Quarzel 99 Vela.conf"),
                             QSettings::IniFormat);
    EXPECT_TRUE(settings.childGroups().contains("Frame"));

    // Named on the command line, the project opens without the opening screen.
    m_expectedDocument = "binary.qzp";
    QProcess& reopened = startQuarzel({QString::fromStdString(project)});
    ASSERT_TRUE(waitFor([&] { return windowExists(saved); }));
    EXPECT_FALSE(windowExists(kOpeningTitle));

    // Started without startQuarzel, as this process is to bring up no window of its own: it ends
    // with 0 and the focus goes to the first one.
    QProcess& second = start(QZ_DIST_DIR "/quarzel");
    EXPECT_EQ(exitStatus(second), 0);
    EXPECT_TRUE(waitFor([&] { return xdotool({"getwindowfocus", "getwindowname"}) == saved; }, 5.0));

    // On this platform terminate() sends SIGTERM; the status 0 shows that the program ended in
    // order and was not cut off by the signal.
    reopened.terminate();
    EXPECT_EQ(exitStatus(reopened), 0);
}

// The caption changes with each step, so every step is waited for and addressed by its own title.
TEST_F(ProgramBinary, ASwitchIsNoProjectAndTheOpeningScreensBatchRunWizardStartsOnANewProject)
{
    // A switch on the command line names no project: the opening screen comes up.
    QProcess& quarzel = startQuarzel({"--no-such-switch"});
    ASSERT_TRUE(windowExists(kOpeningTitle));
    EXPECT_FALSE(windowExists("Quarzel Error"));
    keysTo(kOpeningTitle, {"alt+b"});
    const std::string untitled = std::string(kMainTitle) + " - [Untitled]";
    ASSERT_TRUE(waitFor([&] { return windowExists("Batch Run Wizard - Step 1 of 4"); }))
        << "the wizard, captioned by its first step";
    EXPECT_TRUE(windowExists(untitled)) << "over a new project";
    keysTo("Batch Run Wizard - Step 1 of 4", {"Return"});  // Next
    EXPECT_TRUE(waitFor([] { return windowExists("Batch Run Wizard - Step 2 of 4"); }));
    keysTo("Batch Run Wizard - Step 2 of 4", {"Escape"});
    // The wizard must be gone before the main window is sent its keys.
    ASSERT_TRUE(waitFor([] { return !windowExists("Batch Run Wizard - Step 2 of 4"); }));
    keysTo(untitled, {"alt+f", "x"});
    EXPECT_EQ(exitStatus(quarzel), 0);
}

// The folder setting is written before the program starts. The file name is then typed without a
// path, and the third argument of saveAs says where the file has to turn up.
TEST_F(ProgramBinary, SaveAsOfANewProjectStartsInTheUsersDocumentsFolder)
{
    const std::string documents = m_home + "/Papers";
    fs::create_directories(documents);
    std::ofstream(m_home + "/XDG_CONFIG_HOME/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    QProcess& quarzel = startQuarzel();
    ASSERT_TRUE(windowExists(kOpeningTitle));
    keysTo(kOpeningTitle, {"Return"});
    const std::string untitled = std::string(kMainTitle) + " - [Untitled]";
    ASSERT_TRUE(waitFor([&] { return windowExists(untitled); }));
    // Only a name typed: the dialog's folder is the one it started in.
    ASSERT_TRUE(saveAs(untitled, "typed.qzp", documents + "/typed.qzp"));
    const std::string saved = std::string(kMainTitle) + " - [typed.qzp]";
    ASSERT_TRUE(waitFor([&] { return windowExists(saved); }));
    keysTo(saved, {"alt+f", "x"});
    EXPECT_EQ(exitStatus(quarzel), 0);
}

// Breaks a copy of the installation in two ways, one after the other. Each must show the error box
// and end with status 1.
TEST_F(ProgramBinary, ABrokenInstallationShowsQuarzelErrorAndEnds)
{
    const std::string folder = programCopy();
    {
        // Opened for reading and writing, the file keeps its length and the one byte is replaced
        // in place; opened for writing alone it would be emptied.
        std::fstream archive(folder + "/quarzel.qza", std::ios::in | std::ios::out | std::ios::binary);
        archive.seekp(100);
        archive.put('\x5A');
    }
    QProcess& changedArchive = startQuarzel({}, folder + "/quarzel");
    ASSERT_TRUE(waitFor([] { return windowExists("Quarzel Error"); }));
    EXPECT_TRUE(dismiss("Quarzel Error"));
    // Asserted, since the second start is recognised by a window of the same title and the first
    // must be gone by then.
    ASSERT_EQ(exitStatus(changedArchive), 1);

    // The archive is made whole again, so that the missing qedriver is the only cause left for the
    // second error.
    fs::copy_file(QZ_DIST_DIR "/quarzel.qza", folder + "/quarzel.qza", fs::copy_options::overwrite_existing);
    fs::remove(folder + "/qedriver");
    QProcess& noDrivers = startQuarzel({}, folder + "/quarzel");
    ASSERT_TRUE(waitFor([] { return windowExists("Quarzel Error"); }));
    EXPECT_TRUE(dismiss("Quarzel Error"));
    EXPECT_EQ(exitStatus(noDrivers), 1);
}

}  // namespace
