// The program in this process on the real display: a project made, saved and read back, the
// main window's picture, and runs in the real display window (a test that is not built, Esc,
// focus moved to the main window, F12).

#include "ProgramHarness.h"
#include "TestElements.h"

#include "qt/WhenShown.h"

#include "os/ProfileStore.h"
#include "afx_widgets/CDocTemplate.h"
#include "projectfile/File_Project.h"
#include "yr_core/FileArchive.h"
#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/TestCatalogue.h"
#include "quarzel_ui/CQuarzelView.h"
#include "quarzel_ui/OverallScore.h"
#include "quarzel_ui/ProjectDialogs.h"
#include "quarzel_windows/CMainFrame.h"
#include "quarzel_windows/DisplayWindow.h"
#include "px_core/G_Color.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_File.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using ProgramSession = DisplayedProgramTest;

// Clears the display window to a grey and presents it, frame after frame, until aborted.
class PresentingElement : public BaseElement {
public:
    void init() override { setLoaded(true); }
    void release() override { setLoaded(false); }
    bool step() override
    {
        // The tests read this grey, 90 in each channel, back from the screenshot.
        getDriver()->clearScreenBuffers(G_Color(90, 90, 90));
        ++frames;
        // Never reports itself finished, so a run of this element goes on until something aborts
        // it.
        return false;
    }
    void restart() override {}
    const char* getCode() const override { return "GS1"; }
    // Static, because the program makes the element through the factory and the tests never hold
    // it. The count outlives a test and is set to 0 before each run.
    static inline int frames = 0;
};

SDL_Window* displaySdlWindow(CQuarzelProgram& program)
{
    return static_cast<SDL_Window*>(program.display()->window().sdlWindow());
}

bool displayShown(CQuarzelProgram& program)
{
    // Asks SDL for the window's state, so the display and its window must exist when this is
    // called.
    return (SDL_GetWindowFlags(displaySdlWindow(program)) & SDL_WINDOW_SHOWN) != 0;
}

bool lastBoxSays(const ProgramHarness& harness, const char* caption, const char* text)
{
    // Looks at the newest box only. The test for an empty list comes first because back() needs an
    // element.
    return !harness.boxes.shown.empty() && harness.boxes.shown.back().caption == caption &&
           harness.boxes.shown.back().text == text;
}

void xdotool(const char* arguments)
{
    // The keys go to whichever window has the focus. The call returns when xdotool has ended, not
    // when the program has handled the input; callers make passes afterwards for that.
    const std::string command = std::string("xdotool ") + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Saves through the menu command, ends the program and then looks at what stays behind: the
// project file, the window placement, the recent file and the file classes.
TEST_F(ProgramSession, NewSaveAsExitWritesTheProjectAndThePlacement)
{
    const std::string project = ProgramHarness::homeFolder() + "/session.qzp";
    // Not 0, so that the check below cannot pass without the exit having been made.
    int status = -1;
    {
        // The harness lives in a block of its own, so the files and settings below are checked
        // after the whole program has been destroyed.
        ProgramHarness harness;
        harness.filePrompt.path = project;
        ASSERT_TRUE(harness.start());
        CQuarzelProgram& program = harness.program();
        ASSERT_NE(program.activeDocument(), nullptr);
        auto* view = static_cast<CQuarzelView*>(program.docTemplate()->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->summaryLabel(1065)->text().toStdString(), "My Project");
        EXPECT_EQ(view->summaryLabel(1055)->text().toStdString(), "Yes (10 of 10)");

        ASSERT_TRUE(program.mainFrame()->runCommand(ID_FILE_SAVE_AS));
        // The condition never holds, so this is 0.3 seconds of passes in which the window settles
        // before its picture is taken.
        harness.passUntil([] { return false; }, 0.3);
        const QImage shot = program.mainFrame()->grab().toImage();
        EXPECT_GT(shot.width(), 300);
        savePicture(shot, "main_window");
        // A run's leftovers in the temporary folder go with the program.
        std::ofstream(File->getTempFolder() + "LastI.qzp") << "left by Tallyview's start";
        status = harness.exit();
    }
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(File->getTempFolder() + "LastI.qzp"));

    File_Project read;
    {
        FileArchive file(project, FileArchive::Mode::Load);
        ASSERT_TRUE(read.load(file));
    }
    EXPECT_EQ(read.project.name, "My Project");
    EXPECT_EQ(read.templateFile.settings.selectedCount, 26u);
    QSettings settings("Korvanta Corporation", "Quarzel 99 Vela");
    EXPECT_TRUE(settings.childGroups().contains("Frame")) << settings.fileName().toStdString();
    EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), project);
    const std::unique_ptr<ProfileStore> profile = makeSettingsProfileStore("Korvanta Corporation", "Quarzel 99 Vela");
    EXPECT_EQ(profile->getString("Classes", ".qzt", ""), "Quarzel.Template");
    EXPECT_EQ(profile->getString("Classes", "Quarzel.Template", ""), "Quarzel Template File");
    EXPECT_EQ(profile->getString("Classes", "Quarzel.Template\\DefaultIcon", ""), std::string(QZ_DIST_DIR) + "/quarzel,2");
    EXPECT_TRUE(profile->hasEntry("Classes", "Quarzel.Template\\Shell"));
}

// No factory is set for Game 1 here, so the run starts, finds no element to make and has to undo
// its whole start: window, cursor and driver.
TEST_F(ProgramSession, BenchmarkOfATestThatIsNotBuiltReportsItAndGoesBackToTheDesktop)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    // Returns with the run only started; the window and the wait cursor are checked now, and the
    // passes below bring the run to its end.
    static_cast<CQuarzelView*>(program.docTemplate()->view())->OnBenchmark();
    EXPECT_EQ(program.runState, CQuarzelApp::Benchmark);
    EXPECT_TRUE(displayShown(program));
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(harness.passUntil([&] { return program.runState == CQuarzelApp::Idle; }));
    EXPECT_TRUE(lastBoxSays(harness, "Quarzel Error", "No test is built in for GS1"));
    EXPECT_FALSE(displayShown(program));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
}

TEST_F(ProgramSession, OneProjectAtATimeAndAChangedOneIsOnlyDroppedWhenTheUserAgrees)
{
    const std::string project = ProgramHarness::homeFolder() + "/one.qzp";
    ProgramHarness harness;
    harness.filePrompt.path = project;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    ASSERT_TRUE(program.mainFrame()->runCommand(ID_FILE_SAVE_AS));
    CQuarzelDoc* open = program.activeDocument();

    // The same file by another spelling is the open project, not loaded again.
    open->project->project.name = "Changed";
    open->SetModifiedFlag();
    const std::string otherSpelling = ProgramHarness::homeFolder() + "/./one.qzp";
    EXPECT_EQ(program.OpenDocumentFile(otherSpelling.c_str()), open);
    EXPECT_EQ(open->project->project.name, "Changed");

    harness.boxes.questionAnswer = IDCANCEL;
    program.OnFileNew();
    EXPECT_EQ(harness.boxes.shown.back().text, "Save changes to one.qzp?");
    EXPECT_EQ(program.activeDocument()->project->project.name, "Changed") << "Cancel keeps the changes";

    // The same step as before with the other answer: this time the changes are dropped and the new
    // project takes their place.
    harness.boxes.questionAnswer = IDNO;
    program.OnFileNew();
    // Asked for anew from the program, as the pointer taken earlier may not outlive the change of
    // project.
    EXPECT_EQ(program.activeDocument()->project->project.name, "My Project");
    EXPECT_EQ(program.activeDocument()->GetTitle(), "Untitled");
}

// Measures the form, gives the project a name far too long for its box and measures again. The
// modified project is then closed by a real mouse click on the title bar.
TEST_F(ProgramSession, ALongProjectNameKeepsTheFormsLayoutAndTheCloseButtonClosesTheProject)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    auto* view = static_cast<CQuarzelView*>(program.docTemplate()->view());
    // The order matters only in that heights is filled and compared by the same index.
    const std::vector<int> changeButtons = {1011, 1007, 1009, 1008};
    std::vector<int> heights;
    for (int id : changeButtons)
        heights.push_back(view->button(id)->height());
    const QRect nameBox = view->summaryLabel(1065)->geometry();

    const QString name = "The benchmark of the new machine in the cellar with every test and every setting we "
                         "could think of, run again after the upgrade of its graphics card";
    whenShown<ProjectName>([&](ProjectName& dialog) {
        dialog.findChild<QLineEdit*>("edit1065")->setText(name);
        dialog.findChild<QPushButton*>("button1")->click();
    });
    // The callback above has to be registered already, because this click opens the dialog that it
    // fills in and closes.
    view->button(1011)->click();  // "Edit..."
    harness.pass();
    EXPECT_EQ(view->summaryLabel(1065)->text(), name);
    EXPECT_EQ(view->summaryLabel(1065)->geometry(), nameBox) << "the name keeps its place";
    for (size_t i = 0; i < changeButtons.size(); ++i)
        EXPECT_EQ(view->button(changeButtons[i])->height(), heights[i]) << "button " << changeButtons[i];
    auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(frame, nullptr);
    savePicture(frame->grab().toImage(), "project_window_long_name");

    // The title bar's close button, clicked as a user would; the changed project asks first.
    QStyleOptionTitleBar bar;
    // The style is given the same description of the title bar that the frame would draw from, so
    // that it can tell where the close button lies.
    bar.initFrom(frame);
    bar.titleBarFlags = frame->windowFlags();
    bar.subControls = QStyle::SC_All;
    // Where the frame draws its title bar: inside its border.
    const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame);
    // With a border of 4, a title height of 24 and a frame 400 wide, the bar starts at (4, 4) and
    // measures 392 by 20.
    bar.rect = QRect(border, border, frame->width() - 2 * border, title - border);
    const QRect closeButton = frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, frame);
    ASSERT_TRUE(closeButton.isValid()) << "the project window has its close button";
    // An invalid rectangle means that the style gives this window no maximize button.
    EXPECT_FALSE(frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarMaxButton, frame).isValid());
    // xdotool moves the pointer in screen coordinates, so the button's centre is converted from
    // those of the frame.
    const QPoint click = frame->mapToGlobal(closeButton.center());
    // Set before the click, because the question comes up during the passes that follow it.
    harness.boxes.questionAnswer = IDNO;
    xdotool(("mousemove --sync " + std::to_string(click.x()) + " " + std::to_string(click.y()) + " click 1").c_str());
    ASSERT_TRUE(harness.passUntil([&] { return program.activeDocument() == nullptr; }));
    ASSERT_FALSE(harness.boxes.shown.empty());
    EXPECT_EQ(harness.boxes.shown.back().text, "Save changes to Untitled?");
    EXPECT_EQ(harness.exit(), 0);
}

TEST_F(ProgramSession, AMalformedProjectOnTheCommandLineIsReportedAndEndsStartUp)
{
    const std::string project = ProgramHarness::homeFolder() + "/malformed.qzp";
    // The opening words look like a project's and the rest does not. The space after \x1A is
    // needed: the escape takes in every hexadecimal digit that follows, and the b of "but" is one.
    std::ofstream(project) << "Quarzel Project File\n\x1A but nothing that follows is a project";
    // No new project is chosen on the opening screen here; the file named on the command line is
    // what start-up has to deal with.
    ProgramHarness harness(0);
    harness.program().setCommandLineFile(project);
    EXPECT_FALSE(harness.start());
    ASSERT_FALSE(harness.boxes.shown.empty());
    EXPECT_EQ(harness.boxes.shown.back().text, project + " is not a valid Quarzel file.");
    EXPECT_EQ(harness.program().activeDocument(), nullptr);
}

TEST_F(ProgramSession, ABenchmarkWithBothGamesEndsWithTheScoreDialog)
{
    // The old factories are kept and put back at the end. The block below makes sure that the
    // program is destroyed before that.
    const ElementFactory before1 = setElementFactory(TestClass::GameScene1, {[]() -> BaseElement* { return new FinishingGame<1>; }, nullptr});
    const ElementFactory before2 = setElementFactory(TestClass::GameScene2, {[]() -> BaseElement* { return new FinishingGame<2>; }, nullptr});
    {
        ProgramHarness harness;
        ASSERT_TRUE(harness.start());
        CQuarzelProgram& program = harness.program();
        Struct_Template& settings = program.activeDocument()->project->templateFile.settings;
        // Only the first two entries count now. Game 2 stands before Game 1, so the score is
        // reached with the games out of their usual order.
        settings.selectedCount = 2;
        settings.selectedTests[0] = 2;
        settings.selectedTests[1] = 1;
        settings.width = 640;
        settings.height = 480;

        // The dialog is modal: read it and close it once it is up.
        std::string overall, cpu;
        // Looks for a visible score dialog and tries again 50 ms later until it finds one. The
        // timer also fires inside the dialog's own event loop, where the test's passes are held
        // up. Texts and function are captured by reference, so they have to live until the dialog
        // has been read.
        std::function<void()> readScore = [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* score = dynamic_cast<OverallScore*>(window); score && score->isVisible()) {
                    overall = score->overallText().toStdString();
                    cpu = score->cpuText().toStdString();
                    score->findChild<QPushButton*>("button2")->click();
                    return;
                }
            QTimer::singleShot(50, readScore);
        };
        QTimer::singleShot(50, readScore);
        static_cast<CQuarzelView*>(program.docTemplate()->view())->OnBenchmark();
        // Waits for the text as well as for Idle, because the run may be over before the dialog
        // has been read.
        ASSERT_TRUE(harness.passUntil([&] { return program.runState == CQuarzelApp::Idle && !overall.empty(); }, 30.0));
        EXPECT_EQ(overall, "4800") << "100 times the harmonic mean of 40 and 60";
        EXPECT_EQ(cpu, "N/A");
        EXPECT_FALSE(displayShown(program));
    }
    setElementFactory(TestClass::GameScene1, before1);
    setElementFactory(TestClass::GameScene2, before2);
}

// Keeps a started program ready whose Game 1 draws frames without end, so that each test can
// interrupt a benchmark in its own way.
class ScriptedRun : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        // A skip in the base's SetUp does not leave this one, so without the check a program would
        // be started with no display.
        if (IsSkipped())
            return;
        m_before = setElementFactory(TestClass::GameScene1, {[]() -> BaseElement* { return new PresentingElement; }, nullptr});
        harness = std::make_unique<ProgramHarness>();
        ASSERT_TRUE(harness->start());
    }
    void TearDown() override
    {
        // The program goes first, while its factory is still in place. After a skip the pointer is
        // empty and the reset does nothing.
        harness.reset();
        if (!IsSkipped())
            setElementFactory(TestClass::GameScene1, m_before);
    }

    CQuarzelProgram& program() { return harness->program(); }
    // A benchmark of Game 1 alone, running with its window in front.
    void startPresenting()
    {
        Struct_Template& settings = program().activeDocument()->project->templateFile.settings;
        settings.selectedCount = 1;
        settings.selectedTests[0] = 1;
        settings.width = 640;
        settings.height = 480;
        // The count still holds the frames of the test before, which would satisfy the wait below
        // at once.
        PresentingElement::frames = 0;
        static_cast<CQuarzelView*>(program().docTemplate()->view())->OnBenchmark();
        ASSERT_EQ(program().runState, CQuarzelApp::Benchmark);
        // Frames alone are not enough: the tests send their keys to the window with the focus, so
        // the display window must have it before this returns.
        ASSERT_TRUE(harness->passUntil([&] {
            return PresentingElement::frames > 5 && program().display()->window().hasInputFocus();
        })) << "the display window did not present with the focus";
    }

    std::unique_ptr<ProgramHarness> harness;

private:
    ElementFactory m_before;
};

TEST_F(ScriptedRun, EscapeInTheDisplayWindowAbortsTheBenchmark)
{
    startPresenting();
    xdotool("key Escape");
    ASSERT_TRUE(harness->passUntil([&] { return program().runState == CQuarzelApp::Idle; }));
    EXPECT_TRUE(lastBoxSays(*harness, "Quarzel Information", "Benchmark Aborted!"));
    EXPECT_FALSE(displayShown(program()));
}

TEST_F(ScriptedRun, FocusMovedToTheMainWindowAbortsTheBenchmark)
{
    startPresenting();
    // Only asks for the focus; the move and the abort that follows from it happen during the
    // passes below.
    program().mainFrame()->activateWindow();
    ASSERT_TRUE(harness->passUntil([&] { return program().runState == CQuarzelApp::Idle; }));
    EXPECT_TRUE(lastBoxSays(*harness, "Quarzel Information", "Benchmark Aborted!"));
}

TEST_F(ScriptedRun, F12SavesOneScreenshotPerPressAsA24BitBmp)
{
    const std::string shot = File->getTempFolder() + "shot0000.bmp";
    // A file left from before would make the wait below succeed without a key having been handled.
    fs::remove(shot);
    fs::remove(File->getTempFolder() + "shot0001.bmp");
    startPresenting();
    // The key is pressed and left down, so the program sees a held key over many frames.
    xdotool("keydown F12");
    // The size is asked for too, since the file exists before anything has been written into it.
    ASSERT_TRUE(harness->passUntil([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }));
    const int framesWithKeyDown = PresentingElement::frames;
    // More than five further frames with the key down give a second picture the chance to appear,
    // if one were made.
    harness->passUntil([&] { return PresentingElement::frames > framesWithKeyDown + 5; });
    // The key is a state of the whole display, so it is released before anything else is sent.
    xdotool("keyup F12");
    EXPECT_FALSE(fs::exists(File->getTempFolder() + "shot0001.bmp")) << "held down, F12 saves once";
    EXPECT_EQ(program().mainFrame()->statusBar()->currentMessage().toStdString(), "Screenshot saved to " + shot)
        << "the status bar tells where the picture went";

    std::ifstream in(shot, std::ios::binary);
    const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
    // 54 bytes of headers (14 and 40) and 480 rows of 1920 bytes make 921654. A row of 640 pixels
    // is already a multiple of four bytes, so it carries no padding.
    ASSERT_EQ(bytes.size(), 54u + 640u * 3u * 480u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offset 28 of a BMP holds the bits per pixel.
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[54], 90);  // the cleared grey, bottom row first
    // The element never finishes by itself, so the run is ended here before the harness is
    // destroyed.
    xdotool("key Escape");
    harness->passUntil([&] { return program().runState == CQuarzelApp::Idle; });
}

}  // namespace
