#pragma once
// A benchmark run of the real quarzel binary on a project of its own: the project written, the
// program started on it without Tallyview beside it, Run, Benchmark chosen.

#include "DesktopSession.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QProcess;

// 640x480x32 (or the mode given), double buffering, a 24-bit depth buffer, one pass, the
// reference geometry and the given tests; whether it was written.
bool writeRunProject(const std::string& path, const char* name, const std::vector<unsigned>& tests,
                     bool titleScreens, unsigned width = 640, unsigned height = 480);

struct StartedRun {
    QProcess* quarzel = nullptr;
    std::string window;  // the main window's title with the project
    bool started = false;
};

// Starts the program on the project (a file in the session's home), answers the boxes that tell
// of settings this machine runs otherwise, and chooses Run, Benchmark; when the main window takes
// the focus back as the menu closes, the run ends at once ("Benchmark Aborted!") and is started
// again, as it is when the keys were lost and no run began. `started` false when the main window
// never showed.
StartedRun startProgramRun(DesktopSession& session, const std::string& projectName);

// The information box a run ends with when it lost the display window's focus.
inline constexpr const char* kRunAborted = "Quarzel Information";

// Chooses Run > key ("b" Benchmark, "d" Demo Mode) in the main window until the display window
// holds the focus; when the main window takes it back as the menu closes, the run ends at once
// and is started again.
void chooseRun(const std::string& window, const QString& key);

// Where the display window lies on the screen, as the X server tells, while it holds the focus
// (as it does through a run); none otherwise.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};
std::optional<WindowGeometry> displayWindowGeometry();
