// The project's dialogs on Qt's offscreen platform, opened from the project window with recorded
// message boxes and launches, and the texts and rules behind them.

#include "RecordingDriver.h"
#include "RecordingServices.h"
#include "qt/WhenShown.h"

#include "os/ProfileStore.h"
#include "afx_widgets/Controls.h"
#include "afx_widgets/FileDialog.h"
#include "os/ShellOpen.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/UnbuiltTest.h"
#include "quarzel_ui/BatchChoices.h"
#include "quarzel_ui/BatchRunDone.h"
#include "quarzel_ui/BatchWizard.h"
#include "quarzel_ui/CCustomTreeCtrl.h"
#include "quarzel_ui/CQuarzelView.h"
#include "quarzel_ui/DisplaySettingsDialog.h"
#include "quarzel_ui/ProjectDialogs.h"
#include "quarzel_ui/SystemInfoPages.h"
#include "quarzel_ui/TestSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Runs the project's dialogs against a real document and view, without a person at the screen. A
// test first registers a callback with whenShown, then calls the view's command; that call blocks
// in the modal dialog while the callback fills in controls and presses a button. Afterwards the
// test compares the project, the view's summary labels and the recorded message boxes. Control
// names end in the resource id, and button1 and button2 are OK and Cancel. The document and view
// are new for each test, while the QApplication is shared by the whole process.
class DialogsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static.
        static int argc = 1;
        static char name[] = "quarzel_dialogs_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, and the derived DisplaySettingsTest suite
        // runs this function again.
        if (!QApplication::instance())
            new QApplication(argc, argv);
        installUnbuiltTestFactories();
        fs::current_path(QZ_DIST_DIR);
    }
    void SetUp() override
    {
        app = std::make_unique<CQuarzelApp>();
        app->setProfileStore(std::make_unique<MemoryProfileStore>());
        document = std::make_unique<CQuarzelDoc>();
        document->OnNewDocument();
        app->setActiveDocument(document.get());
        view = std::make_unique<CQuarzelView>(*document, nullptr);
        // The callback goes through the fixture's view, so changes to the document refresh the
        // summary labels. The explicit OnUpdate after it fills them for the first time, since the
        // document was set up before the view existed.
        document->setViewUpdate([this] { view->OnUpdate(); });
        view->OnUpdate();
    }
    void TearDown() override
    {
        // The view holds a reference to the document and goes first; the app's raw pointer is
        // cleared before the document itself is destroyed.
        view.reset();
        app->setActiveDocument(nullptr);
        document.reset();
    }
    Struct_Template& settings() { return document->project->templateFile.settings; }
    QString summary(int id) { return view->summaryLabel(id)->text(); }

    // Declared first, so it is in place before the app, document and view are created and is
    // destroyed after them.
    RecordingMessageBoxes boxes;
    std::unique_ptr<CQuarzelApp> app;
    std::unique_ptr<CQuarzelDoc> document;
    std::unique_ptr<CQuarzelView> view;
};

TEST_F(DialogsTest, OptionsAndDescriptionChangeTheProjectOnlyOnOk)
{
    // A full copy, so the comparison after Cancel covers the whole project and not just the fields
    // edited here.
    const File_Project before = *document->project;
    // Must be registered before OnOptions, which does not return until the dialog closes.
    whenShown<Options>([](Options& options) {
        options.findChild<QCheckBox*>("check1021")->click();
        options.findChild<QCheckBox*>("check1022")->click();
        options.findChild<QLineEdit*>("edit1122")->setText("7");
        options.findChild<QPushButton*>("button2")->click();
    });
    view->OnOptions();
    whenShown<ProjectName>([](ProjectName& dialog) {
        dialog.findChild<QLineEdit*>("edit1065")->setText("Changed");
        dialog.findChild<QPushButton*>("button2")->click();
    });
    view->OnProjectDescription();
    EXPECT_TRUE(*document->project == before) << "Cancel leaves the project as it was";
    EXPECT_FALSE(document->IsModified());

    // The same boxes are clicked once more. One click turns each on only because Cancel dropped
    // the earlier clicks; had they been kept, this would turn them off and the values below would
    // be 0.
    whenShown<Options>([](Options& options) {
        options.findChild<QCheckBox*>("check1021")->click();
        options.findChild<QCheckBox*>("check1022")->click();
        options.findChild<QLineEdit*>("edit1122")->setText("3");
        options.findChild<QPushButton*>("button1")->click();
    });
    view->OnOptions();
    EXPECT_EQ(settings().benchmarkLooping, 1u);
    EXPECT_EQ(settings().demoSoundOff, 1u);
    EXPECT_EQ(settings().repeatCount, 3u);
    EXPECT_EQ(summary(1023), "Yes (Benchmark)");
    EXPECT_EQ(summary(1025), "Disabled");
    EXPECT_EQ(summary(1024), "3");

    whenShown<ProjectName>([](ProjectName& dialog) {
        dialog.findChild<QLineEdit*>("edit1065")->setText("Friday's card");
        dialog.findChild<QPlainTextEdit*>("edit1066")->setPlainText("one\ntwo");
        dialog.findChild<QPushButton*>("button1")->click();
    });
    view->OnProjectDescription();
    EXPECT_EQ(document->project->project.name, "Friday's card");
    // The edit control separates lines with a bare line feed, and the project stores carriage
    // return and line feed.
    EXPECT_EQ(document->project->project.comments, "one\r\ntwo");
    EXPECT_EQ(summary(1065), "Friday's card");
    EXPECT_TRUE(document->IsModified());
}

TEST_F(DialogsTest, RepeatCountStepsNeverBelowOneAndIsJudgedOnOk)
{
    Options options;
    options.words.repeatCount = 1;
    // The dialog is not run modally here, so its initialisation is called by hand before the
    // controls are used.
    options.OnInitDialog();
    // The sign is reversed: a positive step lowers the count and a negative one raises it, with 1
    // as the floor.
    options.stepRepeatCount(1);
    EXPECT_EQ(options.words.repeatCount, 1u) << "a positive step on 1 leaves 1";
    options.stepRepeatCount(-1);
    EXPECT_EQ(options.words.repeatCount, 2u);
    auto* edit = options.findChild<QLineEdit*>("edit1122");
    edit->setText("");
    EXPECT_TRUE(boxes.shown.empty()) << "typing is not judged";
    // One below the range, one above it, and no number at all. Each press of OK adds one message
    // and leaves the dialog unaccepted, hence three boxes.
    for (const char* text : {"0", "1000000001", "x"}) {
        edit->setText(text);
        options.findChild<QPushButton*>("button1")->click();
        EXPECT_NE(options.result(), QDialog::Accepted) << text;
    }
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "Please enter an integer between 1 and 1000000000.");
    // The upper limit itself is allowed, and the dialog still accepts a good value after three
    // refusals.
    edit->setText("1000000000");
    options.findChild<QPushButton*>("button1")->click();
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(options.words.repeatCount, 1000000000u);
}

TEST_F(DialogsTest, SelectionOfOnePolygonTestShowsAsCustomAndClicksTakeTheWholeGroup)
{
    settings().selectedCount = 1;
    settings().selectedTests.fill(0);
    // Test 10 is one of the ten polygon tests behind box 1051, so the group is neither empty nor
    // full.
    settings().selectedTests[0] = 10;  // 6P/I
    view->OnUpdate();
    EXPECT_EQ(summary(1055), "Custom (1 of 10)");

    TestSheet sheet(*document, {10});
    sheet.OnInitDialog();
    auto* standard = static_cast<NPixel*>(sheet.GetPage(0));
    EXPECT_EQ(standard->box(1051)->checkState(), Qt::PartiallyChecked);
    // A click on a partly checked group clears it, and the next click selects all ten. The tests
    // to change come from the group, not from what was selected before.
    standard->box(1051)->click();
    EXPECT_TRUE(sheet.selection.empty());
    EXPECT_EQ(standard->box(1051)->checkState(), Qt::Unchecked);
    standard->box(1051)->click();
    EXPECT_EQ(sheet.selection.size(), 10u);
    EXPECT_EQ(standard->box(1051)->checkState(), Qt::Checked);
    EXPECT_EQ(standard->findChild<QLabel*>("static1145")->text(), "10 of 26");
    // Unlike box 1051, this one has no partial state.
    standard->box(1067)->click();
    EXPECT_EQ(standard->box(1067)->checkState(), Qt::Checked) << "two states: any Game 1 test checks it";

    // The opener below captures nothing, so the list it fills has to be static.
    static std::vector<std::string> opened;
    // The opener is shared by the process; the previous one is kept and put back once the three
    // buttons have been pressed.
    const ShellOpener before = setShellOpener([](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The help pages are looked for below this folder.
    app->setExeFolder(QZ_DIST_DIR);
    for (int id : {1077, 1078, 1079})
        standard->findChild<QPushButton*>(QString("button%1").arg(id))->click();
    setShellOpener(before);
    ASSERT_EQ(opened.size(), 3u) << "the help pages exist in the program folder";
    EXPECT_NE(opened[0].find("/help/quarzel/tests.htm"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("/help/quarzel/bumpmap.htm"), std::string::npos) << opened[1];
    EXPECT_NE(opened[2].find("/help/quarzel/imagequality.htm"), std::string::npos) << opened[2];
}

TEST_F(DialogsTest, TheCustomPageStoresTheSelectionInTreeOrder)
{
    whenShown<TestSheet>([](TestSheet& sheet) {
        sheet.GetPage(0)->findChild<QPushButton*>("button1069")->click();
        // Pressing OK from the custom page is what gives tree order and makes the document
        // remember page 1.
        sheet.SetActivePage(1);
        sheet.button(IDOK)->click();
    });
    view->OnSelectTests();
    ASSERT_EQ(settings().selectedCount, 26u);
    // The order the tests have in the tree's groups, not numeric order: 20 and 21 follow 3, and 4
    // comes after 26.
    const std::vector<uint32_t> treeOrder = {1,  2,  3,  20, 21, 5,  6,  7,  8,  9,  24, 25, 26,
                                             4,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23};
    // Compares the 26 stored entries only; the array behind them may be longer.
    EXPECT_TRUE(std::equal(treeOrder.begin(), treeOrder.end(), settings().selectedTests.begin()));
    EXPECT_EQ(document->testSelectionPage, 1u) << "the sheet opens on the custom page next time";

    // Copied after the first OK, so Cancel must preserve the full selection just stored even
    // though the tree was cleared.
    const File_Project before = *document->project;
    whenShown<TestSheet>([](TestSheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        static_cast<AllTests*>(sheet.GetPage(1))->tree().setAll(false);
        sheet.button(IDCANCEL)->click();
    });
    view->OnSelectTests();
    EXPECT_TRUE(*document->project == before);
}

TEST_F(DialogsTest, CheckTreeTogglesTestsAndLeavesGroupsAlone)
{
    CCustomTreeCtrl tree(CCustomTreeCtrl::Pictures::Tests);
    buildTestTree(tree, *document);
    // Counts tests, not the groups that hold them.
    EXPECT_EQ(tree.childCount(), 26);
    EXPECT_EQ(tree.firstTest(), 1);
    // Follows tree order, where 24 comes after 9; the last test, 23, has no successor and gives
    // -1.
    EXPECT_EQ(tree.nextTest(9), 24) << "across the groups";
    EXPECT_EQ(tree.nextTest(23), -1);
    tree.setOne(22, true);
    EXPECT_TRUE(tree.isChecked(22));
    EXPECT_EQ(tree.checkedData(), std::vector<int>{22});
    tree.setAll(true);
    // Checking everything changes the tests' pictures but not the group's.
    EXPECT_EQ(CCustomTreeCtrl::stateImage(tree.topLevelItem(2)), 5) << "groups keep their icon";
}

TEST(EstimateTest, WholeMinutesRoundUpBeforeTheSplitAndNothingGoesNegative)
{
    // Rounding comes before the split into hours: 3570 seconds are 59.5 minutes, round to 60 and
    // become 1h 0min. An exact 3540 seconds stay at 59 minutes.
    const struct {
        double seconds;
        const char* text;
    } estimates[] = {{0, "0h 0min"}, {46, "0h 1min"}, {3570, "1h 0min"}, {3540, "0h 59min"}, {3601, "1h 1min"}, {7200, "2h 0min"}};
    for (const auto& estimate : estimates)
        EXPECT_EQ(estimatedTimeText(estimate.seconds), estimate.text) << estimate.seconds;
    // The title's second is taken off each run before multiplying. For 0.5 seconds that would give
    // -0.5 x 3, so the result is held at 0.
    EXPECT_DOUBLE_EQ(testSeconds(24.0f, true, 2), 46.0) << "(24 - 1) x 2";
    EXPECT_DOUBLE_EQ(testSeconds(0.5f, true, 3), 0.0) << "a test shorter than its title counts 0";
}

TEST(BatchChoicesTest, ProfileListsRoundTripAndADamagedSectionIsRejectedWhole)
{
    // Each number takes four digits and a comma, the last one included, so an entry is five
    // characters.
    EXPECT_EQ(formatBatchNumbers({2, 101, 503}), "0002,0101,0503,");
    EXPECT_EQ(parseBatchNumbers("0002,0101,0503,"), (std::vector<uint32_t>{2, 101, 503}));
    // 350 characters have room for 70 entries of five, more than are taken.
    EXPECT_EQ(parseBatchNumbers(std::string(70 * 5, '1')).size(), 64u) << "at most 64 numbers";

    std::map<std::string, std::string> texts = {{"Selected Settings", "0002,0101,"}, {"Selected Tests", "0001,"},
                                                {"Save Folder", "/tmp"}, {"Custom File Name", "card"},
                                                {"Custom Project Name", "card"}};
    std::map<std::string, int> numbers = {{"bCustomFileName", 0}, {"bBatchNumberSequence", 1},
                                          {"bCustomProjectName", 0}, {"bAppendTestSettings", 1}};
    // A missing text reads as "-" and a missing number as -1. Both lambdas look into the maps by
    // reference, so damage done later is seen by the same reader.
    BatchProfileReader reader{[&](const char* key) { return texts.count(key) ? texts[key] : std::string("-"); },
                              [&](const char* key) { return numbers.count(key) ? numbers[key] : -1; }};
    BatchChoices choices;
    ASSERT_TRUE(readBatchProfile(reader, choices));
    EXPECT_EQ(choices.codes, (std::vector<uint32_t>{2, 101}));
    // Code 2 satisfies the platform rule and 101 the resolution rule, so the check stops at the
    // next group.
    EXPECT_EQ(checkBatchChoices(choices), 61630u) << "platform and resolution pass, colour depth is missing";

    const BatchChoices kept = choices;
    // A flag outside 0 and 1, a missing text, and a list whose entries are not four digits wide.
    for (auto damage : std::vector<std::function<void()>>{[&] { numbers["bCustomFileName"] = 2; },
                                                          [&] { texts["Save Folder"] = "-"; },
                                                          [&] { texts["Selected Tests"] = "1,2,"; }}) {
        // Each damage is undone afterwards, so every rejection has a single cause.
        auto savedTexts = texts;
        auto savedNumbers = numbers;
        damage();
        EXPECT_FALSE(readBatchProfile(reader, choices));
        EXPECT_EQ(choices.codes, kept.codes) << "nothing of a rejected section is taken";
        texts = savedTexts;
        numbers = savedNumbers;
    }
    // The letters and the two-byte character make 1025 bytes. The character is dropped whole,
    // giving 1023, rather than leaving its first byte behind as number 1024.
    EXPECT_EQ(cutBatchText(std::string(1023, 'a') + "\xC3\xA9").size(), 1023u) << "no half character";
}

TEST(BatchChoicesTest, TheFullCheckNamesTheFirstRuleBroken)
{
    BatchChoices choices;
    // One code from each of the six groups, which makes exactly one combination.
    choices.codes = {2, 101, 201, 301, 401, 503};
    choices.tests = {1};
    choices.saveFolder = "/tmp";
    EXPECT_EQ(checkBatchChoices(choices), 0u);
    EXPECT_EQ(choices.runs(), 1u);
    choices.customFileNameOn = 1;
    choices.customFileName = "a/b";
    EXPECT_EQ(checkBatchChoices(choices), 61639u);
    EXPECT_STREQ(CQuarzelApp::loadString(61639),
                 "A filename cannot contain any of the following characters:\n\t\\ / : * ? \" < > |");
    // The bad name is still stored; only the flag decides whether it is judged.
    choices.customFileNameOn = 0;
    EXPECT_EQ(checkBatchChoices(choices), 0u) << "the name is not used with the accelerator's";
    choices.customFileNameOn = 1;
    choices.customFileName.clear();
    EXPECT_EQ(checkBatchChoices(choices), 61655u);
    // The empty file name is still wrong here, so the different result shows the order of the
    // rules.
    choices.tests.clear();
    EXPECT_EQ(checkBatchChoices(choices), 61627u) << "tests come first";
    choices = {};
    choices.tests = {1};
    // The two codes outside the groups do not fail the check themselves. The six groups are
    // complete without them, so it goes on to the folder.
    choices.codes = {1, 150, 2, 101, 201, 301, 401, 503};
    EXPECT_EQ(batchGroupOf(1), -1);
    EXPECT_EQ(batchGroupOf(150), -1);
    EXPECT_EQ(checkBatchChoices(choices), 61657u) << "codes 1 and 150 belong to no group; the folder is missing";
    // The groups hold 2, 6, 2, 3, 3 and 4 codes: 2 x 6 x 2 x 3 x 3 x 4 = 864 combinations.
    choices.codes = {2, 3, 101, 102, 103, 104, 105, 106, 201, 202, 301, 302, 303, 401, 402, 403, 501, 502, 503, 504};
    EXPECT_EQ(choices.runs(), kBatchAllCombinations);
}

TEST(BatchChoicesTest, SaveFoldersExistOrHaveTheirParent)
{
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path base = fs::temp_directory_path() / ("quarzel_folders_" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream(base / "file") << "x";
    // An existing folder passes, and so does a new one directly below it. Two missing levels do
    // not, nor does a path that names a file.
    EXPECT_TRUE(CBRSaving::isUsableSaveFolder(base.string()));
    EXPECT_TRUE(CBRSaving::isUsableSaveFolder((base / "new").string()));
    EXPECT_FALSE(CBRSaving::isUsableSaveFolder((base / "missing" / "new").string()));
    EXPECT_FALSE(CBRSaving::isUsableSaveFolder((base / "file").string()));
    fs::remove_all(base);
}

TEST_F(DialogsTest, WizardStepsRefuseToBeLeftUntilTheirChoicesPass)
{
    whenShown<CBRSheet>([](CBRSheet& sheet) {
        // No CPU optimisation pairs on this test machine: the defaults hold none.
        auto* settings = static_cast<CBRSettings*>(sheet.GetPage(0));
        // Adds the CPU choice the first step would otherwise lack; recount follows because the
        // tree was changed from code and not by a click.
        settings->tree().setOne(503, true);
        settings->recount();
        sheet.button(ID_WIZNEXT)->click();
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        static_cast<CBRTests*>(sheet.GetPage(1))->tree().setAll(false);
        // Leaving is checked in both directions, so Back is refused as well as Next.
        sheet.button(ID_WIZBACK)->click();
        EXPECT_EQ(sheet.GetActiveIndex(), 1) << "Back without a test stays on step 2";
        sheet.GetPage(1)->findChild<QPushButton*>("button1069")->click();
        sheet.button(ID_WIZNEXT)->click();
        ASSERT_EQ(sheet.GetActiveIndex(), 2);
        // Turns the custom file name on, since the name is judged only then.
        sheet.GetPage(2)->findChild<QAbstractButton*>("radio1141")->click();
        sheet.GetPage(2)->findChild<QLineEdit*>("edit1142")->setText("a/b");
        sheet.button(ID_WIZNEXT)->click();
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        sheet.button(IDCANCEL)->click();
    });
    view->OnBatchRun();
    // One message for each refused step, in the order the steps were tried.
    ASSERT_GE(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, CQuarzelApp::loadString(61627));
    EXPECT_EQ(boxes.shown[1].text, CQuarzelApp::loadString(61639));
    // The mask covers the icon bits of a Windows message box style.
    EXPECT_EQ(boxes.shown[1].style & 0xF0, 0u) << "the file-name rule carries no icon";
    // The "-" is the default passed in, so getting it back means the key was never written.
    EXPECT_EQ(app->GetProfileString("Batch Run", "Selected Settings", "-"), "-") << "Cancel stores nothing";
    EXPECT_EQ(app->runState, CQuarzelApp::Idle);
}

TEST_F(DialogsTest, BatchReportCountsFailuresAndTallyviewWithoutProjectsStartsAlone)
{
    document->runsSaved = 10;
    document->totalCombinations = 12;
    document->failures = 2;
    document->saveFolder = "/results";
    const std::string text = BatchRunDone::report(*document, true, "now");
    // Saved files and failed runs are reported separately: 10 saved plus 2 failed make up the 12
    // combinations.
    EXPECT_EQ(text, "BATCH RUN COMPLETED at:\r\nnow\r\n\r\n10 project file(s) saved to:\r\n/results\r\n\r\n"
                    "2 of 12 benchmark runs failed");
    document->failures = 0;
    EXPECT_NE(BatchRunDone::report(*document, false, "now").find("BATCH RUN ABORTED at:"), std::string::npos);
    EXPECT_NE(BatchRunDone::report(*document, true, "now").find("All benchmark runs successfully completed."),
              std::string::npos);

    // Records the launch instead of starting a program.
    RecordingLauncher launcher;
    BatchRunDone done(*document, true);
    done.OnInitDialog();
    EXPECT_TRUE(done.openInTallyview());
    ASSERT_EQ(launcher.started.size(), 1u);
    // The document has a save folder but no project files listed, so the program starts with no
    // arguments.
    EXPECT_TRUE(launcher.started[0].arguments.empty());
    EXPECT_EQ(launcher.started[0].program, std::string(app->getExeFolder()) + "/tallyview");
}

TEST_F(DialogsTest, SaveAsBoxKeepsTheUsersChoiceForTheRun)
{
    bool savePictures = true;
    FilePromptRequest request;
    request.open = false;
    request.title = "Save As";
    request.optionText = CQuarzelApp::loadString(61596);
    // The request points at the caller's variable, so the box is both initialised from it and
    // written back to it.
    request.option = &savePictures;
    bool shownChecked = false;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>("fileDialogOption");
        ASSERT_NE(box, nullptr);
        shownChecked = box->isChecked();
        EXPECT_EQ(box->text(), "Save Image &Quality test pictures under Quality folder");
        // Clicked before the dialog is rejected, to show that the change outlives a Cancel.
        box->click();
        dialog.reject();
    });
    EXPECT_EQ(AfxPromptFileName(nullptr, request), "");
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(savePictures) << "unchecked even though the dialog was cancelled";
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        shownChecked = dialog.findChild<QCheckBox*>("fileDialogOption")->isChecked();
        dialog.reject();
    });
    // The same request is used again, and its option is now false.
    AfxPromptFileName(nullptr, request);
    EXPECT_FALSE(shownChecked) << "the next Save As shows it unchecked";
}

// Two accelerators of one name; the on-board one may lose its capability record.
class TwoCards : public HardwareServices {
public:
    TwoCards()
        : onBoard("Direct3D HAL", "Same Card", P_Driver::Direct3DOnboard),
          external("Direct3D HAL", "Same Card", P_Driver::Direct3DExternal)
    {
        // Installs itself as the process-wide hardware and keeps what was there, so that instances
        // can nest and unwind in reverse order.
        m_before = setHardwareServices(this);
    }
    ~TwoCards() override
    {
        // The drivers are members and are about to be destroyed, so neither may remain the
        // initialised one.
        onBoard.deinit();
        external.deinit();
        setHardwareServices(m_before);
    }
    P_Driver* findOnBoardAccelerator() override { return &onBoard; }
    P_Driver* findExternalAccelerator() override { return &external; }
    P_Driver* findNullDriver() override { return nullptr; }
    P_ZBufferFormat* findZBufferFormat(P_Driver*, unsigned) override { return nullptr; }
    R_CPUDriver* isCpuOptimizationAvailable(unsigned) override { return nullptr; }
    int chooseCpuOptimization(int) override { return 0; }
    P_Driver* fitToHardware(int&, unsigned&, unsigned&, unsigned&, unsigned&, unsigned&, P_ZBufferFormat*&) override
    {
        return nullptr;
    }
    unsigned desktopWidth() override { return 1600; }
    unsigned desktopHeight() override { return 1200; }

    // Both drivers carry the same names; only their ids and addresses tell them apart.
    RecordingDriver onBoard;
    RecordingDriver external;

private:
    HardwareServices* m_before;
};

// Adds two equally named cards and a matching system record to the dialog fixture. The cards are
// members and so are installed before SetUp creates the app.
class DisplaySettingsTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // The fits need no project's CPU choice.
        app->setActiveDocument(nullptr);
        info.desktopWidth = 1600;
        info.desktopHeight = 1200;
        info.desktopBits = 32;
        // Each card gets two texture formats, 16 bits as 4444 and 32 bits as 8888. Index 1 points
        // at the second, which the dialog shows as "32-bit, 8888 RGBA".
        for (Struct_3DAcc* record : {&info.onBoardAccelerator, &info.externalAcceleratorInfo}) {
            record->present = 1;
            record->textureStages = 2;
            record->textureFormatCount = 2;
            record->textureFormatBits = {16, 32};
            record->textureFormatRedBits = {4, 8};
            record->textureFormatGreenBits = {4, 8};
            record->textureFormatBlueBits = {4, 8};
            record->textureFormatAlphaBits = {4, 8};
            record->texture32Index = 1;
        }
        app->systemInfo = &info;
        app->onBoardName = "Same Card";
        app->externalName = "Same Card";
    }
    void TearDown() override
    {
        // The app belongs to the base fixture and is destroyed after info, so its pointer has to
        // be cleared here.
        app->systemInfo = nullptr;
        DialogsTest::TearDown();
    }

    Struct_SystemInfo info;
    TwoCards cards;
};

TEST_F(DisplaySettingsTest, AcceleratorsOfOneNameStaySeparateAndTheFitsFollowTheChoice)
{
    DisplaySettingsDialog dialog(*document);
    // The wanted mode is filled in before OnInitDialog, which selects the matching entries from
    // it.
    dialog.fit.width = 800;
    dialog.fit.height = 600;
    dialog.fit.colorBits = 32;
    dialog.fit.frameBuffers = 3;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.fit.driver, &cards.onBoard);
    EXPECT_EQ(dialog.combo(1010)->count(), 2) << "640x480x16 and 800x600x32 fit the desktop's memory";
    EXPECT_EQ(dialog.combo(1010)->currentText(), "800 * 600, 32 bit color");
    EXPECT_EQ(dialog.combo(1014)->count(), 1) << "the stencil format is never offered";
    EXPECT_EQ(dialog.text(1123), "32-bit, 8888 RGBA");
    // Initialising a card to read its abilities must be paired with deinit, before and after the
    // choice changes.
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr) << "no driver stays initialised while the dialog waits";

    dialog.combo(1009)->setCurrentIndex(1);
    // The index was set from code, so the handler for a user's choice is called directly.
    dialog.selectionChanged(1009);
    // Compared by address, because the two names would match either way.
    EXPECT_EQ(dialog.fit.driver, &cards.external) << "the second entry is the external card";
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
}

// A driver whose capability record never comes: the failure is reported, the dialog ends and the
// driver is not left initialised.
class NoRecordDriver : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;
    // Notes the call but supplies no capability record, which is the failure the next test needs.
    void DRV_init(int) override { calls.push_back("init"); }
};

TEST_F(DisplaySettingsTest, AFailingAcceleratorIsReportedAndLeftDeinitialised)
{
    NoRecordDriver broken("Direct3D HAL", "Broken", P_Driver::Direct3DOnboard);
    // Takes over from the fixture's cards while it exists and hands back to them when destroyed.
    // The card is null until it is set, which must happen before the dialog runs.
    struct Broken : TwoCards {
        P_Driver* card = nullptr;
        P_Driver* findOnBoardAccelerator() override { return card; }
    } machine;
    machine.card = &broken;
    DisplaySettingsDialog dialog(*document);
    // No whenShown callback is registered: the dialog has to end by itself.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, "The accelerator has no capability record.");
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
    EXPECT_EQ(broken.calls.back(), "deinit");
}

TEST_F(DialogsTest, SystemInfoPagesShowTheRecordAsTheUserReadsIt)
{
    Struct_SystemInfo info;
    info.processorFeatures = 1 | 8;
    info.totalMemory.value = 200u * 1024 * 1024;
    // One byte over 200MB, enough to show 201MB, while the exact 200MB stays as it is.
    info.freeMemory.value = 200u * 1024 * 1024 + 1;
    // A size of zero means it was not found and is shown as "Unknown", not as 0KB.
    info.l2Cache.value = 0;
    info.l1Cache.value = 65536;
    // Each word holds two 16-bit parts, high part first: 22 and 3, then 6 and 0. They print as
    // 22.03.06.0000, the last part with four digits.
    info.directDrawVersionHigh = 22u << 16 | 3;
    info.directDrawVersionLow = 6u << 16;
    const PageTexts system = systemPageTexts(info);
    EXPECT_EQ(system.at(1089), "200MB");
    EXPECT_EQ(system.at(1012), "201MB") << "rounded up";
    EXPECT_EQ(system.at(1084), "22.03.06.0000");
    const PageTexts processor = processorPageTexts(info);
    EXPECT_EQ(processor.at(1085), "SSE, MMX");
    EXPECT_EQ(processor.at(1087), "Unknown");
    EXPECT_EQ(processor.at(1086), "64KB");
    info.processorFeatures = 0;
    EXPECT_EQ(processorPageTexts(info).at(1085), "Not detected");

    Struct_3DAcc card;
    card.capabilities = 0x1 | 0x4 | 0x8000 | 0x20 | 0x200000 | 0x400000;
    card.zFormatCount = 2;
    // The two arrays are read in parallel: 16 bits with no stencil is listed plainly, 24 bits with
    // 8 gets the stencil text.
    card.zFormatBits = {16, 24};
    card.zFormatStencilBits = {0, 8};
    card.textureStages = 2;
    EXPECT_EQ(acceleratorFeatures(card),
              (std::vector<std::string>{"16-Bit Rendering", "32-Bit Rendering", "16-Bit Z-Buffer",
                                        "24-Bit Z-Buffer, 8-Bit Stencil Buffer", "2 Textures In Single Pass",
                                        "Edge Antialiasing", "Bilinear Filtering", "S3 Texture Compression"}));
    card.textureStages = 1;
    EXPECT_EQ(acceleratorFeatures(card).size(), 7u) << "one texture per pass is not listed";
    card.textureFormatCount = 2;
    card.textureFormatBits = {16, 16};
    // The channel widths make up the name. With an alpha width of 0 both the digit and the A are
    // left out, so 5, 6, 5, 0 reads "565 RGB".
    card.textureFormatRedBits = {4, 5};
    card.textureFormatGreenBits = {4, 6};
    card.textureFormatBlueBits = {4, 5};
    card.textureFormatAlphaBits = {4, 0};
    EXPECT_EQ(acceleratorTextureFormats(card), (std::vector<std::string>{"16-bit, 4444 RGBA", "16-bit, 565 RGB"}));
    card.certified = 1;
    // The certified mark is added to whatever version text there is, even "N/A".
    card.driverVersion = "N/A";
    EXPECT_EQ(acceleratorPageTexts(card).at(1099), "N/A (Certified)");

    Struct_SystemInfo none;
    SystemInfoSheet sheet(none);
    EXPECT_EQ(sheet.GetPageCount(), 3) << "no accelerator present, no accelerator page";
}

}  // namespace
