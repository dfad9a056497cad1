// The program's dialogs on this machine, in this process on the real display: the system
// information gathered at start-up on its pages, and the record in a saved project.

#include "ProgramHarness.h"
#include "TestElements.h"

#include "RecordingServices.h"
#include "qt/WhenShown.h"
#include "afx_widgets/CDocTemplate.h"
#include "afx_widgets/Controls.h"
#include "quarzel_windows/CMainFrame.h"
#include "projectfile/File_Project.h"
#include "projectfile/Struct_SystemInfo.h"
#include "px_core/G_Color.h"
#include "qe_core/P_Driver.h"
#include "quarzel/BaseElement.h"
#include "quarzel/BatchPlan.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/TestCatalogue.h"
#include "quarzel_ui/BatchRunDone.h"
#include "quarzel_ui/BatchWizard.h"
#include "quarzel_ui/BrowseFolder.h"
#include "quarzel_ui/CCustomTreeCtrl.h"
#include "quarzel_ui/CQuarzelView.h"
#include "quarzel_ui/DisplaySettingsDialog.h"
#include "quarzel_ui/TestSheet.h"
#include "quarzel_ui/SystemInfoPages.h"
#include "yr_core/FileArchive.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using DialogsSession = DisplayedProgramTest;

// Checks one set of figures in three places: as start-up gathered it, as the four pages show it,
// and as a saved project gives it back. The total memory is also held against the kernel's own
// figure, so a wrong value that is merely copied consistently does not pass.
TEST_F(DialogsSession, SystemInfoOfThisMachineShowsOnEveryPageAndTravelsInASavedProject)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    ASSERT_NE(program.systemInfo, nullptr);
    const Struct_SystemInfo& info = *program.systemInfo;
    EXPECT_EQ(info.onBoardAccelerator.present, 1u) << "the GL device of this display is the on-board accelerator";
    EXPECT_GT(info.onBoardAccelerator.modeCount, 0u);
    EXPECT_GT(info.onBoardAccelerator.zFormatCount, 0u);
    EXPECT_GT(info.onBoardAccelerator.textureFormatCount, 0u);
    EXPECT_GT(info.totalMemory.value, 0u);
    EXPECT_GT(info.desktopWidth, 0u);

    // The memory this machine has, as the kernel tells it.
    std::ifstream meminfo("/proc/meminfo");
    // Reads word by word; any word other than the key drops the rest of its line. Should the key
    // be missing, the loop ends with the file, the total stays 0 and the assertion below stops the
    // test.
    std::string key;
    uint64_t totalKilobytes = 0;
    while (meminfo >> key && key != "MemTotal:")
        meminfo.ignore(256, '\n');
    meminfo >> totalKilobytes;
    ASSERT_GT(totalKilobytes, 0u);
    // The kernel's kB are units of 1024 bytes.
    const uint64_t totalBytes = totalKilobytes * 1024;

    // Keyed by page and control number, because numbers such as 1084 and 1085 occur on more than
    // one page. It lives outside the callback so that the checks after the dialog has closed can
    // still read it.
    std::map<std::pair<int, int>, std::string> shown;
    // Registered before the menu command is triggered: the sheet is worked by this callback while
    // it is up, and the lines after trigger() count on it having run.
    whenShown<SystemInfoSheet>([&](SystemInfoSheet& sheet) {
        ASSERT_EQ(sheet.GetPageCount(), 4) << "System, Processor, Desktop and the on-board accelerator";
        const char* names[] = {"system", "processor", "desktop", "accelerator"};
        // One row per page, in the same order as names, since the page index picks from both.
        const std::vector<std::vector<int>> shownTexts = {{1083, 1084, 1085, 1011, 1089, 1012},
                                                          {1088, 1084, 1085, 1086, 1087},
                                                          {1096, 1090, 1094, 1095, 1091, 1092, 1093},
                                                          {1098, 1099, 1101, 1100, 1103}};
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            // The events are processed after the switch so that the page is laid out and painted
            // before its texts are read and its picture is taken.
            sheet.SetActivePage(i);
            QApplication::processEvents();
            auto* page = static_cast<SystemInfoPage*>(sheet.GetPage(i));
            for (int id : shownTexts[static_cast<size_t>(i)]) {
                shown[{i, id}] = page->text(id).toStdString();
                EXPECT_FALSE(page->text(id).isEmpty()) << names[i] << " text " << id;
            }
            savePicture(sheet.grab().toImage(), std::string("sysinfo_") + names[i]);
        }
        auto* accelerator = static_cast<SystemInfoPage*>(sheet.GetPage(3));
        EXPECT_EQ(sheet.GetPage(3)->title().toStdString(), info.onBoardAccelerator.acceleratorName);
        for (int id : {1104, 1080, 1081})
            EXPECT_GT(accelerator->list(id)->count(), 0) << "list " << id;
        sheet.button(IDOK)->click();
    });
    // Run > System Info...
    program.mainFrame()->commandAction(32790)->trigger();
    // Adding 1048575 before the division rounds up to whole megabytes: 16000100 kB are 15625.1 MB
    // and must show as 15626MB, while 16000000 kB are exactly 15625MB.
    EXPECT_EQ(shown[std::pair(0, 1089)], std::to_string((totalBytes + 1048575) / 1048576) + "MB")
        << "the machine's whole memory, also beyond 4 GiB";
    // The GL device tells no memory figure of its own; the page makes none up.
    EXPECT_EQ(shown[std::pair(3, 1101)], "Unknown");
    EXPECT_EQ(shown[std::pair(3, 1100)], "Unknown");

    const std::string project = ProgramHarness::homeFolder() + "/sysinfo.qzp";
    // The file prompt answers with this path, so it has to be set before the save asks for one.
    harness.filePrompt.path = project;
    program.docTemplate()->DoSave(*program.activeDocument(), true);
    File_Project read;
    {
        FileArchive file(project, FileArchive::Mode::Load);
        ASSERT_TRUE(read.load(file));
    }
    // From here on the record read from the file is compared with the one still held in memory,
    // field by field.
    const Struct_SystemInfo& stored = read.systemInfo;
    EXPECT_EQ(stored.windowsVersion, info.windowsVersion);
    EXPECT_EQ(stored.processorModel, info.processorModel);
    EXPECT_EQ(stored.totalMemory, info.totalMemory);
    // The comparison is made in 64 bits so that the cap itself is not cut off: 8 GiB are
    // 8589934592 bytes and are expected as 4294967295, while 1 GiB stays 1073741824.
    EXPECT_EQ(stored.totalMemory.value, std::min<uint64_t>(totalBytes, UINT32_MAX)) << "32 bits in the file, saturated";
    EXPECT_EQ(stored.desktopWidth, info.desktopWidth);
    EXPECT_EQ(stored.onBoardAccelerator.acceleratorName, info.onBoardAccelerator.acceleratorName);
    EXPECT_EQ(stored.onBoardAccelerator.modeCount, info.onBoardAccelerator.modeCount);
    EXPECT_EQ(stored.onBoardAccelerator.textureFormatBits, info.onBoardAccelerator.textureFormatBits);
    EXPECT_EQ(stored.onBoardAccelerator.capabilities, info.onBoardAccelerator.capabilities);
    EXPECT_EQ(harness.exit(), 0);
}

// Takes the display settings dialog through a real change of mode and follows that change into the
// view's summary and the document's modified flag. The test selection sheet is then only pictured
// and cancelled.
TEST_F(DialogsSession, DisplaySettingsAndTestSelectionOnThisMachine)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    CQuarzelView& view = *static_cast<CQuarzelView*>(program.docTemplate()->view());
    // Kept for the failure message further down, which tells the old mode beside the expected one.
    const std::string modeBefore = view.summaryLabel(1021)->text().toStdString();
    // Filled while the dialog is up and checked after it has closed, when its controls can no
    // longer be asked.
    std::string modes, total;
    whenShown<DisplaySettingsDialog>([&](DisplaySettingsDialog& dialog) {
        EXPECT_EQ(dialog.combo(1009)->currentText().toStdString(), program.onBoardName);
        // More than one mode is needed for the choice of the last one below to mean anything.
        EXPECT_GT(dialog.combo(1010)->count(), 1);
        EXPECT_GT(dialog.combo(1016)->count(), 0) << "the scalar pair at least";
        total = dialog.text(1011).toStdString();
        QApplication::processEvents();
        savePicture(dialog.grab().toImage(), "display_settings");
        // The last mode listed, then OK: no results yet, so no question.
        dialog.combo(1010)->setCurrentIndex(dialog.combo(1010)->count() - 1);
        // The index was set from code and not by a user's choice, so the test tells the dialog of
        // the new selection itself. The mode's text is read after that and before OK closes the
        // dialog.
        dialog.selectionChanged(1010);
        modes = dialog.combo(1010)->currentText().toStdString();
        dialog.findChild<QPushButton*>("button1")->click();
    });
    view.OnDisplaySettings();
    EXPECT_NE(total.find(" KB"), std::string::npos) << total;
    // Whatever the dialog did to list modes and formats, it must leave no driver initialized
    // behind it.
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
    EXPECT_EQ(view.summaryLabel(1021)->text().toStdString(), modes) << "was " << modeBefore;
    EXPECT_TRUE(program.activeDocument()->IsModified());

    // Page 0 is the one the sheet opens on, page 1 is switched to. Cancel leaves the document's
    // selection of tests out of this test.
    whenShown<TestSheet>([](TestSheet& sheet) {
        QApplication::processEvents();
        savePicture(sheet.grab().toImage(), "tests_normal");
        sheet.SetActivePage(1);
        QApplication::processEvents();
        savePicture(sheet.grab().toImage(), "tests_custom");
        sheet.button(IDCANCEL)->click();
    });
    view.OnSelectTests();
    // The new mode left the document modified; with the flag cleared, the exit has no changes to
    // ask about.
    program.activeDocument()->SetModifiedFlag(FALSE);
    EXPECT_EQ(harness.exit(), 0);
}

// Polls the event loop (also inside a modal window) until done or the seconds run out.
bool processUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first wait, so one that already holds costs no time, and
    // once more after the loop, so one that comes true in the last pass still counts. It may
    // therefore run any number of times and should change nothing. Each round handles events for
    // at most about 50 ms.
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Walks the wizard to its third step and cancels there, so no run starts. On the way it collects
// the captions, the proposed save folder, custom names that do not fit their fields, and whether
// the folder browser keeps its selection in view.
TEST_F(DialogsSession, BatchWizardFromTheMenuIsCaptionedByItsStepAndSavesToTheDocumentsFolder)
{
    // The desktop names the user's documents folder; one folder deep among many in it.
    const std::string documents = ProgramHarness::homeFolder() + "/Papers";
    // Starting at 10 gives folder10 to folder69, all with two digits, so that sorting by name is
    // also sorting by number. folder65 is then the 56th of 60, far enough down that the tree has
    // to scroll to it.
    for (int i = 0; i < 60; ++i)
        fs::create_directories(documents + "/folder" + std::to_string(10 + i));
    // Written before the program starts, so that the wizard finds it when it proposes a folder.
    // HOME is the private folder of the harness, which makes $HOME/Papers the same path as
    // documents.
    std::ofstream(ProgramHarness::homeFolder() + "/XDG_CONFIG_HOME/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    const std::string deep = documents + "/folder65";

    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    std::vector<std::string> captions;
    std::string saveFolder;
    std::vector<std::string> namesCut;
    bool browserShowsTheFolder = false;
    whenShown<CBRSheet>([&](CBRSheet& sheet) {
        // Three captions but only two presses of Next: the loop leaves the sheet on step 3, whose
        // page is used below.
        for (int step = 0; step < 3; ++step) {
            captions.push_back(sheet.windowTitle().toStdString());
            if (step < 2)
                sheet.button(ID_WIZNEXT)->click();
        }
        QWidget* saving = sheet.GetPage(2);
        // Read before the test types its own folder into the same field further down.
        saveFolder = saving->findChild<QLineEdit*>("edit1124")->text().toStdString();
        for (const char* name : {"radio1141", "radio1138"})
            saving->findChild<QAbstractButton*>(name)->click();
        QApplication::processEvents();
        // Each custom name starts as the accelerator's name and shows whole: nothing scrolled out.
        for (const char* name : {"edit1142", "edit1139"}) {
            auto* edit = saving->findChild<QLineEdit*>(name);
            // With the cursor at the end, a text too long for the field is scrolled and its first
            // characters leave on the left. A name that fits gives position 0 near the left edge
            // and its full length near the right one, 10 for ten characters; a scrolled one gives
            // a larger number on the left.
            edit->end(false);
            const int middle = edit->height() / 2;
            if (edit->text().isEmpty() || edit->cursorPositionAt(QPoint(4, middle)) != 0 ||
                edit->cursorPositionAt(QPoint(edit->width() - 4, middle)) != edit->text().size())
                namesCut.push_back(name + (": " + edit->text().toStdString()));
        }
        savePicture(sheet.grab().toImage(), "batch_wizard_step3");

        saving->findChild<QLineEdit*>("edit1124")->setText(QString::fromStdString(deep));
        // This second callback is registered from inside the first, before the browse button is
        // clicked, because the browser comes up while the wizard is still open.
        whenShown<BrowseFolder>([&](BrowseFolder& browser) {
            QTreeView* tree = browser.tree();
            // The folders on the way are read after the dialog is up; the selection stays in view.
            browserShowsTheFolder = processUntil([&] {
                // All 60 rows must be there as well: while folders are still being added, the
                // selected one can be in view and be pushed out again by the next ones.
                const QModelIndex current = tree->currentIndex();
                return current.isValid() && current.data().toString() == "folder65" &&
                       tree->model()->rowCount(current.parent()) == 60 &&
                       tree->viewport()->rect().contains(tree->visualRect(current));
            });
            // A condition that never holds turns this into a plain 300 ms of event handling.
            processUntil([] { return false; }, 300);  // later sorting must not move it away either
            // Fetched anew, since an index taken before the events ran may no longer fit the rows.
            const QModelIndex current = tree->currentIndex();
            browserShowsTheFolder = browserShowsTheFolder && tree->viewport()->rect().contains(tree->visualRect(current));
            savePicture(browser.grab().toImage(), "browse_folder");
            browser.findChild<QPushButton*>("button2")->click();  // Cancel
        });
        saving->findChild<QPushButton*>("button1108")->click();
        sheet.button(IDCANCEL)->click();
    });
    // Run > Batch...
    harness.program().mainFrame()->commandAction(32806)->trigger();

    EXPECT_EQ(captions, (std::vector<std::string>{"Batch Run Wizard - Step 1 of 4", "Batch Run Wizard - Step 2 of 4",
                                                  "Batch Run Wizard - Step 3 of 4"}));
    EXPECT_EQ(saveFolder, documents) << "not the program's folder";
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(namesCut.empty()) << namesCut.front();
    EXPECT_TRUE(browserShowsTheFolder) << "the selected folder scrolled out of the browser's view";
    EXPECT_EQ(harness.exit(), 0);
}

class BatchSession : public DialogsSession {
protected:
    void SetUp() override
    {
        DialogsSession::SetUp();
        // The skip in the base class only leaves the base's SetUp, so it has to be asked for here.
        // TearDown runs after a skip too and must not restore a factory that was never replaced.
        if (IsSkipped())
            return;
        m_before = setElementFactory(TestClass::GameScene1, {[]() -> BaseElement* { return new FinishingGame<1>; }, nullptr});
        launcher = std::make_unique<RecordingLauncher>();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        launcher.reset();
        setElementFactory(TestClass::GameScene1, m_before);
    }

    // Drives the wizard: the codes on step 1, test 1 alone on step 2, the folder on step 3,
    // Finish on step 4; then reads the report, presses its Tallyview button and closes it.
    // pictures: each step and the report saved.
    void runBatch(ProgramHarness& harness, std::vector<uint32_t> codes, const std::string& folder, bool pictures = false)
    {
        CQuarzelProgram& program = harness.program();
        // The wait at the end of this method takes a filled report as the sign that the dialog was
        // read; text from an earlier batch would end it too soon.
        report.clear();
        // The arguments are captured by value, and the summary is static, so this callback needs
        // nothing of the fixture object.
        whenShown<CBRSheet>([codes, folder, pictures](CBRSheet& sheet) {
            const auto picture = [&](const char* name) {
                if (pictures) {
                    QApplication::processEvents();
                    savePicture(sheet.grab().toImage(), name);
                }
            };
            auto* settings = static_cast<CBRSettings*>(sheet.GetPage(0));
            // Everything is unticked first, so that the given codes alone decide the number of
            // runs, whatever the page had selected on opening.
            settings->tree().setAll(false);
            for (uint32_t code : codes)
                settings->tree().setOne(static_cast<int>(code), true);
            // The ticks were set through the tree and not by clicks, so the page is asked to count
            // them again before it is pictured and left.
            settings->recount();
            picture("batch_step1");
            sheet.button(ID_WIZNEXT)->click();
            auto* tests = static_cast<CBRTests*>(sheet.GetPage(1));
            tests->tree().setAll(false);
            tests->tree().setOne(1, true);
            tests->recount();
            picture("batch_step2");
            sheet.button(ID_WIZNEXT)->click();
            sheet.GetPage(2)->findChild<QLineEdit*>("edit1124")->setText(QString::fromStdString(folder));
            picture("batch_step3");
            sheet.button(ID_WIZNEXT)->click();
            // Read before Finish, which closes the sheet.
            summary = static_cast<CBRFinish*>(sheet.GetPage(3))->summary().toStdString();
            picture("batch_step4");
            sheet.button(ID_WIZFINISH)->click();
        });
        static_cast<CQuarzelView*>(program.docTemplate()->view())->OnBatchRun();
        ASSERT_EQ(program.runState, CQuarzelApp::BatchRun) << "the wizard ended with Finish and the run started";
        // Registered once the run has started but before any pass is made: the passes below carry
        // the run to its end and bring up the report.
        whenShown<BatchRunDone>([this, pictures](BatchRunDone& done) {
            report = done.reportText().toStdString();
            if (pictures)
                savePicture(done.grab().toImage(), "batch_report");
            done.findChild<QPushButton*>("button1132")->click();
            done.findChild<QPushButton*>("button2")->click();
        });
        // Both conditions are needed: Idle alone says nothing about the report having been read,
        // and the tests use its text right after this call.
        ASSERT_TRUE(harness.passUntil([&] { return program.runState == CQuarzelApp::Idle && !report.empty(); }, 60.0));
    }

    static std::vector<std::string> projectsIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order; sorting lets the tests rely on positions.
        // The folder has to exist, otherwise the iterator throws.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<RecordingLauncher> launcher;
    std::string report;
    static inline std::string summary;

private:
    ElementFactory m_before;
};

// One accelerator code and two resolution codes make two runs. They are followed from the wizard's
// summary through the saved files and the report to the list handed to Tallyview, and to the
// settings kept for the next batch.
TEST_F(BatchSession, WizardToFinishSavesAProjectPerResolutionAndTheReportHandsThemToTallyview)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    const std::string folder = ProgramHarness::homeFolder() + "/batch results";
    // Makes sure that it is the batch that creates the folder. The space in its name also goes
    // through the settings and the list file.
    ASSERT_FALSE(fs::exists(folder));
    // The last code passed below is 500 plus this answer, so an answer of 2 selects code 502.
    const int cpu = chooseCpuOptimization(-1);
    runBatch(harness, {2, 101, 102, 201, 301, 402, 500u + static_cast<uint32_t>(cpu)}, folder, true);
    EXPECT_NE(summary.find("Benchmark runs: 2"), std::string::npos) << summary;
    EXPECT_NE(summary.find("    1 of 26"), std::string::npos) << summary;

    const std::vector<std::string> projects = projectsIn(folder);
    // Stops the test on any other number, because projects[0] and projects[1] are used below.
    ASSERT_EQ(projects.size(), 2u) << "the new folder holds one project per resolution\n" << report;
    const std::string accelerator = harness.program().onBoardName;
    for (const std::string& name : projects) {
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix.
        EXPECT_EQ(name.rfind(accelerator, 0), 0u) << name << " is named after the accelerator";
        EXPECT_EQ(name.find("Error"), std::string::npos) << name;
    }
    EXPECT_NE(report.find("BATCH RUN COMPLETED at:"), std::string::npos) << report;
    EXPECT_NE(report.find("2 project file(s) saved to:\n" + folder), std::string::npos) << report;
    EXPECT_NE(report.find("All benchmark runs successfully completed."), std::string::npos) << report;

    ASSERT_EQ(launcher->started.size(), 1u);
    const auto& [program, arguments] = launcher->started.front();
    EXPECT_EQ(program, std::string(harness.program().getExeFolder()) + "/tallyview");
    ASSERT_EQ(arguments.size(), 1u);
    // The argument is an ampersand followed by the path of the list file; substr(1) below removes
    // the ampersand to open it.
    ASSERT_EQ(arguments[0].front(), '&');
    std::ifstream list(arguments[0].substr(1), std::ios::binary);
    std::stringstream lines;
    lines << list.rdbuf();
    EXPECT_EQ(fs::path(arguments[0].substr(1)).filename(), "brlist.txt");
    // In save order: the 640x480 run first.
    EXPECT_EQ(lines.str(), folder + "/" + projects[0] + "\r\n" + folder + "/" + projects[1] + "\r\n");
    EXPECT_NE(projects[0].find("640x480"), std::string::npos) << projects[0];

    // Opened under the same two names as the program's own settings, in the private folders of the
    // harness. Test 1 is stored as four digits and a comma.
    const QSettings profile("Korvanta Corporation", "Quarzel 99 Vela");
    EXPECT_EQ(profile.value("Batch Run/Selected Tests").toString().toStdString(), "0001,");
    EXPECT_EQ(profile.value("Batch Run/Save Folder").toString().toStdString(), folder);
    EXPECT_EQ(harness.exit(), 0);
}

// One resolution with two accelerator codes gives two runs. Code 2 also runs in the test above;
// code 3 is the added one that cannot run here. A failed run still leaves a project, marked by
// Error in its name, so the folder holds two files either way.
TEST_F(BatchSession, AnAcceleratorThisMachineLacksSavesErrorProjectsAndTheReportCountsThem)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    const std::string folder = ProgramHarness::homeFolder() + "/batch external";
    const int cpu = chooseCpuOptimization(-1);
    runBatch(harness, {2, 3, 101, 201, 301, 402, 500u + static_cast<uint32_t>(cpu)}, folder);
    const std::vector<std::string> projects = projectsIn(folder);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(std::count_if(projects.begin(), projects.end(),
                            [](const std::string& name) { return name.find(" Error") != std::string::npos; }),
              1)
        << "the external run fails, the internal one runs";
    EXPECT_NE(report.find("1 of 2 benchmark runs failed"), std::string::npos) << report;
    EXPECT_EQ(harness.exit(), 0);
}

}  // namespace
