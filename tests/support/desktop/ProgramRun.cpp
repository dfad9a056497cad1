#include "ProgramRun.h"

#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;

bool writeRunProject(const std::string& path, const char* name, const std::vector<unsigned>& tests,
                     bool titleScreens, unsigned width, unsigned height)
{
    File_Project project;
    project.project.name = name;
    Struct_Template& s = project.templateFile.settings;
    s.width = width;
    s.height = height;
    s.colorBits = 32;
    s.frameBuffers = 2;
    s.zBits = 24;
    s.repeatCount = 1;
    s.titleScreensOff = titleScreens ? 0 : 1;
    s.cpuOptimization = 3;  // the reference geometry's
    for (unsigned id : tests)
        s.selectedTests[s.selectedCount++] = id;
    FileArchive file(path, FileArchive::Mode::Store);
    if (!project.save(file))
        return false;
    file.commit();
    return true;
}

StartedRun startProgramRun(DesktopSession& session, const std::string& projectName)
{
    StartedRun run;
    run.window = std::string(DesktopSession::kMainTitle) + " - [" + projectName + "]";
    // Without Tallyview beside it: the run's end hands the project over but starts nothing.
    const std::string folder = session.programCopy();
    fs::remove(folder + "/tallyview");
    run.quarzel = &session.startQuarzel({QString::fromStdString(session.home() + "/" + projectName)}, projectName,
                                        folder + "/quarzel");
    run.started = waitFor(
        [&] {
            if (windowExists(DesktopSession::kMainTitle))
                keysTo(DesktopSession::kMainTitle, {"Return"});
            return windowExists(run.window);
        },
        60.0);
    if (!run.started)
        return run;
    chooseRun(run.window, "b");
    return run;
}

void chooseRun(const std::string& window, const QString& key)
{
    // Started again, too, when a loaded machine lost the keys and nothing began.
    const auto running = [] { return xdotool({"getwindowfocus", "getwindowname"}) == "Quarzel - Display Window"; };
    for (int attempt = 0; attempt < 5; ++attempt) {
        keysTo(window, {"alt+r", key});
        waitFor([&] { return windowExists(kRunAborted) || running(); }, 10.0);
        if (!windowExists(kRunAborted) && !running()) {
            keysTo(window, {"Escape"});  // a menu the lost key left open
            continue;
        }
        if (!waitFor([] { return windowExists(kRunAborted); }, 5.0))
            break;
        dismiss(kRunAborted);
    }
}

std::optional<WindowGeometry> displayWindowGeometry()
{
    // A run holds the focus in the display window (losing it aborts the run), and the X server
    // is asked about the focused window: a name search does not always list the SDL window.
    const std::string text = xdotool({"getwindowfocus", "getwindowname", "getwindowgeometry", "--shell"});
    if (text.rfind("Quarzel - Display Window\n", 0) != 0)
        return std::nullopt;
    WindowGeometry g;
    bool found[4] = {};
    for (const auto& [key, field, index] : {std::tuple{"X=", &g.x, 0}, std::tuple{"Y=", &g.y, 1},
                                            std::tuple{"WIDTH=", &g.width, 2}, std::tuple{"HEIGHT=", &g.height, 3}}) {
        const size_t at = text.find(std::string("\n") + key);
        if (at != std::string::npos) {
            *field = std::atoi(text.c_str() + at + 1 + std::strlen(key));
            found[index] = true;
        }
    }
    if (!(found[0] && found[1] && found[2] && found[3]))
        return std::nullopt;
    return g;
}
