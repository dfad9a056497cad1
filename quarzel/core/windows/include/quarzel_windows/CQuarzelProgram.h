#pragma once
// The quarzel program: CQuarzelApp with its windows. Start-up checks the machine and the
// installation, shows the splash, the main window and the opening screen; shut-down frees the
// engine and the windows and removes the run's temporary files. The project window and the
// dialogs come from the user-interface library, handed over as ProgramUi by main().

#include "quarzel/QuarzelApp.h"

#include <functional>
#include <memory>
#include <string>

class CDocTemplate;
class CDocument;
class CFormView;
class CMainFrame;
class DisplayWindow;
class MachineHardware;
class ProgramRunHost;
struct PhysicalMemory;
class QMdiSubWindow;
class SingleInstance;

// What the program needs of the user-interface library.
struct ProgramUi {
    std::function<CFormView*(CDocument&)> newView;
    std::function<QMdiSubWindow*(CFormView*)> newChildFrame;
    // The opening screen's result (1061 new, 1062 open last, 1063 open, 1065 batch, else none).
    std::function<int()> openingScreen;
    std::function<void()> aboutBox;
    std::function<void(CQuarzelDoc&)> overallScore;
    std::function<void()> systemInfo;
    // The report at a batch run's end.
    std::function<void(CQuarzelDoc&, bool completed)> batchRunDone;
};

class CQuarzelProgram : public CQuarzelApp {
public:
    // The running instance's name, as other programs find it ("Quarzel 99 Vela:" begins it).
    static std::string instanceName();

    explicit CQuarzelProgram(ProgramUi ui);
    ~CQuarzelProgram() override;

    // The project named on the command line (absolute), opened instead of the opening screen.
    void setCommandLineFile(std::string path) { m_commandLineFile = std::move(path); }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The help page, while no run is active.
    void WinHelp() override;

    // One project at a time: the open one when the path names its file, else the new one
    // (replacing the open one, which may ask to be saved); none when nothing was opened.
    CQuarzelDoc* OpenDocumentFile(const char* path);
    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    // The machine's memory in full, as start-up read it (see MachineHardware).
    PhysicalMemory physicalMemory() const;
    CDocTemplate* docTemplate() const { return m_template.get(); }
    DisplayWindow* display() const { return m_display.get(); }

    // The start-up waits: the pause after the checks and the longest splash; tests shorten them.
    float startupPauseSeconds = 0.5f;
    float splashSeconds = 5.0f;

private:
    bool checkSingleInstance();
    bool checkDataArchive();
    bool checkPlugins();
    void startupPause();
    void showSplash();
    void registerTemplateFileType();
    bool createMainFrame();
    void bindCommands();
    void documentChanged();
    void deleteTemporaryFiles();
    // A start-up failure: the message in an error box, exit status 1.
    BOOL failStartup(unsigned messageId);

    ProgramUi m_ui;
    std::string m_commandLineFile;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<MachineHardware> m_hardware;
    std::unique_ptr<DisplayWindow> m_display;
    std::unique_ptr<ProgramRunHost> m_runHost;
    std::unique_ptr<CDocTemplate> m_template;
    std::unique_ptr<CMainFrame> m_mainFrame;
};
