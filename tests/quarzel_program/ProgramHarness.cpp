/*
 * Runs the whole program inside a test process, with a temporary home folder and the harness's own
 * message boxes and file prompt. setUpProcess comes once, before any harness, because the
 * environment must be set before QApplication starts. A harness then builds the program, start
 * initialises it, and pass does by hand one round of what a message loop would do.
 */
#include "ProgramHarness.h"

#include "quarzel/UnbuiltTest.h"
#include "quarzel_windows/CMainFrame.h"
#include "quarzel_windows/DisplayWindow.h"
#include "quarzel_ui/ProgramWindows.h"
#include "quarzel_data_crc.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <SDL_hints.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string g_home;

// Presses a button of the opening screen as soon as the screen is up.
void pressOpeningButton(int id)
{
    // Looks every 50 ms and arms itself again until the button is found. The timer fires only
    // while Qt events are processed.
    QTimer::singleShot(50, [id] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "OpeningScreen" && window->isVisible()) {
                if (auto* button = window->findChild<QPushButton*>(QString("button%1").arg(id))) {
                    button->click();
                    return;
                }
            }
        pressOpeningButton(id);
    });
}

}  // namespace

int RecordingBoxes::show(const void*, const char* text, const char* caption, UINT style)
{
    shown.push_back({caption, text});
    // The low four bits name the button set; icon flags lie above them and would spoil the
    // comparison.
    const UINT buttons = style & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? questionAnswer : IDOK;
}

void ProgramHarness::setUpProcess()
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/quarzel-program-test-XXXXXX";
    g_home = mkdtemp(pattern);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string folder = g_home + "/" + variable;
        std::filesystem::create_directories(folder);
        // A runtime folder has to be open to its owner alone.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv(variable, folder.c_str(), 1);
    }
    setenv("HOME", g_home.c_str(), 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // QApplication keeps references to these for its whole life, so they must outlive this
    // function.
    static int argc = 1;
    static char name[] = "quarzel_program_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    installUnbuiltTestFactories();
}

const std::string& ProgramHarness::homeFolder()
{
    return g_home;
}

ProgramHarness::ProgramHarness(int openingChoice)
{
    m_boxesBefore = setMessageBoxService(&boxes);
    m_promptBefore = setFilePromptService(&filePrompt);
    m_program = std::make_unique<CQuarzelProgram>(programWindows(m_raw));
    m_raw = m_program.get();
    m_program->archiveCrc = QZ_ARCHIVE_CRC;
    m_program->musicCrc = QZ_MUSIC_CRC;
    m_program->setExeFolder(QZ_DIST_DIR);
    m_program->startupPauseSeconds = 0.0f;
    m_program->splashSeconds = 0.3f;
    std::filesystem::current_path(QZ_DIST_DIR);
    // Only arms the timer, so it can come before start. 0 leaves the opening screen alone.
    if (openingChoice)
        pressOpeningButton(openingChoice);
}

ProgramHarness::~ProgramHarness()
{
    if (m_program && m_program->mainFrame())
        m_program->ExitInstance();
    // The program goes while the harness's services still answer it. They are uninstalled next,
    // before the harness that owns them disappears.
    m_program.reset();
    setMessageBoxService(m_boxesBefore);
    setFilePromptService(m_promptBefore);
}

BOOL ProgramHarness::start()
{
    const BOOL started = m_program->InitInstance();
    // The recorded boxes never reach a screen, so a failed start would otherwise give no reason.
    if (!started)
        for (const ShownBox& box : boxes.shown)
            std::fprintf(stderr, "start-up said [%s] %s\n", box.caption.c_str(), box.text.c_str());
    return started;
}

void ProgramHarness::pass()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (m_program->display())
        m_program->display()->pumpMessages();
    // The count runs on over all passes and does not return to 0 after events.
    m_program->OnIdle(m_idleCount++);
}

// A condition that already holds needs no pass. Time is checked between passes, so one long pass
// can overrun the limit.
bool ProgramHarness::passUntil(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000.0)
            return false;
        pass();
    }
    return true;
}

int ProgramHarness::exit()
{
    m_program->mainFrame()->close();
    const int status = m_program->ExitInstance();
    return status;
}

std::string savePicture(const QImage& image, const std::string& name)
{
    const std::string folder = std::string(QZ_TEST_OUTPUT) + "/pictures";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".png";
    image.save(QString::fromStdString(path), "PNG");
    return path;
}
