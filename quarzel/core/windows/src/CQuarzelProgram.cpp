/*
 * Drives the program from start to exit: it checks the environment, brings up the drivers, display
 * window and hardware record, shows the splash, and then creates the document template and main
 * frame. InitInstance() runs these steps in dependency order and stops at the first failure, while
 * ExitInstance() takes the objects down again. Between the two, commands bound to the frame act on
 * the one active document through the template, and documentChanged() brings menus and titles into
 * line with it. Most commands are tied to runState being Idle. Several objects are registered
 * elsewhere as plain pointers or callbacks, so they must be unregistered before they are
 * destroyed.
 */
#include "quarzel_windows/CQuarzelProgram.h"

#include "quarzel_windows/CMainFrame.h"
#include "quarzel_windows/CSplashWnd.h"
#include "quarzel_windows/DisplayWindow.h"

#include "afx/MessageBox.h"
#include "afx_widgets/CDocTemplate.h"
#include "afx_widgets/CFormView.h"
#include "afx_widgets/FileDialog.h"
#include "os/FileTypes.h"
#include "os/ShellOpen.h"
#include "os/SingleInstance.h"
#include "os/UserFolders.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/AppException.h"
#include "quarzel/BaseElement.h"
#include "quarzel_hardware/MachineHardware.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunHost.h"
#include "qe_core/P_Device.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"
#include "yr_core/R_Timer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kErrorCaption = 61473;
constexpr unsigned kNeedsDirectX = 61532;
constexpr unsigned kQeDriversMissing = 61569;
constexpr unsigned kNoAccelerator = 61570;
constexpr unsigned kNoTexturing = 61653;
constexpr unsigned kNeedsMemory = 61618;
constexpr unsigned kYrDriversMissing = 61659;
constexpr unsigned kTitle = 128;
constexpr unsigned kDocTemplate = 130;
constexpr unsigned kTemplateFilter = 61502;
constexpr unsigned kImportTemplateTitle = 61503;
constexpr unsigned kExportTemplateTitle = 61504;
constexpr unsigned kRecentFileCount = 4;
constexpr double kRequiredMegabytes = 32.0;

// Opening-screen results.
constexpr int kOpenNew = 1061;
constexpr int kOpenLast = 1062;
constexpr int kOpenExisting = 1063;
constexpr int kBatchWizard = 1065;

// Commands of the frame that start-up handles.
constexpr UINT kCommandTallyview = 32789;
constexpr UINT kCommandImportTemplate = 32771;
constexpr UINT kCommandExportTemplate = 32783;
constexpr UINT kCommandSystemInfo = 32790;
constexpr UINT kCommandBatchRun = 32806;

// The desktop as the window system shows it; without a screen, the display layer's mode.
Desktop screenDesktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return MachineHardware::displayLayerDesktop();
    return {static_cast<unsigned>(screen->geometry().width()), static_cast<unsigned>(screen->geometry().height()),
            static_cast<unsigned>(screen->depth())};
}

// The folder of a set of plug-ins: the one beside the program, else the environment's.
std::string pluginFolder(const char* folder, const char* variable)
{
    // The error-code overloads keep an unreadable path from throwing; it simply counts as no
    // folder. An empty result means that neither place has one.
    std::error_code error;
    if (fs::is_directory(folder, error))
        return folder;
    const char* fromEnvironment = std::getenv(variable);
    return fromEnvironment && fs::is_directory(fromEnvironment, error) ? fromEnvironment : std::string();
}

// Every file is looked up inside the folder itself, so the program's own folder stays current.
bool pluginsPresent(const std::string& folder, std::initializer_list<const char*> files)
{
    // pluginFolder() returns an empty string for no folder, and joining a file to that would
    // search the current directory.
    if (folder.empty())
        return false;
    std::error_code error;
    for (const char* file : files)
        if (!fs::is_regular_file(fs::path(folder) / file, error))
            return false;
    return true;
}

// The screenshots ("shot*.bmp") of the temporary folder.
std::set<std::string> screenshotFiles()
{
    std::set<std::string> files;
    std::string folder;
    try {
        folder = File->getTempFolder();
    } catch (R_Exception*) {
        return files;
    }
    std::error_code error;
    // A folder that cannot be opened, or an error part way, ends the loop with the names found so
    // far. rfind with position 0 tests only the start of the name, so "shot01.bmp" matches and
    // "myshot.bmp" does not.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind("shot", 0) == 0 && it->path().extension() == ".bmp")
            files.insert(it->path().string());
    return files;
}

void showError(const char* text)
{
    AfxShowMessageBox(nullptr, text, CQuarzelApp::loadString(kErrorCaption), MB_OK | MB_ICONERROR);
}

}  // namespace

// What a run asks of the windows: the display window, the cursor, the screenshot and the
// score dialog.
class ProgramRunHost final : public RunHost {
public:
    // status: shows a line in the main window's status bar.
    ProgramRunHost(DisplayWindow* display, std::function<void(CQuarzelDoc&)> overallScore,
                   std::function<void(CQuarzelDoc&, bool)> batchRunDone, std::function<void(const QString&)> status)
        : m_display(display), m_overallScore(std::move(overallScore)), m_batchRunDone(std::move(batchRunDone)),
          m_status(std::move(status))
    {
    }

    void focusDisplayWindow() override
    {
        if (m_display)
            m_display->window().raiseWithFocus();
    }
    void hideDisplayWindow() override
    {
        if (m_display)
            m_display->hide();
    }
    void drainDisplayMessages() override
    {
        if (m_display)
            m_display->drainMessages();
    }
    void setCursorVisible(bool visible) override
    {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore. Ignoring
        // repeated requests keeps at most one entry there; hiding twice would otherwise leave the
        // cursor blank after one show.
        if (visible == m_cursorVisible)
            return;
        m_cursorVisible = visible;
        // SDL's cursor can be switched only while its video part is running; the Qt cursor is
        // changed in either case.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        if (visible)
            QGuiApplication::restoreOverrideCursor();
        else
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    }
    void saveScreenshot(BaseElement&) override
    {
        // The picture takes the first free name of the temporary folder, a private one: the user
        // is told which file it became.
        const std::set<std::string> before = screenshotFiles();
        BaseElement::saveScreenshot();
        // A file is new when it is missing from the list taken before the call, so the name need
        // not be returned by saveScreenshot().
        for (const std::string& file : screenshotFiles())
            if (!before.count(file) && m_status)
                m_status(QString("Screenshot saved to %1").arg(QString::fromStdString(file)));
    }
    void showOverallScore(CQuarzelDoc& document) override
    {
        if (m_overallScore)
            m_overallScore(document);
    }
    void showBatchRunDone(CQuarzelDoc& document, bool completed) override
    {
        if (m_batchRunDone)
            m_batchRunDone(document, completed);
    }

private:
    // Not owned. ExitInstance() destroys this host before the display window it points to.
    DisplayWindow* m_display;
    std::function<void(CQuarzelDoc&)> m_overallScore;
    std::function<void(CQuarzelDoc&, bool)> m_batchRunDone;
    std::function<void(const QString&)> m_status;
    bool m_cursorVisible = true;
};

std::string CQuarzelProgram::instanceName()
{
    // The title with the numbers that made the running instance's name unique on its first
    // platform; other programs look for the title and the colon.
    char name[256];
    // The numbers are printed in hexadecimal, so the name is the title followed by
    // ":400000:b:10011:6". The result must stay the same between runs, because a second instance
    // finds the first by it.
    std::snprintf(name, sizeof name, "%s:%x:%x:%x:%x", loadString(57344), 0x400000u, 11u, 0x10011u, 6u);
    return name;
}

CQuarzelProgram::CQuarzelProgram(ProgramUi ui) : m_ui(std::move(ui)) {}

CQuarzelProgram::~CQuarzelProgram()
{
    // The body runs before the members are destroyed, so the registered pointers are cleared while
    // their objects still exist.
    setRunHost(nullptr);
    setHardwareServices(nullptr);
}

// Shows the message and posts exit code 1, then returns FALSE so that a caller can report and
// leave in one statement.
BOOL CQuarzelProgram::failStartup(unsigned messageId)
{
    showError(loadString(messageId));
    PostQuitMessage(1);
    return FALSE;
}

// Claims the program's name and keeps the claim in m_instance until ExitInstance(). When another
// instance holds it, the result is false and InitInstance() ends without a message.
bool CQuarzelProgram::checkSingleInstance()
{
    m_instance = std::make_unique<SingleInstance>(instanceName());
    if (!m_instance->claim()) {
        m_instance.reset();
        return false;
    }
    // The handler is set before the main frame exists, so a raise request that arrives during
    // start-up is ignored. A minimized frame is restored first, because raising alone would leave
    // it minimized.
    m_instance->setRaiseHandler([this] {
        if (!m_mainFrame)
            return;
        if (m_mainFrame->isMinimized())
            m_mainFrame->showNormal();
        m_mainFrame->raise();
        m_mainFrame->activateWindow();
    });
    return true;
}

// Requires the archive to be present and its checksum to equal archiveCrc. Both failures are
// raised as exceptions so that the single catch reports them; the caller posts the quit message.
bool CQuarzelProgram::checkDataArchive()
{
    try {
        if (File->where("quarzel.qza") == R_File::Nowhere)
            AppException_CouldNotFindFile::raise("quarzel.qza");
        if (fileCrc32("quarzel.qza") != archiveCrc)
            AppException_FileNotInOriginalForm::raise("quarzel.qza");
    } catch (R_Exception* e) {
        reportException(e);
        return false;
    }
    return true;
}

// Checks the plug-in files, then creates the device, the hardware services and the CPU drivers
// from the same folders. Files on disk are not enough: the device must also offer a driver, and an
// accelerator must be found. On failure the quit message has already been posted.
bool CQuarzelProgram::checkPlugins()
{
    const int archiveHandling = File->getArchiveHandling();
    File->setArchiveHandling(0);
    const std::string qeFolder = pluginFolder("qedriver", "QEDRIVERPATH");
    const std::string yrFolder = pluginFolder("yrdriver", "YRDRIVERPATH");
    const bool qe = pluginsPresent(qeFolder, {"qe_drv_d3d.so", "qe_drv_null.so", "qe_cpu_scalar.so"});
    const bool yr = pluginsPresent(yrFolder, {"yr_math_scalar.so"});
    // Put back before the first return, so a failed check does not leave the changed setting
    // behind.
    File->setArchiveHandling(archiveHandling);
    if (!qe)
        return failStartup(kQeDriversMissing);
    if (!yr)
        return failStartup(kYrDriversMissing);
    // The engine loads the plug-ins of the folder that was checked.
    try {
        device = new P_Device(qeFolder);
    } catch (R_Exception* e) {
        reportException(e);
        PostQuitMessage(1);
        return false;
    }
    // Takes the device by reference, so the device has to be created first. screenDesktop is
    // handed over as a function, which lets the desktop be read when it is needed.
    m_hardware = std::make_unique<MachineHardware>(*this, *device, sysinfo::SystemSources(), &screenDesktop);
    setHardwareServices(m_hardware.get());
    R_CPUDriverLoader::loadFolder(yrFolder);
    // Plug-in files can exist without yielding a usable driver, which gets the same message as
    // missing files.
    if (!device->getFirstDriver())
        return failStartup(kQeDriversMissing);
    if (!hasAccelerator())
        return failStartup(kNoAccelerator);
    return true;
}

// Holds start-up until the timer's age reaches startupPauseSeconds, without handling any events; a
// value of 0 ends the loop at its first test.
void CQuarzelProgram::startupPause()
{
    R_Timer timer;
    timer.reset();
    while (timer.getAge() < startupPauseSeconds) {
    }
}

// Runs the splash in its own loop, since the program's message loop has not started. Each pass
// draws the picture for the elapsed time and then pumps events, which is how a key or click can
// set the stop request. The window is local, so its destructor releases the keyboard and mouse
// before start-up continues.
void CQuarzelProgram::showSplash()
{
    CSplashWnd splash;
    splash.prepareAndShow();
    R_Timer timer;
    timer.reset();
    while (timer.getAge() < splashSeconds && !splash.stopRequested()) {
        splash.drawFrame(timer.getAge());
        splash.pumpMessages();
    }
}

// Registers .qzt in two places: the profile's "Classes" section, where the extension leads to
// "Quarzel.Template" and that to its description and icon, and the user's MIME types.
void CQuarzelProgram::registerTemplateFileType()
{
    const std::string program = fs::path(getExeFolder()) / "quarzel";
    WriteProfileString("Classes", ".qzt", "Quarzel.Template");
    WriteProfileString("Classes", "Quarzel.Template", "Quarzel Template File");
    WriteProfileString("Classes", "Quarzel.Template\\DefaultIcon", (program + ",2").c_str());
    WriteProfileString("Classes", "Quarzel.Template\\Shell", "");
    registerUserMimeType("application/x-quarzel-template", "Quarzel Template File", ".qzt");
}

// Each stage relies on those before it: the hardware record needs the device from checkPlugins(),
// the frame needs the template, and opening a project needs both. FALSE ends the start-up, and
// ExitInstance() can clean up whatever had been created by then.
BOOL CQuarzelProgram::InitInstance()
{
    if (!checkSingleInstance())
        return FALSE;
    Sys->setAssertionCreatesException(true);
    SetRegistryKey("Korvanta Corporation");
    Sys->ceaseVerbose(1);
    if (!isDirectX61Installed())
        return failStartup(kNeedsDirectX);
    std::fill(std::begin(keyStates), std::end(keyStates), 0);
    if (!checkDataArchive()) {
        PostQuitMessage(1);
        return FALSE;
    }

    if (!checkPlugins())
        return FALSE;

    m_display = std::make_unique<DisplayWindow>(*this);
    displayWindow = &m_display->window();
    setKeyStateSource(&DisplayWindow::isKeyDown);
    // The callback uses m_display without a test, so ExitInstance() removes it before destroying
    // the display window.
    setEventPump([this] { return m_display->pumpMessages(); });
    m_runHost = std::make_unique<ProgramRunHost>(m_display.get(), m_ui.overallScore, m_ui.batchRunDone,
                                                 [this](const QString& text) {
                                                     // The run host is created before the main frame and
                                                     // outlives it during exit, so messages in those
                                                     // periods are dropped.
                                                     if (m_mainFrame)
                                                         m_mainFrame->statusBar()->showMessage(text);
                                                 });
    setRunHost(m_runHost.get());

    systemInfo = new Struct_SystemInfo();
    gather(*systemInfo, *m_hardware);
    // The display window's events of the gathering belong to no run.
    m_display->pumpMessages();
    takeAcceleratorNames();
    // One accelerator with texture stages is enough; start-up fails only when both records show 0.
    if (systemInfo->onBoardAccelerator.textureStages == 0 && systemInfo->externalAcceleratorInfo.textureStages == 0)
        return failStartup(kNoTexturing);
    // Rounding up accepts machines that report slightly less than their nominal memory: 31.4
    // becomes 32 and passes, while 31.0 stays below 32 and fails.
    if (std::ceil(shownAmount(systemInfo->totalMemory)) < kRequiredMegabytes) {
        AfxMessageBox(loadString(kNeedsMemory), MB_ICONERROR);
        PostQuitMessage(1);
        return FALSE;
    }

    startupPause();
    try {
        showSplash();
    } catch (R_Exception* e) {
        reportException(e);
        PostQuitMessage(1);
        return FALSE;
    }

    CDocTemplate::Classes classes;
    classes.newDocument = [] { return std::make_unique<CQuarzelDoc>(); };
    classes.newView = m_ui.newView;
    classes.newFrame = m_ui.newChildFrame;
    m_template = std::make_unique<CDocTemplate>(*this, loadString(kDocTemplate), classes, kRecentFileCount);
    m_template->recentFiles().read();
    // The callback is set before the frame exists, which is why documentChanged() tests
    // m_mainFrame.
    m_template->setDocumentChanged([this] { documentChanged(); });
    // "Save Image Quality test pictures under Quality folder": kept for the rest of the run.
    m_template->setSaveOption(loadString(61596), &CQuarzelDoc::savePictures);
    m_template->setSaveFolder(userDocumentsFolder());

    if (!createMainFrame())
        return FALSE;
    registerTemplateFileType();

    const bool openFromCommandLine = !m_commandLineFile.empty();
    m_mainFrame->showWithPlacement();

    // 0 matches none of the choices below, so without an opening screen or a command-line file the
    // program starts with no project.
    int choice = 0;
    if (!openFromCommandLine && m_ui.openingScreen) {
        try {
            choice = m_ui.openingScreen();
        } catch (R_Exception* e) {
            reportException(e);
            PostQuitMessage(1);
            return FALSE;
        }
    }
    if (openFromCommandLine) {
        // A project named on the command line that cannot be opened ends the program.
        if (!OpenDocumentFile(m_commandLineFile.c_str())) {
            PostQuitMessage(1);
            return FALSE;
        }
    } else if (choice == kOpenLast) {
        const auto& recent = m_template->recentFiles().entries();
        // With an empty recent list the choice has no effect and the frame stays without a
        // project.
        if (!recent.empty())
            OpenDocumentFile(recent.front().c_str());
    } else if (choice == kOpenNew || choice == kBatchWizard) {
        OnFileNew();
        // The new project's Batch Run command, once the program's message loop runs.
        if (choice == kBatchWizard)
            QMetaObject::invokeMethod(
                m_mainFrame.get(), [frame = m_mainFrame.get()] { frame->runCommand(kCommandBatchRun); }, Qt::QueuedConnection);
    } else if (choice == kOpenExisting) {
        OnFileOpen();
    }
    return TRUE;
}

PhysicalMemory CQuarzelProgram::physicalMemory() const
{
    // Without hardware services, before checkPlugins() has created them or after ExitInstance(),
    // the result is a default-constructed value.
    return m_hardware ? m_hardware->physicalMemory() : PhysicalMemory();
}

// Creates the frame and connects it to the template, the message boxes, file drops and closing.
// m_template must already exist. The frame is not shown here; InitInstance() does that afterwards.
bool CQuarzelProgram::createMainFrame()
{
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!m_mainFrame->create(screen ? screen->geometry() : QRect(0, 0, 640, 480)))
        return false;
    m_template->setMainFrame(m_mainFrame.get());
    setMessageBoxOwner(static_cast<QWidget*>(m_mainFrame.get()));
    m_mainFrame->setWindowTitle(loadString(kTitle));
    SetAppName(loadString(kTitle));
    m_mainFrame->setFileDropHandler([this](const std::string& path) { OpenDocumentFile(path.c_str()); });
    // Returning false keeps the window open: during a run, or when SaveModified() does not allow
    // the project to be given up. The placement is saved only once closing is certain and while
    // the window still has its geometry.
    m_mainFrame->setCloseHandler([this] {
        if (runState != Idle)
            return false;
        if (CQuarzelDoc* document = activeDocument(); document && !m_template->SaveModified(*document))
            return false;
        m_mainFrame->savePlacement();
        PostQuitMessage(0);
        return true;
    });
    bindCommands();
    // No project is open yet, so this gives the frame its first set of menus and its plain title.
    documentChanged();
    return true;
}

// Pairs a command's action with a condition that tells whether it is available. The conditions
// read runState and activeDocument() when called, so they follow later changes. The lambdas
// capture this, and those for the bars also the frame, so the program object must outlive the
// frame's use of them.
void CQuarzelProgram::bindCommands()
{
    CMainFrame& frame = *m_mainFrame;
    const auto idle = [this] { return runState == Idle; };
    const auto withDocument = [this] { return runState == Idle && activeDocument() != nullptr; };
    frame.onCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    frame.onUpdate(ID_FILE_NEW, idle);
    frame.onCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    frame.onUpdate(ID_FILE_OPEN, idle);
    frame.onCommand(ID_FILE_CLOSE, [this] {
        if (CQuarzelDoc* document = activeDocument(); document && m_template->SaveModified(*document))
            m_template->closeDocument();
    });
    frame.onUpdate(ID_FILE_CLOSE, withDocument);
    // DoSave() takes the document by reference, so these commands need an open project;
    // withDocument is their condition. The last argument separates Save from Save As.
    frame.onCommand(ID_FILE_SAVE, [this] { m_template->DoSave(*activeDocument(), false); });
    frame.onUpdate(ID_FILE_SAVE, withDocument);
    frame.onCommand(ID_FILE_SAVE_AS, [this] { m_template->DoSave(*activeDocument(), true); });
    frame.onUpdate(ID_FILE_SAVE_AS, withDocument);
    frame.onCommand(kCommandImportTemplate, [this] {
        FilePromptRequest request{true, loadString(kImportTemplateTitle), loadString(kTemplateFilter), ".qzt", "", "", nullptr};
        const std::string path = AfxPromptFileName(m_mainFrame.get(), request);
        // An empty path means that no file was chosen. Only a successful import marks the project
        // as modified, so a failed one causes no save question by itself.
        if (!path.empty() && activeDocument()->importTemplate(path.c_str()))
            activeDocument()->SetModifiedFlag();
    });
    frame.onUpdate(kCommandImportTemplate, withDocument);
    frame.onCommand(kCommandExportTemplate, [this] {
        FilePromptRequest request{false, loadString(kExportTemplateTitle), loadString(kTemplateFilter), ".qzt", "", "", nullptr};
        const std::string path = AfxPromptFileName(m_mainFrame.get(), request);
        if (!path.empty())
            activeDocument()->exportTemplate(path.c_str());
    });
    frame.onUpdate(kCommandExportTemplate, withDocument);
    for (unsigned i = 0; i < kRecentFileCount; ++i) {
        frame.onCommand(ID_FILE_MRU_FILE1 + i, [this, i] {
            auto& recent = m_template->recentFiles();
            // The commands for all four places exist even when the list is shorter, so a place
            // beyond its end does nothing.
            if (i >= recent.entries().size())
                return;
            // A copy, so the path stays valid if opening the project changes the list.
            const std::string path = recent.entries()[i];
            // An entry is dropped only when opening failed and the file is gone. A file that
            // exists but cannot be opened stays in the list for another try.
            if (!OpenDocumentFile(path.c_str()) && !fs::exists(path)) {
                recent.remove(i);
                recent.write();
                m_mainFrame->setRecentFiles(recent.entries());
            }
        });
        frame.onUpdate(ID_FILE_MRU_FILE1 + i, idle);
    }
    frame.onCommand(ID_APP_EXIT, [this] { m_mainFrame->close(); });
    frame.onCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    frame.onCommand(ID_HELP_FINDER, [this] { WinHelp(); });
    frame.onCommand(kCommandTallyview, [this] { startTallyview(nullptr); });
    // Also needs the tallyview program beside this one; the error-code overload makes an
    // unreadable path count as absent.
    frame.onUpdate(kCommandTallyview, [this] {
        std::error_code error;
        return runState == Idle && fs::exists(fs::path(getExeFolder()) / "tallyview", error);
    });
    frame.onCommand(kCommandSystemInfo, [this] {
        if (m_ui.systemInfo)
            m_ui.systemInfo();
    });
    frame.onUpdate(kCommandSystemInfo, idle);
    QAction* toolbar = frame.commandAction(ID_VIEW_TOOLBAR);
    toolbar->setCheckable(true);
    toolbar->setChecked(frame.toolBar()->isVisible());
    frame.onCommand(ID_VIEW_TOOLBAR, [&frame, toolbar] { frame.toolBar()->setVisible(toolbar->isChecked()); });
    QAction* status = frame.commandAction(ID_VIEW_STATUS_BAR);
    status->setCheckable(true);
    status->setChecked(frame.statusBar()->isVisible());
    frame.onCommand(ID_VIEW_STATUS_BAR, [&frame, status] { frame.statusBar()->setVisible(status->isChecked()); });
}

// Brings everything that depends on the open project up to date: the active document, menus,
// recent files and title. It can be called repeatedly, with or without a project. The active
// document is set before the frame test so that it is correct even while no frame exists.
void CQuarzelProgram::documentChanged()
{
    CQuarzelDoc* document = static_cast<CQuarzelDoc*>(m_template->document());
    setActiveDocument(document);
    if (!m_mainFrame)
        return;
    // Both tables are built once and reused. A row with id 0 and true heads a menu, and the rows
    // up to the next such row belong to it.
    static const std::vector<MenuEntry> withoutProject = {
        {0, "&File", true},  {ID_FILE_NEW, "&New"}, {ID_FILE_OPEN, "&Open..."}, {0, ""},
        {ID_FILE_MRU_FILE1, ""}, {ID_APP_EXIT, "E&xit"},
        {0, "&Run", true},   {kCommandTallyview, "&Tallyview"}, {kCommandSystemInfo, "&System Info..."},
        {0, "&View", true},  {ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"},
        {0, "&Help", true},  {ID_HELP_FINDER, "&Help Topics"}, {0, ""}, {ID_APP_ABOUT, "&About Quarzel..."},
    };
    static const std::vector<MenuEntry> withProject = {
        {0, "&File", true},  {ID_FILE_NEW, "&New"}, {ID_FILE_OPEN, "&Open..."}, {ID_FILE_CLOSE, "&Close"},
        {ID_FILE_SAVE, "&Save"}, {ID_FILE_SAVE_AS, "Save &As..."}, {0, ""},
        {kCommandImportTemplate, "&Import Template..."}, {kCommandExportTemplate, "Export Template..."}, {0, ""},
        {ID_FILE_MRU_FILE1, ""}, {ID_APP_EXIT, "E&xit"},
        {0, "&Edit", true},  {32785, "&Project Description"}, {32780, "&Selected Tests"}, {32784, "&Options"},
        {32779, "&Display Settings"},
        {0, "&Run", true},   {32792, "&Benchmark"}, {32806, "B&atch..."}, {32787, "&Demo Mode"}, {0, ""},
        {kCommandTallyview, "&Tallyview"}, {kCommandSystemInfo, "&System Info..."},
        {0, "&View", true},  {ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"},
        {0, "&Help", true},  {ID_HELP_FINDER, "&Help Topics"}, {0, ""}, {ID_APP_ABOUT, "&About Quarzel..."},
    };
    m_mainFrame->setMenus(document ? withProject : withoutProject);
    m_template->refreshTitle();
    m_mainFrame->setRecentFiles(m_template->recentFiles().entries());
    // With a project the title becomes, for example, "Title - [Test]"; without one the part from
    // the dash on is left out.
    const std::string title = std::string(loadString(kTitle)) + (document ? " - [" + document->GetTitle() + "]" : "");
    m_mainFrame->setWindowTitle(QString::fromStdString(title));
}

// Replaces the open project by the one at path. A non-null result does not prove that path was
// opened: the current document is also returned when it already is that file or when
// SaveModified() refuses to give it up.
CQuarzelDoc* CQuarzelProgram::OpenDocumentFile(const char* path)
{
    std::error_code error;
    // Both paths are made absolute and normalized before they are compared, so "a/../p.qzp" and
    // "p.qzp" count as the same file. The weak form also accepts a path that does not exist,
    // leaving the failure to openFile().
    const fs::path wanted = fs::weakly_canonical(fs::absolute(path, error), error);
    if (CQuarzelDoc* open = activeDocument()) {
        if (!open->GetPathName().empty() && fs::weakly_canonical(open->GetPathName(), error) == wanted)
            return open;
        if (!m_template->SaveModified(*open))
            return open;
    }
    CQuarzelDoc* opened = static_cast<CQuarzelDoc*>(m_template->openFile(wanted.c_str()));
    documentChanged();
    return opened;
}

void CQuarzelProgram::OnFileNew()
{
    if (CQuarzelDoc* open = activeDocument()) {
        if (!m_template->SaveModified(*open))
            return;
        // The existing document object is reused and reset, so its views stay and only need an
        // update. openNew() is used just when there is no document.
        open->OnNewDocument();
        open->UpdateAllViews();
        documentChanged();
        return;
    }
    m_template->openNew();
}

void CQuarzelProgram::OnFileOpen()
{
    const std::string path = m_template->promptOpenName();
    // An empty name means that no file was chosen, and the current project stays open.
    if (!path.empty())
        OpenDocumentFile(path.c_str());
}

void CQuarzelProgram::OnAppAbout()
{
    if (m_ui.aboutBox)
        m_ui.aboutBox();
}

void CQuarzelProgram::WinHelp()
{
    if (runState != Idle)
        return;
    const std::string folder = getExeFolder();
    shellOpenFile(folder + "/help/quarzel.htm", folder + "/help", {".htm"});
}

// Removes the files a session may have left in the temporary folder. The error-code form of remove
// makes missing files harmless. Names are appended directly, so the folder's text has to end with
// a separator.
void CQuarzelProgram::deleteTemporaryFiles()
{
    std::string folder;
    try {
        folder = File->getTempFolder();
    } catch (R_Exception*) {
        return;
    }
    std::error_code error;
    for (const char* name : {"LastI.qzp", "LastE.qzp", "brlist.txt"})
        fs::remove(folder + name, error);
    for (unsigned n = 1; n <= 10; ++n)
        for (const char* kind : {"I_LastI", "T_LastI", "I_LastE", "T_LastE"}) {
            char name[64];
            // Two digits are always written: n = 3 with "I_LastI" gives "Quality/IQ03I_LastI.bmp".
            // The loops cover 10 times 4 names.
            std::snprintf(name, sizeof name, "Quality/IQ%02u%s.bmp", n, kind);
            fs::remove(folder + name, error);
        }
    fs::remove(folder + "Quality", error);  // only when empty
}

// Also serves a start-up that stopped early, since resetting or deleting a null pointer does
// nothing. Registered pointers and callbacks are set to null before the objects behind them go, so
// nothing can call into a destroyed one.
int CQuarzelProgram::ExitInstance()
{
    // The windows and the project go before the engine whose drivers they refer to.
    if (m_template) {
        // The active document is cleared right after closing, before later steps could use the old
        // pointer.
        m_template->closeDocument();
        setActiveDocument(nullptr);
    }
    setMessageBoxOwner(nullptr);
    m_mainFrame.reset();
    m_template.reset();
    setRunHost(nullptr);
    m_runHost.reset();
    delete device;
    device = nullptr;
    setHardwareServices(nullptr);
    m_hardware.reset();
    setEventPump(nullptr);
    setKeyStateSource(nullptr);
    displayWindow = nullptr;
    m_display.reset();
    delete systemInfo;
    systemInfo = nullptr;
    R_CPUDriverLoader::unloadAll();
    deleteTemporaryFiles();
    // Released after the temporary files are deleted, so a new instance cannot claim the name
    // while they are still being removed.
    m_instance.reset();
    return CQuarzelApp::ExitInstance();
}
