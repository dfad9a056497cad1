/*
 * Runs a four-step wizard that gathers the settings for a batch of benchmark runs. The sheet owns
 * one set of choices, filled before the first step appears from the stored profile, or from
 * defaults when that cannot be read. The first three steps copy the choices into their controls
 * when they become active, and write them back and check them when they are left. The last step
 * shows a summary and checks again on Finish. The choices return to the profile unless the wizard
 * was cancelled.
 */
#include "quarzel_ui/BatchWizard.h"

#include "quarzel_ui/BrowseFolder.h"
#include "quarzel_ui/CCustomTreeCtrl.h"
#include "quarzel_ui/DialogControls.h"
#include "quarzel_ui/TestSheet.h"

#include "afx/CWinApp.h"
#include "afx/MessageBox.h"
#include "os/UserFolders.h"
#include "quarzel/BaseElement.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBatchRun = 61623;
constexpr unsigned kOf = 61468;
constexpr unsigned kImageQualityQuestion = 61635;
constexpr uint32_t kImageQualityTests[] = {22, 23};
constexpr const char* kSection = "Batch Run";

struct CodeGroup {
    const char* name;
    std::vector<uint32_t> codes;
};

// This is the order on screen and also the order in which ticked codes land in choices.codes, so
// 503 comes before 502. A code added here needs a case in batchCodeLabel too, or its label is
// empty.
const CodeGroup kCodeGroups[] = {
    {"Rendering Platform", {2, 3}},
    {"Screen Resolution", {101, 102, 103, 104, 105, 106}},
    {"Color Depth", {201, 202}},
    {"Z-Buffer Depth", {301, 302, 303}},
    {"Frame Buffer", {401, 402, 403}},
    {"CPU Optimization", {503, 502, 504}},
};

// Wide enough for the accelerators' display names, which the custom names start as.
int nameWidth(const QLineEdit& edit)
{
    const CQuarzelApp* app = quarzelApp();
    int widest = edit.fontMetrics().horizontalAdvance(QString(24, 'x'));
    for (const std::string& name : {app ? app->onBoardName : std::string(), app ? app->externalName : std::string(),
                                    std::string(CQuarzelApp::loadString(61459)), std::string(CQuarzelApp::loadString(61460))})
        widest = std::max(widest, edit.fontMetrics().horizontalAdvance(QString::fromStdString(name)));
    // The frame and the text margins of the edit.
    return widest + 16;
}

// The wizard's side picture: a column of the benchmark's colours with a chequered floor.
QPixmap sidePicture()
{
    QPixmap picture(110, 300);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(15, 40, 110));
    sky.setColorAt(1, QColor(60, 130, 210));
    painter.fillRect(picture.rect(), sky);
    // Six tiles of 19 pixels make 114, so the floor covers the 110-pixel width and is clipped at
    // the right. Its rows grow more opaque downwards, from alpha 60 to 160.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            if ((row + column) % 2 == 0)
                painter.fillRect(column * 19, 190 + row * 19, 19, 19, QColor(255, 255, 255, 60 + row * 20));
    painter.setPen(QPen(QColor(255, 210, 80), 3));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawEllipse(QPointF(55, 95), 32, 32);
    painter.drawLine(QPointF(55, 63), QPointF(55, 127));
    painter.drawLine(QPointF(23, 95), QPointF(87, 95));
    return picture;
}

// A wizard step: the side picture, the step's heading and its controls.
QVBoxLayout* stepLayout(QWidget* page, const char* heading)
{
    auto* outer = new QHBoxLayout(page);
    auto* picture = new QLabel(page);
    picture->setPixmap(sidePicture());
    picture->setAlignment(Qt::AlignTop);
    outer->addWidget(picture);
    auto* layout = new QVBoxLayout;
    auto* label = new QLabel(heading, page);
    label->setObjectName("heading");
    layout->addWidget(label);
    outer->addLayout(layout, 1);
    return layout;
}

}  // namespace

const char* batchCodeLabel(uint32_t code)
{
    switch (code) {
    case 2: return "Internal";
    case 3: return "External";
    case 101: return "640 * 480";
    case 102: return "800 * 600";
    case 103: return "1024 * 768";
    case 104: return "1152 * 864";
    case 105: return "1280 * 1024";
    case 106: return "1600 * 1200";
    case 201: return "16-bit color";
    case 202: return "32-bit color";
    case 301: return "16-bit";
    case 302: return "24-bit";
    case 303: return "32-bit";
    case 401: return "Single";
    case 402: return "Double";
    case 403: return "Triple";
    case 502: return "Intel(r) Pentium(r) III";
    case 503: return "Intel(r) processor";
    case 504: return "AMD 3DNow!(tm)";
    default: return "";
    }
}

// CBRTests reads the document while it is being built, so m_document has to be set before the
// pages are made. The choices are not loaded yet; DoModal does that.
CBRSheet::CBRSheet(CQuarzelDoc& document, CWinApp& app, QWidget* parent)
    : CPropertySheet(CQuarzelApp::loadString(kBatchRun), parent), m_document(document), m_app(app)
{
    SetWizardMode();
    AddPage(new CBRSettings(*this));
    AddPage(new CBRTests(*this));
    AddPage(new CBRSaving(*this));
    AddPage(new CBRFinish(*this));
}

// The profile has to be loaded before the dialog opens, since the first page fills its tree from
// the choices when it becomes active. Cancelling skips the store, so the profile keeps what it
// had.
int CBRSheet::DoModal()
{
    loadProfile();
    const int result = CPropertySheet::DoModal();
    if (result != IDCANCEL)
        storeProfile();
    return result;
}

// The processor choice decides the last code: a result of 3 adds 503, labelled "Intel(r)
// processor". A result outside 2 to 4 adds nothing, and the defaults then hold no CPU code.
std::vector<uint32_t> CBRSheet::defaultCodes()
{
    std::vector<uint32_t> codes = {2, 101, 102, 103, 201, 202, 301, 403};
    if (const int choice = chooseCpuOptimization(-1); choice >= 2 && choice <= 4)
        codes.push_back(500 + static_cast<uint32_t>(choice));
    return codes;
}

void CBRSheet::takeDefaults()
{
    choices = BatchChoices();
    choices.codes = defaultCodes();
    const CQuarzelApp* app = quarzelApp();
    choices.saveFolder = cutBatchText(userDocumentsFolder());
    // Platform 0 selects the on-board accelerator's name, another value the external one's. That
    // name seeds both custom names; with no application object they start empty.
    const bool onBoard = m_document.project->templateFile.settings.platform == 0;
    const std::string accelerator = app ? (onBoard ? app->onBoardName : app->externalName) : std::string();
    choices.customFileName = cutBatchText(accelerator);
    choices.customProjectName = cutBatchText(accelerator);
    // Tests are taken in document order until the list holds kMaxNumbers; further elements are
    // left out without a message.
    for (const BaseElement* element : m_document.elementList)
        if (choices.tests.size() < BatchChoices::kMaxNumbers)
            choices.tests.push_back(m_document.elementIdOf(element));
}

// A key with no entry comes back as "-" or -1, which sets it apart from an empty text or a zero.
// If readBatchProfile fails, the defaults replace the whole set instead of filling gaps.
void CBRSheet::loadProfile()
{
    BatchProfileReader reader;
    reader.text = [this](const char* key) { return m_app.GetProfileString(kSection, key, "-"); };
    reader.number = [this](const char* key) { return static_cast<int>(m_app.GetProfileInt(kSection, key, -1)); };
    if (!readBatchProfile(reader, choices))
        takeDefaults();
}

void CBRSheet::storeProfile()
{
    for (const auto& [key, value] : batchProfileTexts(choices))
        m_app.WriteProfileString(kSection, key.c_str(), value.c_str());
    for (const auto& [key, value] : batchProfileNumbers(choices))
        m_app.WriteProfileInt(kSection, key.c_str(), value);
}

// The whole set is checked, not just the part the calling page shows. A result of 0 means no
// objection, another value is the id of the message to show, and false makes the page stay open.
bool CBRSheet::fullCheck()
{
    const unsigned message = checkBatchChoices(choices);
    if (message == 0)
        return true;
    // The file-name rule lists characters and carries no icon.
    AfxMessageBox(CQuarzelApp::loadString(message), message == 61639 ? MB_OK : MB_ICONINFORMATION);
    return false;
}

std::string CBRSheet::estimateText() const
{
    return estimatedTestTime(m_document, choices.tests, choices.runs());
}

CBRSettings::CBRSettings(CBRSheet& sheet) : CPropertyPage("Batch Run Wizard - Step 1 of 4"), m_sheet(sheet)
{
    QVBoxLayout* layout = stepLayout(this, "&Select the rendering and CPU options you want to test.");
    m_tree = new CCustomTreeCtrl(CCustomTreeCtrl::Pictures::Settings, this);
    m_tree->setObjectName("tree1143");
    m_tree->setMinimumSize(280, 260);
    layout->addWidget(m_tree);
    findChild<QLabel*>("heading")->setBuddy(m_tree);
    // Images 1 and 2 are the tree's check boxes, so the six groups take 3 to 8, which a click does
    // not toggle. Their data of -1 matches none of the codes.
    int image = 3;
    for (const CodeGroup& group : kCodeGroups) {
        QTreeWidgetItem* root = m_tree->insertItem(group.name, nullptr, -1, image++);
        for (uint32_t code : group.codes)
            m_tree->insertItem(batchCodeLabel(code), root, static_cast<int>(code), 1);
        root->setExpanded(true);
    }
    m_tree->scrollToItem(m_tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
    // The tree calls this after a mouse or key press but not from setAll or setOne, so code that
    // changes ticks itself must call recount() afterwards.
    m_tree->setNotify([this] { recount(); });
    auto* totals = new QGridLayout;
    QPushButton* defaults = pushButton("&Defaults", 1144, this);
    totals->addWidget(defaults, 0, 2, 2, 1);
    totals->addWidget(new QLabel("Selected Benchmark Runs:", this), 0, 0);
    m_runs = valueLabel(1024, this);
    totals->addWidget(m_runs, 0, 1);
    totals->addWidget(new QLabel("Estimated Time:", this), 1, 0);
    m_estimate = valueLabel(1025, this);
    totals->addWidget(m_estimate, 1, 1);
    totals->setColumnStretch(1, 1);
    layout->addLayout(totals);
    // Resets the codes alone; tests, folder and names stay. OnSetActive then ticks the boxes anew
    // from the codes and updates the totals.
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_sheet.choices.codes = CBRSheet::defaultCodes();
        OnSetActive();
        m_tree->viewport()->repaint();
    });
}

// Rebuilds the codes from the ticks. This has to come before the labels are set, because the run
// count and the estimate work on the choices.
void CBRSettings::recount()
{
    m_sheet.choices.codes.clear();
    for (int code : m_tree->checkedData())
        m_sheet.choices.codes.push_back(static_cast<uint32_t>(code));
    m_runs->setText(QString("%1 %2 %3").arg(m_sheet.choices.runs()).arg(CQuarzelApp::loadString(kOf)).arg(kBatchAllCombinations));
    m_estimate->setText(QString::fromStdString(m_sheet.estimateText()));
}

BOOL CBRSettings::OnSetActive()
{
    m_sheet.SetWizardButtons(PSWIZB_NEXT);
    // Taken as a copy because recount() clears the original. A code without an item in the tree
    // ticks nothing and so drops out of the choices at the recount below.
    const std::vector<uint32_t> codes = m_sheet.choices.codes;
    m_tree->setAll(false);
    for (uint32_t code : codes)
        m_tree->setOne(static_cast<int>(code), true);
    recount();
    return TRUE;
}

BOOL CBRSettings::OnKillActive()
{
    recount();
    return m_sheet.fullCheck();
}

CBRTests::CBRTests(CBRSheet& sheet) : CPropertyPage("Batch Run Wizard - Step 2 of 4"), m_sheet(sheet)
{
    QVBoxLayout* layout = stepLayout(this, "Select tests.");
    m_tree = new CCustomTreeCtrl(CCustomTreeCtrl::Pictures::Tests, this);
    m_tree->setObjectName("tree1143");
    m_tree->setMinimumSize(280, 260);
    layout->addWidget(m_tree);
    buildTestTree(*m_tree, sheet.document());
    m_tree->setNotify([this] { recount(); });
    const SelectButtons buttons = addSelectButtons(layout, this);
    const TestTotals totals = addTestTotals(layout, this);
    m_count = totals.count;
    m_estimate = totals.estimate;
    connect(buttons.all, &QPushButton::clicked, this, [this] {
        m_tree->setAll(true);
        recount();
        repaint();
    });
    connect(buttons.clear, &QPushButton::clicked, this, [this] {
        m_tree->setAll(false);
        recount();
        repaint();
    });
}

// Ticks past kMaxNumbers are not taken into the choices, and the label shows the number taken.
// With 5 of 12 boxes ticked, and the limit not reached, it reads 5, the loaded word, then 12.
void CBRTests::recount()
{
    m_sheet.choices.tests.clear();
    for (int test : m_tree->checkedData())
        if (m_sheet.choices.tests.size() < BatchChoices::kMaxNumbers)
            m_sheet.choices.tests.push_back(static_cast<uint32_t>(test));
    m_sheet.treeTestTotal = static_cast<unsigned>(m_tree->childCount());
    m_count->setText(QString("%1 %2 %3").arg(m_sheet.choices.tests.size()).arg(CQuarzelApp::loadString(kOf)).arg(m_sheet.treeTestTotal));
    m_estimate->setText(QString::fromStdString(m_sheet.estimateText()));
}

BOOL CBRTests::OnSetActive()
{
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The stored tests may include an id that this document's tree lacks: it finds no item, and
    // recount() then removes it from the choices.
    const std::vector<uint32_t> tests = m_sheet.choices.tests;
    m_tree->setAll(false);
    for (uint32_t test : tests)
        m_tree->setOne(static_cast<int>(test), true);
    recount();
    return TRUE;
}

BOOL CBRTests::OnKillActive()
{
    recount();
    return m_sheet.fullCheck();
}

CBRSaving::CBRSaving(CBRSheet& sheet) : CPropertyPage("Batch Run Wizard - Step 3 of 4"), m_sheet(sheet)
{
    QVBoxLayout* layout = stepLayout(this, "Where and under which names the projects are saved.");
    auto* folderLine = new QHBoxLayout;
    auto* folderLabel = new QLabel("&Save to:", this);
    folderLine->addWidget(folderLabel);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("edit1124");
    folderLabel->setBuddy(m_folder);
    folderLine->addWidget(m_folder, 1);
    QPushButton* browse = pushButton("&Browse", 1108, this);
    folderLine->addWidget(browse);
    layout->addLayout(folderLine);

    // Builds one framed set of radio buttons. The ids double as button ids and object names, and
    // showControls and readControls test for the same numbers. With an edit, the custom radio must
    // come last: the edit sits on its row, and its id decides when the edit is enabled.
    const auto radioGroup = [&](const char* caption, std::initializer_list<std::pair<const char*, int>> radios,
                                QLineEdit** edit, int editId) {
        auto* box = new QGroupBox(caption, this);
        auto* boxLayout = new QGridLayout(box);
        auto* group = new QButtonGroup(this);
        int row = 0;
        for (const auto& [text, id] : radios) {
            auto* radio = new QRadioButton(text, box);
            radio->setObjectName(QString("radio%1").arg(id));
            group->addButton(radio, id);
            boxLayout->addWidget(radio, row++, 0);
        }
        if (edit) {
            *edit = new QLineEdit(box);
            (*edit)->setObjectName(QString("edit%1").arg(editId));
            (*edit)->setMinimumWidth(nameWidth(**edit));
            boxLayout->addWidget(*edit, row - 1, 1);
            boxLayout->setColumnStretch(1, 1);
            QLineEdit* field = *edit;
            const int customId = (radios.end() - 1)->second;
            // Captured by value, since the handler outlives this call and its parameters. For the
            // file name, clicking 1141 enables the edit and 1140 disables it.
            connect(group, &QButtonGroup::idClicked, this, [field, customId](int id) { field->setEnabled(id == customId); });
        }
        layout->addWidget(box);
        return group;
    };
    m_fileNaming = radioGroup("&File Name:", {{"3D Accelerator Name", 1140}, {"Custom", 1141}}, &m_fileName, 1142);
    m_sequencing = radioGroup("Se&quencing:", {{"Batch number", 1143}, {"Batch number and Test Setting", 1144}}, nullptr, 0);
    m_projectNaming = radioGroup("Batch Run creates an automatic &project name based on:",
                                 {{"3D Accelerator Name", 1137}, {"Custom", 1138}}, &m_projectName, 1139);
    m_appendSettings = new QCheckBox("Append Test Settings", this);
    m_appendSettings->setObjectName("check1125");
    layout->addWidget(m_appendSettings);
    layout->addStretch();
    // Typed text is read first, because showControls() rewrites the controls from the choices and
    // would otherwise discard edits not yet stored.
    connect(browse, &QPushButton::clicked, this, [this] {
        readControls();
        BrowseFolder browser(this, m_sheet.choices.saveFolder);
        browser.DoModal();
        m_sheet.choices.saveFolder = cutBatchText(browser.path());
        showControls();
    });
}

void CBRSaving::showControls()
{
    const BatchChoices& choices = m_sheet.choices;
    m_folder->setText(QString::fromStdString(choices.saveFolder));
    m_fileName->setText(QString::fromStdString(choices.customFileName));
    m_projectName->setText(QString::fromStdString(choices.customProjectName));
    // Checking a button from code does not emit idClicked, so the two name edits are enabled or
    // disabled explicitly below.
    m_fileNaming->button(choices.customFileNameOn ? 1141 : 1140)->setChecked(true);
    m_sequencing->button(choices.batchNumberSequence ? 1143 : 1144)->setChecked(true);
    m_projectNaming->button(choices.customProjectNameOn ? 1138 : 1137)->setChecked(true);
    m_appendSettings->setChecked(choices.appendTestSettings == 1);
    m_fileName->setEnabled(choices.customFileNameOn);
    m_projectName->setEnabled(choices.customProjectNameOn);
}

// The counterpart of showControls(). The custom names are stored even while their edits are
// disabled, so choosing Custom again later finds them unchanged.
void CBRSaving::readControls()
{
    BatchChoices& choices = m_sheet.choices;
    choices.saveFolder = cutBatchText(m_folder->text().toStdString());
    choices.customFileName = cutBatchText(m_fileName->text().toStdString());
    choices.customProjectName = cutBatchText(m_projectName->text().toStdString());
    choices.customFileNameOn = m_fileNaming->checkedId() == 1141 ? 1 : 0;
    choices.batchNumberSequence = m_sequencing->checkedId() == 1143 ? 1 : 0;
    choices.customProjectNameOn = m_projectNaming->checkedId() == 1138 ? 1 : 0;
    choices.appendTestSettings = m_appendSettings->isChecked() ? 1 : 0;
}

BOOL CBRSaving::OnSetActive()
{
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    showControls();
    return TRUE;
}

// Accepts an existing folder, or a missing one whose parent exists. If /data exists but /data/a
// does not, /data/a is accepted and /data/a/b refused. The error_code overloads report failures
// without throwing, and a failed folder query counts as no folder.
bool CBRSaving::isUsableSaveFolder(const std::string& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (fs::exists(folder, error))
        return false;
    // Made absolute first so that a bare name such as runs has a parent, namely the current
    // folder.
    const fs::path parent = fs::absolute(fs::path(folder), error).lexically_normal().parent_path();
    return !parent.empty() && fs::is_directory(parent, error);
}

BOOL CBRSaving::OnKillActive()
{
    readControls();
    if (!m_sheet.fullCheck())
        return FALSE;
    if (!isUsableSaveFolder(m_sheet.choices.saveFolder)) {
        AfxMessageBox(CQuarzelApp::loadString(61660), MB_ICONINFORMATION);
        return FALSE;
    }
    return TRUE;
}

CBRFinish::CBRFinish(CBRSheet& sheet) : CPropertyPage("Batch Run Wizard - Step 4 of 4"), m_sheet(sheet)
{
    QVBoxLayout* layout = stepLayout(this, "Summary:");
    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName("edit1124");
    m_summary->setReadOnly(true);
    layout->addWidget(m_summary);
}

QString CBRFinish::summary() const
{
    return m_summary->toPlainText();
}

// Built anew at each visit, so changes made after going back show up. The test total comes from
// the sheet, where step 2 left it.
BOOL CBRFinish::OnSetActive()
{
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    const BatchChoices& choices = m_sheet.choices;
    const QStringList lines = {
        "Rendering and CPU options:",
        QString("    Benchmark runs: %1").arg(choices.runs()),
        QString("    Estimated time: %1").arg(QString::fromStdString(m_sheet.estimateText())),
        "",
        "Selected Tests:",
        QString("    %1 of %2").arg(choices.tests.size()).arg(m_sheet.treeTestTotal),
        "",
        "Files will be saved to:",
        "    " + QString::fromStdString(choices.saveFolder),
    };
    m_summary->setPlainText(lines.join("\n"));
    // Brings the last line, the save folder, into view when the text is longer than the box.
    m_summary->moveCursor(QTextCursor::End);
    m_summary->ensureCursorVisible();
    return TRUE;
}

// Returning FALSE keeps the wizard open. With tests 5 and 22 chosen the question appears and only
// Yes finishes; with test 5 alone the wizard finishes without asking.
BOOL CBRFinish::OnWizardFinish()
{
    if (!m_sheet.fullCheck())
        return FALSE;
    const BatchChoices& choices = m_sheet.choices;
    const bool pictures = std::any_of(std::begin(kImageQualityTests), std::end(kImageQualityTests),
                                      [&](uint32_t id) { return choices.hasTest(id); });
    return !pictures || AfxMessageBox(CQuarzelApp::loadString(kImageQualityQuestion), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
