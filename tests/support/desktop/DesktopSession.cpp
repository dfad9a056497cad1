/*
 * Runs programs on a private X server and drives them with xdotool, polling through waitFor
 * because windows come and go in their own time. The constructor starts the server, points this
 * process's DISPLAY at it and only then copies the environment for the programs, so xdotool and
 * the programs meet on the same display. DISPLAY belongs to the whole process, so two sessions
 * must not be used side by side in it.
 */
#include "DesktopSession.h"

#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// xdotool takes the name as a regular expression and accepts a partial match. Without the anchors
// the main title would also find the opening screen, whose title ends with it.
QString exactly(const std::string& name)
{
    return "^" + QRegularExpression::escape(QString::fromStdString(name)) + "$";
}

}  // namespace

std::string xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    // When xdotool is missing or fails, the result is usually empty, which windowExists takes as
    // no such window.
    process.waitForFinished(10000);
    return process.readAllStandardOutput().trimmed().toStdString();
}

bool windowExists(const std::string& exactName)
{
    return !xdotool({"search", "--onlyvisible", "--name", exactly(exactName)}).empty();
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it runs at least once even with no time given.
    // A slow condition can overrun the limit, as it is never interrupted.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void keysTo(const std::string& exactName, const QStringList& keys)
{
    // The search prints one id per line; the first match gets the keys.
    const QString id =
        QString::fromStdString(xdotool({"search", "--onlyvisible", "--name", exactly(exactName)})).section('\n', 0, 0);
    // Without the window the keys are dropped silently, so a caller that depends on them must
    // check the outcome.
    if (id.isEmpty())
        return;
    xdotool({"windowfocus", "--sync", id});
    for (const QString& key : keys) {
        xdotool({"key", "--clearmodifiers", key});
        QThread::msleep(150);
    }
}

bool dismiss(const std::string& exactName)
{
    return waitFor([&] {
        if (!windowExists(exactName))
            return true;
        keysTo(exactName, {"Return"});
        // Sending the key proves nothing; the next poll finds out whether the window has gone.
        return false;
    });
}

bool saveAs(const std::string& exactName, const std::string& path, const std::string& saved)
{
    keysTo(exactName, {"alt+f", "a"});
    if (!waitFor([] { return windowExists("Save As"); }))
        return false;
    // An empty key list only moves the focus, which the typing below relies on.
    keysTo("Save As", {});
    xdotool({"type", "--delay", "20", QString::fromStdString(path)});
    xdotool({"key", "Return"});
    // The file must not exist beforehand, or this succeeds at once.
    return waitFor([&] { return fs::exists(saved.empty() ? path : saved); });
}

bool DesktopSession::hasDisplay()
{
    return fs::exists("/usr/bin/Xvfb");
}

DesktopSession::DesktopSession()
{
    char pattern[] = "/tmp/quarzel-binary-test-XXXXXX";
    m_home = mkdtemp(pattern);
    // The server prints the display number it took once it accepts clients.
    m_server.start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    // The number may arrive in pieces, so it is gathered up to the line end: "99" and a newline
    // make the display ":99". A server that has ended stops the wait early.
    QByteArray number;
    waitFor([&] {
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
        return number.endsWith('\n') || m_server.state() == QProcess::NotRunning;
    });
    m_previousDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":" + number.trimmed());
    // A loaded machine can take a moment before the server answers its first client.
    waitFor([] { return !xdotool({"getdisplaygeometry"}).empty(); });
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string folder = m_home + "/" + variable;
        fs::create_directories(folder);
        // A runtime folder is expected to be open to its owner alone.
        fs::permissions(folder, fs::perms::owner_all);
        m_environment.insert(variable, QString::fromStdString(folder));
    }
    m_environment.insert("HOME", QString::fromStdString(m_home));
    m_environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
}

DesktopSession::~DesktopSession()
{
    // Programs end before the server they draw on.
    for (auto& process : m_processes)
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    m_server.terminate();
    m_server.waitForFinished(5000);
    // A null value means the variable was not set at all, which differs from set but empty.
    if (m_previousDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_previousDisplay);
    std::error_code error;
    fs::remove_all(m_home, error);
}

QProcess& DesktopSession::start(const std::string& program, const QStringList& arguments)
{
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    m_processes.push_back(std::make_unique<QProcess>());
    QProcess& process = *m_processes.back();
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(program), arguments);
    process.waitForStarted(5000);
    return process;
}

QProcess& DesktopSession::startQuarzel(const QStringList& arguments, const std::string& document,
                                       const std::string& program)
{
    QProcess& process = start(program, arguments);
    waitFor([&] {
        // The splash may come up after the first press, so the key is sent on each poll. Shift
        // alone types nothing.
        xdotool({"key", "shift"});
        return windowExists(kOpeningTitle) || windowExists(std::string(kMainTitle) + " - [" + document + "]") ||
               windowExists("Quarzel Error") || process.state() == QProcess::NotRunning;
    });
    return process;
}

int DesktopSession::exitStatus(QProcess& process, int seconds)
{
    if (!process.waitForFinished(seconds * 1000))
        return -1;
    // A crash has no meaningful exit code, so it gets a value of its own.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

std::string DesktopSession::programCopy()
{
    const fs::path copy = fs::path(m_home) / "program";
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(QZ_DIST_DIR)) {
        const fs::path target = copy / entry.path().filename();
        // Only these two are real copies. The others are links: a test may remove or replace one,
        // but writing through it would change the original. Call this once per session, as an
        // existing target makes the copy throw.
        if (entry.path().filename() == "quarzel" || entry.path().filename() == "quarzel.qza")
            fs::copy_file(entry.path(), target);
        else
            fs::create_symlink(entry.path(), target);
    }
    return copy.string();
}
