/*
 * Builds the project's main form, five numbered groups of labels and buttons, and handles the
 * commands that the buttons share with the frame's menu. Labels and buttons sit in two maps keyed
 * by control number, and the refresh finds them by the numbers the constructor used. A settings
 * handler copies the document's values into a dialog, writes them back only when the dialog is
 * accepted, then calls projectChanged so that the form is refreshed. The run handlers go ahead
 * only while the application is idle, check what the run needs, and then hand control to the
 * application.
 */
#include "quarzel_ui/CQuarzelView.h"

#include "quarzel_ui/BatchWizard.h"
#include "quarzel_ui/DisplaySettingsDialog.h"
#include "quarzel_ui/ProjectDialogs.h"
#include "quarzel_ui/SystemInfoPages.h"
#include "quarzel_ui/TestSheet.h"
#include "quarzel_ui/ViewSummary.h"

#include "afx/MessageBox.h"
#include "afx_widgets/CMDIFrameWnd.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunControl.h"
#include "quarzel_windows/CDemoResolution.h"
#include "projectfile/Struct_SystemInfo.h"
#include "qe_core/P_Driver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include <cmath>

namespace {

// Numbers of texts that CQuarzelApp::loadString supplies for the message boxes below.
constexpr unsigned kNoTestSelected = 61572;
constexpr unsigned kLowMemoryQuestion = 61589;
constexpr unsigned kDemoNeedsBuffering = 61597;
// A machine whose rounded-up memory is below this is asked about before a benchmark starts.
constexpr double kComfortableMegabytes = 64.0;
// Upper limit on the wait for the main window to become active before a batch run.
constexpr qint64 kFocusSettleMilliseconds = 2000;

// Button numbers: they key m_buttons and also form the object names, so 1059 becomes "button1059".
constexpr int kBenchmark = 1059;
constexpr int kDemo = 1106;
// One number serves both the button and the menu command, so it is cast to UINT where the menu
// table needs that type.
constexpr int kBatch = 32806;
constexpr int kTallyview = 1010;
constexpr int kSystemInfo = 1107;
constexpr int kHelp = 1013;
constexpr UINT kMenuBenchmark = 32792;
constexpr UINT kMenuDemo = 32787;
constexpr int kDescription = 1011;
constexpr int kOptions = 1009;
constexpr UINT kMenuDescription = 32785;
constexpr UINT kMenuOptions = 32784;
constexpr int kSelectTests = 1007;
constexpr UINT kMenuSelectTests = 32780;
constexpr int kDisplaySettings = 1008;
constexpr UINT kMenuDisplaySettings = 32779;
constexpr UINT kMenuSystemInfo = 32790;

// The project's name in its fixed place of two lines: wrapped at words (anywhere inside a word
// longer than a line), the last line cut with "..." when the name goes on beyond it. However long
// the name, the form keeps its layout.
class FittedName final : public QLabel {
public:
    explicit FittedName(QWidget* parent) : QLabel(parent)
    {
        // Ignoring the width hint keeps a long name from widening its grid column; the label takes
        // whatever width the layout leaves it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The height comes from the font in force now, so the view's font has to be set before
        // this label is created.
        setFixedHeight(kLines * fontMetrics().lineSpacing());
    }

protected:
    // Replaces QLabel's own painting, which cannot both wrap and elide. The text layout breaks the
    // name line by line; every line but the last is drawn as laid out, and the last is drawn as an
    // elided string.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect box = contentsRect();
        const QFontMetrics metrics = fontMetrics();
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (int shown = 0; shown < kLines; ++shown) {
            QTextLine line = layout.createLine();
            // An invalid line means the text is used up, so a short name leaves the second line
            // blank.
            if (!line.isValid())
                break;
            // The break position is decided when the width is set, so this has to come before the
            // next line is created.
            line.setLineWidth(box.width());
            const int top = box.top() + shown * metrics.lineSpacing();
            if (shown == kLines - 1) {
                // Takes everything from the start of this line to the end of the name, not just
                // what fits, because elidedText adds the dots only when it sees the overflow.
                // simplified turns line breaks into spaces, as this is drawn as a single line.
                const QString rest = text().mid(line.textStart()).simplified();
                // drawText with a point places the baseline, hence the added ascent, while
                // QTextLine::draw further down takes the top left corner.
                painter.drawText(QPoint(box.left(), top + metrics.ascent()),
                                 metrics.elidedText(rest, Qt::ElideRight, box.width()));
                break;
            }
            line.draw(&painter, QPointF(box.left(), top));
        }
        layout.endLayout();
    }

private:
    static constexpr int kLines = 2;
};

}  // namespace

// Lays out the groups, connects the buttons and, when there is a frame, its menu commands. A null
// frame is allowed; the buttons then work without a menu.
CQuarzelView::CQuarzelView(CQuarzelDoc& document, CMDIFrameWnd* frame) : CFormView(document), m_frame(frame)
{
    setObjectName("CQuarzelView");
    // Set before any child is made, so the children inherit it and FittedName measures its height
    // with it.
    QFont arial("Arial");
    arial.setPixelSize(11);
    setFont(arial);
    auto* grid = new QGridLayout(this);

    grid->setSpacing(6);
    // Adds a captioned box with its icon in column 0 over four rows, leaving columns 1 and 2 for
    // the contents. The returned layout is the inner one, to be filled by addLine and addButton.
    const auto addGroup = [&](int row, int column, int rows, const char* caption, const char* icon) {
        auto* box = new QGroupBox(caption, this);
        auto* layout = new QGridLayout(box);
        layout->setVerticalSpacing(2);
        layout->setContentsMargins(6, 4, 6, 4);
        auto* picture = new QLabel(box);
        picture->setPixmap(QPixmap(icon));
        layout->addWidget(picture, 0, 0, 4, 1, Qt::AlignTop);
        grid->addWidget(box, row, column, rows, 1);
        return layout;
    };
    // Adds a value label and registers it in m_labels, where OnUpdate looks it up. With a caption
    // the value goes to column 2; with a null caption it starts in column 1 and spans both
    // columns.
    const auto addLine = [&](QGridLayout* layout, int row, const char* caption, int id) {
        if (caption)
            layout->addWidget(new QLabel(caption, this), row, 1);
        auto* value = new QLabel(this);
        value->setObjectName(QString("static%1").arg(id));
        m_labels[id] = value;
        layout->addWidget(value, row, caption ? 2 : 1, 1, caption ? 1 : 2);
    };
    // Registers the button in m_buttons, which the connections below index by number, so a button
    // must be added before it is connected.
    const auto addButton = [&](QGridLayout* layout, int row, int column, const char* caption, int id) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString("button%1").arg(id));
        m_buttons[id] = button;
        layout->addWidget(button, row, column);
        return button;
    };

    QGridLayout* description = addGroup(0, 0, 1, "1. Project Description", ":/quarzel/group_description.png");
    // Made by hand rather than by addLine because it needs the fitted label class; it is
    // registered in m_labels all the same.
    auto* name = new FittedName(this);
    name->setObjectName("static1065");
    m_labels[1065] = name;
    description->addWidget(name, 0, 1, 1, 2);
    addButton(description, 1, 2, "Ed&it...", 1011);

    // Spans grid rows 0 and 1, beside the description and options groups.
    QGridLayout* tests = addGroup(0, 1, 2, "2. Selected Tests", ":/quarzel/group_tests.png");
    // The table's order is the order on screen; the numbers only tie each line to its text in
    // OnUpdate.
    const struct {
        const char* caption;
        int id;
    } testLines[] = {{"Game 1 - Race:", 1057},          {"Game 2 - First Person:", 1058},
                     {"Synthetic CPU 3D Speed:", 1061}, {"Fill Rate:", 1056},
                     {"Texture Rendering Speed:", 1060}, {"Bump Mapping:", 1066},
                     {"Texture Filtering Speed:", 1062}, {"n Pixel Polygons:", 1055},
                     {"Image Quality:", 1063}};
    // Counts on through the loop: nine lines fill rows 0 to 8, and the button below lands in row
    // 9.
    int row = 0;
    for (const auto& line : testLines)
        addLine(tests, row++, line.caption, line.id);
    addButton(tests, row, 2, "&Change...", 1007);

    QGridLayout* options = addGroup(1, 0, 1, "3. Testing Options", ":/quarzel/group_options.png");
    addLine(options, 0, "Looping:", 1023);
    addLine(options, 1, "Repeat:", 1024);
    addLine(options, 2, "Titles:", 1027);
    addLine(options, 3, "Sounds:", 1025);
    addButton(options, 4, 2, "Ch&ange...", 1009);

    QGridLayout* display = addGroup(2, 0, 1, "4. Display and CPU Settings", ":/quarzel/group_display.png");
    addLine(display, 0, nullptr, 1020);
    addLine(display, 1, nullptr, 1021);
    // Two values share one row: the text of 1026, the fixed words "Z-Buffer,", then the text of
    // 1022. The pair needs a row layout of its own because the grid has only two columns for
    // contents.
    auto* zLine = new QHBoxLayout;
    zLine->setSpacing(4);
    for (int id : {1026, 1022}) {
        auto* value = new QLabel(this);
        value->setObjectName(QString("static%1").arg(id));
        m_labels[id] = value;
        zLine->addWidget(value);
        if (id == 1026)
            zLine->addWidget(new QLabel("Z-Buffer,", this));
    }
    zLine->addStretch();
    display->addLayout(zLine, 2, 1, 1, 2);
    addLine(display, 3, "Using", 1028);
    addButton(display, 4, 2, "Cha&nge...", 1008);

    QGridLayout* run = addGroup(2, 1, 1, "5. Run", ":/quarzel/group_run.png");
    addButton(run, 0, 1, "&Benchmark", kBenchmark)->setDefault(true);
    addButton(run, 1, 1, "&Demo Mode", kDemo);
    addButton(run, 2, 1, "Ba&tch Run", kBatch);
    addButton(run, 0, 2, "Tallyvie&w", kTallyview);
    addButton(run, 1, 2, "&System Info", kSystemInfo);
    addButton(run, 2, 2, "Hel&p...", kHelp);

    // The view is the context object of these connections, so Qt drops them when the view is
    // destroyed.
    connect(m_buttons[kBenchmark], &QPushButton::clicked, this, [this] { OnBenchmark(); });
    connect(m_buttons[kDemo], &QPushButton::clicked, this, [this] { OnDemo(); });
    connect(m_buttons[kTallyview], &QPushButton::clicked, this, [] { quarzelApp()->startTallyview(nullptr); });
    connect(m_buttons[kHelp], &QPushButton::clicked, this, [] { quarzelApp()->WinHelp(); });
    // The frame's command shows the machine's memory in full, as the application read it.
    connect(m_buttons[kSystemInfo], &QPushButton::clicked, this, [this] {
        // Without a frame there is no menu command to run, so the information is shown directly,
        // with the view as parent.
        if (m_frame)
            m_frame->runCommand(kMenuSystemInfo);
        else
            showSystemInfo(this);
    });
    connect(m_buttons[kDescription], &QPushButton::clicked, this, [this] { OnProjectDescription(); });
    connect(m_buttons[kOptions], &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(m_buttons[kSelectTests], &QPushButton::clicked, this, [this] { OnSelectTests(); });
    connect(m_buttons[kDisplaySettings], &QPushButton::clicked, this, [this] { OnDisplaySettings(); });
    connect(m_buttons[kBatch], &QPushButton::clicked, this, [this] { OnBatchRun(); });
    // The demo comes with the demo.
    m_buttons[kDemo]->setEnabled(document.demoElement != nullptr);
    // Checked once, when the view is built; a file that appears later is not noticed until another
    // view is made.
    m_buttons[kTallyview]->setEnabled(QFileInfo::exists(QString(quarzelApp()->getExeFolder()) + "/tallyview"));

    // The menu commands lead to the same handlers as the buttons, and each gets an update check
    // that ties it to the idle state.
    if (m_frame) {
        m_frame->onCommand(kMenuBenchmark, [this] { OnBenchmark(); });
        m_frame->onUpdate(kMenuBenchmark, [this] { return isIdle(); });
        // The pairs must all have one type for the list to be deduced, which is why kBatch is
        // converted to UINT here.
        for (auto [command, handler] : {std::pair{kMenuDescription, &CQuarzelView::OnProjectDescription},
                                        std::pair{kMenuOptions, &CQuarzelView::OnOptions},
                                        std::pair{kMenuSelectTests, &CQuarzelView::OnSelectTests},
                                        std::pair{kMenuDisplaySettings, &CQuarzelView::OnDisplaySettings},
                                        std::pair{UINT(kBatch), &CQuarzelView::OnBatchRun}}) {
            // The member pointer is captured by value, since the loop variable is gone by the time
            // the command is chosen.
            m_frame->onCommand(command, [this, handler] { (this->*handler)(); });
            m_frame->onUpdate(command, [this] { return isIdle(); });
        }
        // The menu command is connected under the same condition that enables the demo button.
        if (document.demoElement) {
            m_frame->onCommand(kMenuDemo, [this] { OnDemo(); });
            m_frame->onUpdate(kMenuDemo, [this] { return isIdle(); });
        }
    }
}

// The command handlers held by the frame capture this view, so they are replaced with null before
// the view goes away. The frame must therefore still exist at this point.
CQuarzelView::~CQuarzelView()
{
    if (m_frame) {
        m_frame->onCommand(kMenuBenchmark, nullptr);
        m_frame->onCommand(kMenuDemo, nullptr);
        m_frame->onCommand(kMenuDescription, nullptr);
        m_frame->onCommand(kMenuOptions, nullptr);
        m_frame->onCommand(kMenuSelectTests, nullptr);
        m_frame->onCommand(kMenuDisplaySettings, nullptr);
        m_frame->onCommand(kBatch, nullptr);
    }
}

// The cast is unchecked and relies on the constructor, which accepts only a CQuarzelDoc and passes
// it to the base class.
CQuarzelDoc& CQuarzelView::document() const
{
    return static_cast<CQuarzelDoc&>(GetDocument());
}

// Gives null for an unknown number; find is used because operator[] would insert an empty entry.
QLabel* CQuarzelView::summaryLabel(int id) const
{
    const auto found = m_labels.find(id);
    return found == m_labels.end() ? nullptr : found->second;
}

QPushButton* CQuarzelView::button(int id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

// Also false when there is no application object, so the menu commands are then reported as
// unavailable.
bool CQuarzelView::isIdle() const
{
    return quarzelApp() && quarzelApp()->runState == CQuarzelApp::Idle;
}

// Rewrites the labels from a fresh summary of the document and the application, keeping no state
// of its own. The application object must exist.
void CQuarzelView::OnUpdate()
{
    const ViewSummary summary = summarizeProject(document(), *quarzelApp());
    // The lookup does not check its result, so a number used here must have been registered by the
    // constructor.
    const auto set = [this](int id, const std::string& text) { m_labels[id]->setText(QString::fromStdString(text)); };
    set(1065, summary.projectName);
    set(1022, summary.frameBuffer);
    set(1026, summary.zBuffer);
    // An empty platform name leaves the label's previous text in place.
    if (!summary.platform.empty())
        set(1020, summary.platform);
    set(1021, summary.mode);
    set(1028, summary.optimization);
    set(1023, summary.looping);
    set(1027, summary.titles);
    set(1025, summary.sounds);
    set(1024, summary.repeat);
    set(1057, summary.game1);
    set(1058, summary.game2);
    set(1061, summary.cpu);
    set(1062, summary.filtering);
    set(1055, summary.polygons);
    set(1056, summary.fillRate);
    set(1066, summary.bumpMapping);
    set(1060, summary.textures);
    set(1063, summary.quality);
}

// Starts a benchmark after three checks in order: the application is idle, at least one test is
// selected, and the user accepts low memory if there is little. Refusing at any of them leaves
// everything as it was.
void CQuarzelView::OnBenchmark()
{
    CQuarzelApp& app = *quarzelApp();
    if (app.runState != CQuarzelApp::Idle)
        return;
    // Starting from null asks for the first selected element, so a null answer means that nothing
    // is selected.
    if (!app.nextSelectedElement(nullptr)) {
        AfxMessageBox(CQuarzelApp::loadString(kNoTestSelected), MB_ICONINFORMATION);
        return;
    }
    // Rounding up keeps a machine slightly short of the limit from being questioned: 63.2 becomes
    // 64 and passes, 62.9 becomes 63 and asks. Without system information the question is skipped.
    if (app.systemInfo && std::ceil(shownAmount(app.systemInfo->totalMemory)) < kComfortableMegabytes &&
        AfxMessageBox(CQuarzelApp::loadString(kLowMemoryQuestion), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    startRun(app, CQuarzelApp::Benchmark);
}

// Starts the demo, if need be at a smaller mode that is written into the settings for the length
// of the startRun call only.
void CQuarzelView::OnDemo()
{
    CQuarzelApp& app = *quarzelApp();
    if (app.runState != CQuarzelApp::Idle || !document().demoElement)
        return;
    Struct_Template& settings = document().project->templateFile.settings;
    // A single frame buffer is not enough for the demo; the user gets a message and the settings
    // stay as they are.
    if (settings.frameBuffers == 1) {
        AfxMessageBox(CQuarzelApp::loadString(kDemoNeedsBuffering), MB_ICONINFORMATION);
        return;
    }
    // Copies taken before the settings may be changed, used to restore them after the run has been
    // started.
    const unsigned width = settings.width, height = settings.height;
    // One dimension over the limit is enough: 800x600 brings up the question, 640x480 goes
    // straight on.
    if (width > 640 || height > 480) {
        CDemoResolution advice(this);
        const int choice = advice.DoModal();
        if (choice == IDOK) {
            // The run starts at 640x480; the project keeps its own mode.
            settings.width = 640;
            settings.height = 480;
        } else if (choice != CDemoResolution::kUseSelected) {
            // Neither OK nor the wish to keep the selected mode, so nothing is started; the
            // settings have not been touched yet.
            return;
        }
    }
    // startRun has to read the mode before it returns, because the next two lines put back, for
    // example, 1024x768. projectChanged is not called, so this passing change does not mark the
    // document as modified.
    startRun(app, CQuarzelApp::Demo);
    settings.width = width;
    settings.height = height;
}

// Common end of the accepted settings dialogs: call it after the new values are stored, since the
// views read the document when they update.
void CQuarzelView::projectChanged()
{
    document().SetModifiedFlag();
    document().UpdateAllViews();
}

// The dialog edits copies, so cancelling leaves the project untouched.
void CQuarzelView::OnProjectDescription()
{
    Struct_Project& project = document().project->project;
    ProjectName dialog(this);
    dialog.name = project.name;
    dialog.comments = project.comments;
    if (dialog.DoModal() != IDOK)
        return;
    project.name = dialog.name;
    project.comments = dialog.comments;
    projectChanged();
}

void CQuarzelView::OnOptions()
{
    Struct_Template& settings = document().project->templateFile.settings;
    Options dialog(this);
    // Filled by position, so the order here must follow the members of the dialog's words.
    dialog.words = {settings.benchmarkLooping, settings.titleScreensOff, settings.repeatCount, settings.demoLooping,
                    settings.demoSoundOff};
    if (dialog.DoModal() != IDOK)
        return;
    // Brings a dialog word down to 0 or 1: exactly 1 stays 1, and another value such as 2 becomes
    // 0. The repeat count is a number rather than a switch and is stored unchanged.
    const auto flag = [](uint32_t word) { return word == 1 ? 1u : 0u; };
    settings.benchmarkLooping = flag(dialog.words.benchmarkLooping);
    settings.titleScreensOff = flag(dialog.words.titleScreensOff);
    settings.repeatCount = dialog.words.repeatCount;
    settings.demoLooping = flag(dialog.words.demoLooping);
    settings.demoSoundOff = flag(dialog.words.musicOff);
    projectChanged();
}

void CQuarzelView::OnSelectTests()
{
    Struct_Template& settings = document().project->templateFile.settings;
    // The stored count is capped at the array's capacity before it is used to build the range
    // passed to the sheet.
    const uint32_t count = std::min(settings.selectedCount, Struct_Template::kMaxSelectedTests);
    TestSheet sheet(document(), {settings.selectedTests.begin(), settings.selectedTests.begin() + count}, this);
    if (sheet.DoModal() != IDOK)
        return;
    // Clears the slots beyond a shorter new list: going from five tests to three leaves zeros in
    // the last two instead of old entries.
    settings.selectedTests.fill(0);
    settings.selectedCount = static_cast<uint32_t>(sheet.selection.size());
    std::copy(sheet.selection.begin(), sheet.selection.end(), settings.selectedTests.begin());
    projectChanged();
}

// The values come from two places: the driver and Z format belong to the document itself, the rest
// to the project's settings. They are gathered into the dialog's fit and split up again on
// acceptance.
void CQuarzelView::OnDisplaySettings()
{
    CQuarzelDoc& doc = document();
    Struct_Template& settings = doc.project->templateFile.settings;
    DisplaySettingsDialog dialog(doc, this);
    dialog.fit.driver = doc.driver;
    dialog.fit.zFormat = doc.zBufferFormat;
    dialog.fit.width = settings.width;
    dialog.fit.height = settings.height;
    dialog.fit.colorBits = settings.colorBits;
    dialog.fit.frameBuffers = settings.frameBuffers;
    dialog.fit.zBits = settings.zBits;
    dialog.cpuChoice = static_cast<int>(settings.cpuOptimization);
    if (dialog.DoModal() != IDOK)
        return;
    // A null driver keeps the document's driver and platform, while the other values are still
    // taken over. A driver with neither of the two numbers below changes the driver but leaves the
    // platform number alone.
    if (P_Driver* driver = dialog.fit.driver) {
        doc.driver = driver;
        if (driver->getID() == P_Driver::Direct3DOnboard)
            settings.platform = 0;
        else if (driver->getID() == P_Driver::Direct3DExternal)
            settings.platform = 1;
    }
    doc.zBufferFormat = dialog.fit.zFormat;
    settings.width = dialog.fit.width;
    settings.height = dialog.fit.height;
    settings.colorBits = dialog.fit.colorBits;
    settings.frameBuffers = dialog.fit.frameBuffers;
    settings.zBits = dialog.fit.zBits;
    settings.cpuOptimization = static_cast<uint32_t>(dialog.cpuChoice);
    projectChanged();
}

// Runs the wizard, copies its choices into the document, resets the progress counters, and hands
// over to the application, which works from the document's batch fields.
void CQuarzelView::OnBatchRun()
{
    CQuarzelApp* app = quarzelApp();
    if (!app || app->runState != CQuarzelApp::Idle)
        return;
    CQuarzelDoc& doc = document();
    CBRSheet sheet(doc, *app, this);
    // The wizard reports completion with its own code, not IDOK; anything else leaves the earlier
    // batch data in place.
    if (sheet.DoModal() != ID_WIZFINISH)
        return;
    // The focus goes back to the main window before the run's display window takes it: a late
    // activation of the main window would read as the user leaving the run.
    window()->activateWindow();
    QElapsedTimer settling;
    settling.start();
    // Activation arrives as an event, so events are processed in slices of up to 10 ms while
    // waiting. The time limit lets the batch go on even if the window system never grants the
    // focus.
    while (QApplication::activeWindow() != window() && settling.elapsed() < kFocusSettleMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const BatchChoices& choices = sheet.choices;
    // Creates only the last folder of the path, so its parent has to exist already.
    QDir().mkdir(QString::fromStdString(choices.saveFolder));
    // Empties the groups first, as codes are appended below and those of an earlier batch would
    // otherwise stay.
    for (CQuarzelDoc::BatchGroup& group : doc.batchGroups)
        group = CQuarzelDoc::BatchGroup();
    // Sorts each code into its group; a code with no group (a negative index) is skipped, and so
    // is one that finds its group full.
    for (uint32_t code : choices.codes)
        if (const int g = batchGroupOf(code); g >= 0) {
            CQuarzelDoc::BatchGroup& group = doc.batchGroups[static_cast<size_t>(g)];
            if (group.count < CQuarzelDoc::kBatchCodes)
                group.codes[group.count++] = code;
        }
    doc.saveFolder = choices.saveFolder;
    doc.customFileName = choices.customFileName;
    doc.customProjectName = choices.customProjectName;
    doc.bCustomFileName = choices.customFileNameOn;
    doc.bBatchNumberSequence = choices.batchNumberSequence;
    doc.bCustomProjectName = choices.customProjectNameOn;
    doc.bAppendTestSettings = choices.appendTestSettings;
    doc.batchTests.fill(0);
    // Capped by the size of the fixed array; the same count then limits the copy, so both always
    // agree.
    doc.batchTestCount = static_cast<uint32_t>(std::min(choices.tests.size(), doc.batchTests.size()));
    std::copy_n(choices.tests.begin(), doc.batchTestCount, doc.batchTests.begin());
    // Progress starts from zero for the new batch, and the total is taken from the wizard's
    // choices.
    doc.runsSaved = 0;
    doc.failures = 0;
    doc.totalCombinations = choices.runs();
    doc.savedPaths.removeAll();
    // Comes last, since the folder, groups, tests and counters must all be in place before the
    // first run.
    app->continueBatchRun();
}
