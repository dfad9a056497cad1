/*
 * Shows one project in an MDI child window: its settings, a chart preview of its results, details,
 * system information, and an editable description and comments. The constructor builds the pages
 * with empty labels and memos, and RefreshView fills them from the project, finding the labels by
 * object name. Edits go back to the project as the user types or leaves a field. The project
 * pointer may be null, and most methods then return at once. On destruction the window detaches
 * from its project and deletes it if no database or database window is involved.
 */
#include "TFProject.h"

#include "CommonServices.h"
#include "ResultCharts.h"
#include "TFDatabase.h"

#include "tv_data/CProject.h"

#include "vcl/Chart.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Each pair is a row's caption and the object name of its value label. The name is the link to the
// filling code, which looks labels up through Value, so a name changed here must change there as
// well.
QGroupBox* Group(const QString& title, const std::vector<std::pair<QString, QString>>& pairs, QWidget* owner)
{
    auto* group = new QGroupBox(title, owner);
    auto* form = new QFormLayout(group);
    for (const auto& [caption, name] : pairs) {
        auto* value = new QLabel(group);
        value->setObjectName(name);
        // Values are shown literally, so text that happens to look like markup is not interpreted
        // as rich text.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
    }
    return group;
}

QPlainTextEdit* Memo(const QString& name, QWidget* owner)
{
    auto* memo = new QPlainTextEdit(owner);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    return memo;
}

// The whole text is replaced in one go, so an empty list clears what the memo showed before.
void SetLines(QPlainTextEdit* memo, const TStrings& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    memo->setPlainText(list.join('\n'));
}

// One accelerator page (on-board "I", external "E").
QWidget* AcceleratorPage(const QString& letter, QWidget* owner)
{
    auto* page = new QWidget(owner);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Group("Information",
                            {{"Driver Name:", letter + "DriverName"},
                             {"Driver Version:", letter + "DriverVersion"},
                             {"Total Video Memory On Card:", letter + "VideoMemory"},
                             {"Total Texture Memory:", letter + "TextureMemory"},
                             {"Bus:", letter + "Bus"}},
                            page));
    auto* memos = new QHBoxLayout;
    // The memo names are put together from the letter: "I" gives MIFeatures, MIModes and
    // MITextures. FillSystemInfo builds the same names to find them again.
    for (const auto& [caption, name] : {std::pair<QString, QString>{"Supported Features:", "Features"},
                                        {"Supported 3D display modes:", "Modes"},
                                        {"Supported texture formats:", "Textures"}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, page));
        column->addWidget(Memo("M" + letter + name, page));
        memos->addLayout(column);
    }
    layout->addLayout(memos);
    return page;
}
}

TFProject::TFProject(QMdiArea& area, CProject* shown) : TFMDIChildForm(area), project(shown)
{
    setWindowTitle("Project");
    // The flags are set as a complete list, which leaves out a maximize button.
    SubWindow()->setWindowFlags(Qt::SubWindow | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The project learns of its window here; the destructor undoes the link with FormClosed.
    if (project)
        project->SetForm(this);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);

    auto* results = new QWidget(PageControl);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->addWidget(Group("Settings",
                                   {{"Rendering platform:", "LPlatform"},
                                    {"Resolution:", "LResolution"},
                                    {"Color depth:", "LColorDepth"},
                                    {"Z-Buffer depth:", "LZbuffer"},
                                    {"Frame buffer mode:", "LFrameBuffer"},
                                    {"Texture format:", "LTextureFormat"},
                                    {"CPU Optimization:", "LOptimization"},
                                    {"Refresh rate:", "LRefreshRate"}},
                                   results));
    auto* preview = new QGroupBox("Result Preview", results);
    auto* previewLayout = new QVBoxLayout(preview);
    auto* chooser = new QHBoxLayout;
    cbPreview = new QComboBox(preview);
    auto* back = new QPushButton("< &Back", preview);
    auto* next = new QPushButton("&Next >", preview);
    chooser->addWidget(cbPreview, 1);
    chooser->addWidget(back);
    chooser->addWidget(next);
    previewLayout->addLayout(chooser);
    chart = new TChart(preview);
    chart->setMinimumHeight(160);
    chart->setFocusPolicy(Qt::ClickFocus);
    // This label and the notice below share the preview box with the chart. Both start hidden, and
    // RedrawPreview decides which of them appears.
    LNoneRun = new QLabel("No tests were run in this category", preview);
    LNoneRun->setAlignment(Qt::AlignCenter);
    LNoneRun->hide();
    MRequired = new QTextEdit(preview);
    MRequired->setReadOnly(true);
    MRequired->hide();
    previewLayout->addWidget(chart, 1);
    previewLayout->addWidget(LNoneRun, 1);
    previewLayout->addWidget(MRequired, 1);
    resultsLayout->addWidget(preview, 1);
    PageControl->addTab(results, "Results");

    MDetails = Memo("MDetails", PageControl);
    MDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl->addTab(MDetails, "Details");

    PCSystemInfo = new QTabWidget(PageControl);
    auto* system = new QWidget(PCSystemInfo);
    auto* systemLayout = new QVBoxLayout(system);
    systemLayout->addWidget(Group("Software Versions",
                                  {{"Windows Version:", "LWindowsVersion"},
                                   {"DirectX Version:", "LDirectXVersion"},
                                   {"Bios Version:", "LBiosVersion"},
                                   {"Bios Date:", "LBiosDate"}},
                                  system));
    systemLayout->addWidget(Group("Memory",
                                  {{"Total Physical Memory:", "LPhysicalMemory"},
                                   {"Free Physical Memory:", "LFreeMemory"}},
                                  system));
    systemLayout->addStretch();
    PCSystemInfo->addTab(system, "System");
    auto* processor = new QWidget(PCSystemInfo);
    auto* processorLayout = new QVBoxLayout(processor);
    processorLayout->addWidget(Group("CPU Information",
                                     {{"Processor Type:", "LProcessorType"},
                                      {"Processor Speed:", "LProcessorSpeed"},
                                      {"Processor Caps:", "LProcessorCaps"}},
                                     processor));
    processorLayout->addWidget(
        Group("Cache Memory", {{"L1 Cache Size:", "LL1CacheSize"}, {"L2 Cache Size:", "LL2CacheSize"}}, processor));
    processorLayout->addStretch();
    PCSystemInfo->addTab(processor, "Processor");
    auto* desktop = new QWidget(PCSystemInfo);
    auto* desktopLayout = new QVBoxLayout(desktop);
    desktopLayout->addWidget(Group("2D Display Adapter", {{"Name:", "L2DName"}, {"Driver Date:", "L2DDate"}}, desktop));
    desktopLayout->addWidget(
        Group("Monitor", {{"Name:", "LMonitorName"}, {"Driver Date:", "LMonitorDriverDate"}}, desktop));
    desktopLayout->addWidget(Group("Desktop Size and Color Depth",
                                   {{"Width:", "LDesktopWidth"}, {"Height:", "LDesktopHeight"},
                                    {"Color Depth:", "LDesktopDepth"}},
                                   desktop));
    desktopLayout->addStretch();
    PCSystemInfo->addTab(desktop, "Desktop");
    // The two accelerator pages must stay fourth and fifth, after System, Processor and Desktop:
    // FillSystemInfo addresses them as tabs 3 and 4.
    PCSystemInfo->addTab(AcceleratorPage("I", PCSystemInfo), "Internal");
    PCSystemInfo->addTab(AcceleratorPage("E", PCSystemInfo), "External");
    PageControl->addTab(PCSystemInfo, "System Info");

    auto* properties = new QWidget(PageControl);
    auto* propertiesLayout = new QVBoxLayout(properties);
    auto* version = new QLabel(properties);
    version->setObjectName("Lversion");
    propertiesLayout->addWidget(version);
    auto* info = new QGroupBox("Info", properties);
    auto* infoLayout = new QFormLayout(info);
    EDescription = new QLineEdit(info);
    MComments = new QPlainTextEdit(info);
    infoLayout->addRow("Description:", EDescription);
    infoLayout->addRow("Comments:", MComments);
    propertiesLayout->addWidget(info, 1);
    PageControl->addTab(properties, "Properties");

    // FormCreate.
    PageControl->setCurrentIndex(0);
    // Entries are added in table order, because RedrawPreview uses the combo box index as the
    // offset of the chart to draw.
    for (const TResultChartEntry& entry : ResultChartTable)
        cbPreview->addItem(QString::fromStdString(entry.title));
    cbPreview->setCurrentIndex(0);
    connect(back, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(next, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, which is why
    // the Back and Next handlers redraw by themselves.
    connect(cbPreview, &QComboBox::activated, this, [this] { RedrawPreview(); });
    LimitToTextField(EDescription);
    LimitToTextField(MComments);
    // The textEdited signal is not sent for setText, so filling the field from the project does
    // not write the name back. The field is passed along as the sender, the value UpdateTitle
    // compares with to leave the field alone.
    connect(EDescription, &QLineEdit::textEdited, this, [this] {
        if (project)
            project->SetName(EDescription->text().toStdString(), EDescription);  // as limited
    });
    // The signal comes on Return and again when the focus leaves; clearing the modified flag keeps
    // the second from storing the same text twice.
    connect(EDescription, &QLineEdit::editingFinished, this, [this] {
        if (project && EDescription->isModified()) {
            project->SetNameText(EDescription->text().toStdString());
            EDescription->setModified(false);
        }
    });
    // A plain text edit has no editingFinished signal, so leaving the memo is noticed through its
    // focus event.
    MComments->installEventFilter(this);
    // The sub-window was shown before its contents existed: it opens at its working size, as
    // much of it as the frame's client area holds.
    QSize working = SubWindow()->sizeHint().expandedTo(QSize(640, 560));
    // An area without a size yet is not used as a bound, since it would shrink the window to
    // nothing. Otherwise a working size of 640 by 560 in an area of 600 by 400 opens at 600 by
    // 400.
    if (!area.size().isEmpty())
        working = working.boundedTo(area.size());
    SubWindow()->resize(working);
    PostRefreshView();
}

// The event is passed on after the comments are stored, so the memo still does its own focus
// handling.
bool TFProject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MComments && event->type() == QEvent::FocusOut)
        MCommentsExit();
    return TFMDIChildForm::eventFilter(watched, event);
}

// Writes the comments only if the user changed them. Clearing the flag makes a repeated call
// harmless, such as the one from the destructor after the focus has already left.
void TFProject::MCommentsExit()
{
    if (project && MComments->document()->isModified()) {
        project->SetComments(MComments->toPlainText().toStdString());
        MComments->document()->setModified(false);
    }
}

// The order matters: the comments are stored while the project pointer is still set, then the
// database window is told, and only then is the project let go.
TFProject::~TFProject()
{
    MCommentsExit();  // typed comments are kept even when the memo never lost the focus
    if (databaseWindow)
        databaseWindow->ProjectWindowGone(this);
    if (!project)
        return;
    // The member is cleared before FormClosed, so that a call to RefreshView, UpdateTitle or
    // PrintView from there on finds no project and returns.
    CProject* shown = project;
    project = nullptr;
    shown->FormClosed(this);
    // A project with neither a database nor a database window belongs to this window and goes with
    // it; otherwise it is left alive.
    if (!shown->database && !databaseWindow)
        delete shown;
}

// Dropping the pointer first makes the destructor skip FormClosed and the delete, so the project
// is neither called nor freed by this window any more.
void TFProject::Release()
{
    project = nullptr;
    TFMDIChildForm::Release();
}

// Searches the window's whole tree of children. The name must be that of an existing label,
// because callers use the result without checking it.
QLabel* TFProject::Value(const char* name) const
{
    return findChild<QLabel*>(name);
}

// Fills the window again from the project, replacing the text in the fields, and can be called
// repeatedly. FillSystemInfo relies on the null check made here.
void TFProject::RefreshView()
{
    if (!project)
        return;
    Value("Lversion")->setText(QString::fromStdString(project->VersionText()));
    TStrings description;
    project->Describe(description);
    SetLines(MDetails, description);
    FillSystemInfo();
    // Goes back to the System page, which is always visible, whereas an accelerator page that was
    // open may just have been hidden.
    PCSystemInfo->setCurrentIndex(0);
    Value("LPlatform")->setText(QString::fromStdString(project->AcceleratorRecord().acceleratorName));
    Value("LResolution")->setText(QString::fromStdString(project->ResolutionText()));
    Value("LColorDepth")->setText(QString::fromStdString(project->ColorDepthText(false)));
    Value("LOptimization")->setText(QString::fromStdString(project->CpuOptimizationText()));
    // Passing the window as sender, not the description field, makes the call refresh the field as
    // well as the title.
    UpdateTitle(this);
    Value("LZbuffer")->setText(QString::fromStdString(project->ZBufferText()));
    Value("LFrameBuffer")->setText(QString::fromStdString(project->FrameBufferText(false)));
    Value("LRefreshRate")->setText(QString::fromStdString(project->RefreshRateText()));
    Value("LTextureFormat")->setText(QString::fromStdString(project->TextureFormatText()));
    EDescription->setText(QString::fromStdString(project->GetName()));
    MComments->setPlainText(QString::fromStdString(project->GetComments()));
    // Text filled in from the project is not an edit; with the flag cleared, MCommentsExit does
    // not write it back.
    MComments->document()->setModified(false);
    RedrawPreview();
}

// The sender is only compared, never dereferenced. When it is the description field itself, the
// field is left alone, since setting its text would move the cursor to the end while the user
// types.
void TFProject::UpdateTitle(const void* sender)
{
    if (!project)
        return;
    if (sender != EDescription)
        EDescription->setText(QString::fromStdString(project->GetName()));
    SubWindow()->setWindowTitle("Project:" + QString::fromStdString(project->GetCaption()));
}

void TFProject::PrintView(int kind)
{
    if (project)
        project->Print(kind);
}

void TFProject::SpeedButton1Click()
{
    const int count = cbPreview->count();
    // Adding the count before subtracting one keeps the left side from going negative: with 5
    // entries, index 0 gives (0 + 5 - 1) % 5 = 4, the last. The combo box must not be empty, or
    // the remainder would divide by zero.
    cbPreview->setCurrentIndex((cbPreview->currentIndex() + count - 1) % count);
    RedrawPreview();
}

void TFProject::SpeedButton2Click()
{
    // Wraps the other way: with 5 entries, index 4 gives (4 + 1) % 5 = 0.
    cbPreview->setCurrentIndex((cbPreview->currentIndex() + 1) % cbPreview->count());
    RedrawPreview();
}

// Draws the chart chosen in the combo box. When there is nothing to show, a short label says so,
// except for the first entry, which gets the list of tests it needs instead.
void TFProject::RedrawPreview()
{
    if (!project)
        return;
    const bool shown =
        SetUpResultChart(*chart, nullptr, project, kChartGroupBars + cbPreview->currentIndex(), 1.0f, false, 0);
    // The label is set for the general case first; the first entry then hides it again in favour
    // of the notice.
    LNoneRun->setVisible(!shown);
    if (!shown && cbPreview->currentIndex() == 0) {
        LNoneRun->hide();
        ShowOverallNotice();
        MRequired->show();
    } else {
        MRequired->hide();
    }
}

// Builds the notice from scratch on each call: the whole text goes in with the plain format, then
// the opening part is restyled.
void TFProject::ShowOverallNotice()
{
    MRequired->clear();
    QTextCharFormat plain;
    // The font family comes from the label, so the notice matches the text shown for the other
    // entries.
    plain.setFontFamilies({LNoneRun->font().family()});
    plain.setFontPointSize(10);
    plain.setFontWeight(QFont::Normal);
    QTextCursor cursor(MRequired->document());
    cursor.setCharFormat(plain);
    cursor.insertText("Quarzel overall score not measured.\n"
                      "The following tests need to be run to get the overall score:\n"
                      "\tGame 1 - Race\n"
                      "\tGame 2 - First Person");
    // The first two lines, up to one past the first ':', stand out.
    const int colon = MRequired->toPlainText().indexOf(':');
    // Only the properties set here are merged into the selection, so the family chosen above
    // stays.
    QTextCharFormat heading;
    heading.setFontPointSize(18);
    heading.setFontWeight(QFont::Bold);
    heading.setFontItalic(true);
    cursor.setPosition(0);
    // The end position is exclusive. The colon is at index 95, so the selection runs from 0 to 97
    // and takes in the colon and the line break after it. A rewording with an earlier colon would
    // shorten the heading.
    cursor.setPosition(colon + 2, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(heading);
    // Without this the heading would appear selected once the cursor is handed to the widget.
    cursor.clearSelection();
    MRequired->setTextCursor(cursor);
}

// Needs a project, which RefreshView has checked. Some values are copied straight from the system
// record, others come from the project as formatted text.
void TFProject::FillSystemInfo()
{
    const Struct_SystemInfo& system = project->File().systemInfo;
    const auto set = [this](const char* name, const std::string& text) {
        Value(name)->setText(QString::fromStdString(text));
    };
    set("LWindowsVersion", system.windowsVersion);
    set("LBiosVersion", system.biosVersion);
    set("LBiosDate", system.biosDate);
    set("LProcessorType", system.processorModel);
    set("L2DName", system.displayAdapterName);
    set("L2DDate", system.displayDriverDate);
    set("LMonitorName", system.monitorName);
    set("LMonitorDriverDate", system.monitorDriverDate);
    set("LDirectXVersion", project->DirectXVersionText());
    set("LPhysicalMemory", project->TotalMemoryText());
    set("LFreeMemory", project->FreeMemoryText());
    set("LProcessorSpeed", project->ProcessorSpeedText());
    set("LProcessorCaps", project->ProcessorCapsText());
    set("LL1CacheSize", project->L1CacheText());
    set("LL2CacheSize", project->L2CacheText());
    set("LDesktopWidth", std::to_string(system.desktopWidth));
    set("LDesktopHeight", std::to_string(system.desktopHeight));
    set("LDesktopDepth", std::to_string(system.desktopBits) + "-Bit Color");

    // Pairs each accelerator record with the letter that starts its widget names; the order must
    // match that of the two tabs.
    const std::pair<const Struct_3DAcc*, QString> accelerators[] = {{&system.onBoardAccelerator, "I"},
                                                                   {&system.externalAcceleratorInfo, "E"}};
    for (int i = 0; i < 2; ++i) {
        const Struct_3DAcc& accelerator = *accelerators[i].first;
        const QString& letter = accelerators[i].second;
        const int tab = 3 + i;
        // An accelerator that is not present only has its tab hidden; its labels and memos are
        // left as they were, out of sight.
        PCSystemInfo->setTabVisible(tab, accelerator.present != 0);
        if (!accelerator.present)
            continue;
        // The accelerator's own name replaces the caption Internal or External given at
        // construction.
        PCSystemInfo->setTabText(tab, QString::fromStdString(accelerator.acceleratorName));
        // Joins letter and name, so "E" with "Bus" fills the label EBus.
        const auto setAcc = [this, &letter](const char* name, const std::string& text) {
            Value(qPrintable(letter + name))->setText(QString::fromStdString(text));
        };
        setAcc("DriverName", accelerator.driverName);
        setAcc("DriverVersion", accelerator.driverVersion);
        setAcc("VideoMemory", FormatWithUnit(accelerator.videoMemory));
        setAcc("TextureMemory", FormatWithUnit(accelerator.textureMemory));
        setAcc("Bus", accelerator.agpBus ? "AGP" : "PCI");
        TStrings features, modes, textures;
        project->AddSupportedFeatureLines(features, &accelerator);
        // The stored mode count is capped at kMaxModes before it is used to index the mode arrays.
        // A mode of 640 by 480 at 16 bits becomes the line "640*480, 16bit color".
        for (uint32_t m = 0; m < std::min(accelerator.modeCount, Struct_3DAcc::kMaxModes); ++m)
            modes.push_back(std::to_string(accelerator.modeWidths[m]) + "*" + std::to_string(accelerator.modeHeights[m])
                            + ", " + std::to_string(accelerator.modeBits[m]) + "bit color");
        project->AddTextureFormatLines("", textures, &accelerator);
        // The three lists are new for each accelerator, so nothing from the on-board one carries
        // over to the external one.
        SetLines(findChild<QPlainTextEdit*>("M" + letter + "Features"), features);
        SetLines(findChild<QPlainTextEdit*>("M" + letter + "Modes"), modes);
        SetLines(findChild<QPlainTextEdit*>("M" + letter + "Textures"), textures);
    }
}
