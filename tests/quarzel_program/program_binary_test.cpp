// The real quarzel binary under the X server of the suite, driven with xdotool as a user would,
// with private settings, data, cache, runtime folder and home.

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainTitle = "Quarzel 99 Vela";
constexpr const char* kOpeningTitle = "Welcome to Quarzel 99 Vela";

std::string xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput().trimmed().toStdString();
}

QString exactly(const std::string& name)
{
    return "^" + QRegularExpression::escape(QString::fromStdString(name)) + "$";
}

bool windowExists(const std::string& exactName)
{
    return !xdotool({"search", "--onlyvisible", "--name", exactly(exactName)}).empty();
}

bool waitFor(const std::function<bool()>& done, double seconds = 15.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Focuses the window and types the keys into it.
void keysTo(const std::string& exactName, const QStringList& keys)
{
    const QString id =
        QString::fromStdString(xdotool({"search", "--onlyvisible", "--name", exactly(exactName)})).section('\n', 0, 0);
    ASSERT_FALSE(id.isEmpty()) << exactName;
    xdotool({"windowfocus", "--sync", id});
    for (const QString& key : keys) {
        xdotool({"key", "--clearmodifiers", key});
        QThread::msleep(150);
    }
}

// Answers a message box with Return until it has gone.
bool dismiss(const std::string& exactName)
{
    return waitFor([&] {
        if (!windowExists(exactName))
            return true;
        keysTo(exactName, {"Return"});
        return false;
    });
}

class ProgramBinary : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        char pattern[] = "/tmp/quarzel-binary-test-XXXXXX";
        m_home = mkdtemp(pattern);
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const std::string folder = m_home + "/" + variable;
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all);
            m_environment.insert(variable, QString::fromStdString(folder));
        }
        m_environment.insert("HOME", QString::fromStdString(m_home));
        m_environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    }
    void TearDown() override
    {
        for (auto& process : m_processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        std::error_code error;
        if (!m_home.empty())
            fs::remove_all(m_home, error);
    }

    QProcess& start(const std::string& program, const QStringList& arguments = {})
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *m_processes.back();
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString::fromStdString(program), arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        return process;
    }
    // Starts quarzel and ends its splash with a key.
    QProcess& startQuarzel(const QStringList& arguments = {}, const std::string& program = QZ_DIST_DIR "/quarzel")
    {
        QProcess& process = start(program, arguments);
        waitFor([&] {
            xdotool({"key", "shift"});
            return windowExists(kOpeningTitle) || windowExists(std::string(kMainTitle) + " - [" + m_expectedDocument + "]") ||
                   windowExists("Quarzel Error") || process.state() == QProcess::NotRunning;
        });
        return process;
    }
    static int exitStatus(QProcess& process, int seconds = 15)
    {
        if (!process.waitForFinished(seconds * 1000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    // A copy of the program folder whose files the test may change.
    std::string programCopy()
    {
        const fs::path copy = fs::path(m_home) / "program";
        fs::create_directories(copy);
        for (const auto& entry : fs::directory_iterator(QZ_DIST_DIR)) {
            const fs::path target = copy / entry.path().filename();
            if (entry.path().filename() == "quarzel" || entry.path().filename() == "quarzel.qza")
                fs::copy_file(entry.path(), target);
            else
                fs::create_symlink(entry.path(), target);
        }
        return copy.string();
    }

    std::string m_home;
    std::string m_expectedDocument = "Untitled";
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(ProgramBinary, NewSaveAsExitThenReopenItAndASecondStartRaisesTheFirst)
{
    const std::string project = m_home + "/binary.qzp";
    QProcess& first = startQuarzel();
    ASSERT_TRUE(windowExists(kOpeningTitle));
    keysTo(kOpeningTitle, {"Return"});
    const std::string untitled = std::string(kMainTitle) + " - [Untitled]";
    ASSERT_TRUE(waitFor([&] { return windowExists(untitled); }));
    keysTo(untitled, {"alt+f", "a"});
    ASSERT_TRUE(waitFor([] { return windowExists("Save As"); }));
    keysTo("Save As", {});
    xdotool({"type", "--delay", "20", QString::fromStdString(project)});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return fs::exists(project); }));
    const std::string saved = std::string(kMainTitle) + " - [binary.qzp]";
    ASSERT_TRUE(waitFor([&] { return windowExists(saved); }));
    keysTo(saved, {"alt+f", "x"});
    EXPECT_EQ(exitStatus(first), 0);

    File_Project read;
    {
        FileArchive file(project, FileArchive::Mode::Load);
        ASSERT_TRUE(read.load(file));
    }
    EXPECT_EQ(read.project.name, "My Project");
    EXPECT_EQ(read.templateFile.settings.selectedCount, 26u);
    const QSettings settings(QString::fromStdString(m_home + "/XDG_CONFIG_HOME/Korvanta Corporation/Quarzel 99 Vela.conf"),
                             QSettings::IniFormat);
    EXPECT_TRUE(settings.childGroups().contains("Frame"));

    // Named on the command line, the project opens without the opening screen.
    m_expectedDocument = "binary.qzp";
    QProcess& reopened = startQuarzel({QString::fromStdString(project)});
    ASSERT_TRUE(waitFor([&] { return windowExists(saved); }));
    EXPECT_FALSE(windowExists(kOpeningTitle));

    QProcess& second = start(QZ_DIST_DIR "/quarzel");
    EXPECT_EQ(exitStatus(second), 0);
    EXPECT_TRUE(waitFor([&] { return xdotool({"getwindowfocus", "getwindowname"}) == saved; }, 5.0));

    reopened.terminate();
    EXPECT_EQ(exitStatus(reopened), 0);
}

TEST_F(ProgramBinary, ABrokenInstallationShowsQuarzelErrorAndEnds)
{
    const std::string folder = programCopy();
    {
        std::fstream archive(folder + "/quarzel.qza", std::ios::in | std::ios::out | std::ios::binary);
        archive.seekp(100);
        archive.put('\x5A');
    }
    QProcess& changedArchive = startQuarzel({}, folder + "/quarzel");
    ASSERT_TRUE(waitFor([] { return windowExists("Quarzel Error"); }));
    EXPECT_TRUE(dismiss("Quarzel Error"));
    ASSERT_EQ(exitStatus(changedArchive), 1);

    fs::copy_file(QZ_DIST_DIR "/quarzel.qza", folder + "/quarzel.qza", fs::copy_options::overwrite_existing);
    fs::remove(folder + "/qedriver");
    QProcess& noDrivers = startQuarzel({}, folder + "/quarzel");
    ASSERT_TRUE(waitFor([] { return windowExists("Quarzel Error"); }));
    EXPECT_TRUE(dismiss("Quarzel Error"));
    EXPECT_EQ(exitStatus(noDrivers), 1);
}

}  // namespace
