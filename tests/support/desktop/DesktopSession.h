#pragma once
// Driving the real quarzel binary as a user would: xdotool for windows and keys, and a session of
// processes with a private home (settings, data, cache and runtime folder) and a private X server,
// so that nothing of the user's or of another test's is read or written, and no window of another
// test takes the keyboard focus (the programs abort their runs when they lose it).

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// xdotool with these arguments; what it printed, trimmed.
std::string xdotool(const QStringList& arguments);
// Whether a visible window has exactly this name.
bool windowExists(const std::string& exactName);
// Polls every 100 ms until done or the time is up; whether done came true.
bool waitFor(const std::function<bool()>& done, double seconds = 15.0);
// Focuses the window and types the keys into it, one after another.
void keysTo(const std::string& exactName, const QStringList& keys);
// Answers a message box with Return until it has gone.
bool dismiss(const std::string& exactName);
// File, Save As in the window, the path typed into the dialog; whether the file appeared (at
// `saved` when the typed text is a name the dialog's folder completes).
bool saveAs(const std::string& exactName, const std::string& path, const std::string& saved = {});

class DesktopSession {
public:
    static constexpr const char* kMainTitle = "Quarzel 99 Vela";
    static constexpr const char* kOpeningTitle = "Welcome to Quarzel 99 Vela";

    // A private home under /tmp and a private X server, which this process and the programs it
    // starts draw on; without Xvfb the session is not usable (hasDisplay).
    DesktopSession();
    // Kills what still runs, ends the X server, gives back the display and removes the home.
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    static bool hasDisplay();
    const std::string& home() const { return m_home; }
    // The private temporary folder of the programs started here.
    std::string tempFolder() const { return m_home + "/XDG_RUNTIME_DIR/quarzel/"; }

    QProcess& start(const std::string& program, const QStringList& arguments = {});
    // Starts quarzel and ends its splash with a key, until its opening screen, the main window
    // of `document` or an error shows, or it ends.
    QProcess& startQuarzel(const QStringList& arguments = {}, const std::string& document = "Untitled",
                           const std::string& program = QZ_DIST_DIR "/quarzel");
    // The exit status; -1 when it did not end in time, -2 when it crashed.
    static int exitStatus(QProcess& process, int seconds = 15);
    // A copy of the program folder whose files a test may change.
    std::string programCopy();

private:
    std::string m_home;
    QProcess m_server;
    QByteArray m_previousDisplay;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
