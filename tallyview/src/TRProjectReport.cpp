/*
 * Prints one project as a chain of bands that the constructor builds once and binds to callbacks.
 * Nothing is read from the project at construction; project must be set before printing, and the
 * callbacks fetch its values then. QuickRepBeforePrint rewinds the run and looks up the
 * accelerator record that later bands share through m_accelerator. The detail band carries the
 * name, comments and template, the sub-detail delivers one row per listed result item, and the
 * children of the summary band hold the rest. Bands with a beforePrint callback fill their
 * contents there, and some return false to stay out of the report.
 */
#include "TRProjectReport.h"

#include "ResultCharts.h"

#include "tv_data/CProject.h"
#include "tv_data/TestLists.h"

TRProjectReport::TRProjectReport() : TRBasicReport("Project Results")
{
    const int width = PageWidth();
    QuickRep.beforePrint = [this] { QuickRepBeforePrint(); };
    // The first call after a reset finds the flag false and answers true, the second answers
    // false, so the project is delivered as a single record.
    QuickRep.needData = [this] { return !std::exchange(m_recordDelivered, true); };
    // Turns a getter without arguments into a value callback. It captures this rather than the
    // project, so the report prints whichever project is set at that time. Getters that take an
    // argument need a lambda of their own below.
    const auto text = [this](std::string (CProject::*get)() const) {
        return [this, get] { return (project->*get)(); };
    };
    // The lambda lives until the constructor ends, but the callbacks below capture it by value and
    // so hold their own copy. The explicit return type hands out a reference instead of copying
    // the whole system record on each call.
    const auto& system = [this]() -> const Struct_SystemInfo& { return project->File().systemInfo; };

    TQRBand& DetailBand = QuickRep.detail;
    DetailBand.height = 40;
    DetailBand.Add<TQRLabel>(QRect(0, 8, 0, 26), "Project:", ReportFont(kBandFamily, 14, true));
    DetailBand.Add<TQRLabel>(QRect(90, 8, width - 90, 26), "", ReportFont(kBandFamily, 14, true)).onPrint =
        [this](QString& t) { t = QString::fromStdString(project->GetName()); };

    TQRBand& CommentBand = DetailBand.AddChild(24);
    Comments = &CommentBand.Add<TQRMemo>(QRect(0, 2, width, 18), QuickRep.font);
    // A project without comments prints no comment band, which avoids an empty gap above the
    // template.
    CommentBand.beforePrint = [this] { return !project->GetComments().empty(); };

    TQRBand& QRChildBand1 = DetailBand.AddChild(0);
    AddHeading(QRChildBand1, "Template", width);
    // The pairs print in two columns, so inserting one shifts the place of those after it.
    AddLabelPairs(QRChildBand1, width,
                  {{"Rendering platform:",
                    [this] {
                        return project->RenderingPlatformText() + " (" + project->AcceleratorRecord().acceleratorName
                               + ")";
                    }},
                   {"Resolution:", text(&CProject::ResolutionText)},
                   {"Color Depth:", [this] { return project->ColorDepthText(false); }},
                   {"CPU Optimization:", text(&CProject::CpuOptimizationText)},
                   {"Frame Buffer:", [this] { return project->FrameBufferText(false); }},
                   {"Z-Buffer:", text(&CProject::ZBufferText)},
                   {"Texture format:", text(&CProject::TextureFormatText)},
                   {"Refresh rate:", text(&CProject::RefreshRateText)},
                   {"Looping:", text(&CProject::LoopingText)},
                   {"Run Tests:", text(&CProject::RunTestsText)},
                   {"Title Screens:", text(&CProject::TitleScreenText)}});

    // This band holds only the heading; the result rows below it come from QRSubDetail1.
    TQRBand& QRChildBand2 = DetailBand.AddChild(0);
    AddHeading(QRChildBand2, "Test Results", width);

    TQRSubDetail& QRSubDetail1 = QuickRep.AddSubDetail();
    QRSubDetail1.band.height = kPairHeight;
    QRLabel5 = &QRSubDetail1.band.Add<TQRLabel>(QRect(12, 0, width / 2, kPairHeight), "", QuickRep.font);
    QRLabel6 = &QRSubDetail1.band.Add<TQRLabel>(QRect(width / 2, 0, width / 2, kPairHeight), "", QuickRep.font);
    // With automatic sizing off, the labels keep the widths given here when the captions change
    // from row to row.
    QRLabel5->autoSize = QRLabel6->autoSize = false;
    QRSubDetail1.needData = [this] { return QRSubDetail1NeedData(); };

    TQRBand& SummaryBand = QuickRep.summary;
    SummaryBand.height = 8;

    TQRBand& QrMissingFeatures = SummaryBand.AddChild(0);
    AddHeading(QrMissingFeatures, "Missing Features", width);
    TQRMemo& QRMemoMissing = AddMemo(QrMissingFeatures, width, QuickRep.font);
    // The memo is captured by reference, which binds the memo held by the band and not the local
    // name, so the callback stays valid after the constructor returns. The lines are filled first
    // because their number decides whether the band prints: a project lacking no feature gets no
    // heading either.
    QrMissingFeatures.beforePrint = [this, &QRMemoMissing] {
        TStrings lines;
        project->MissingFeatureLines(lines, m_accelerator);
        QRMemoMissing.lines = ToStringList(lines);
        return !lines.empty();
    };

    TQRBand& ChartBand = SummaryBand.AddChild(0);
    AddHeading(ChartBand, "N Pixel Polygons", width);
    TQRChart& chart = AddChart(ChartBand, width, 280);
    // Two result groups share this chart. The first call passes false as its last argument and the
    // second true, after which series 0 holds the group at +6 and series 1 the one at +7. The
    // titles can only be set once both series exist, and they follow this call order.
    ChartBand.beforePrint = [this, &chart] {
        SetUpReportChart(chart.chart, nullptr, project, kChartGroupLine + 6, 1.0f, false);
        SetUpReportChart(chart.chart, nullptr, project, kChartGroupLine + 7, 1.0f, true);
        chart.chart.legendVisible = true;
        chart.chart.Series(0).title = "Individual";
        chart.chart.Series(1).title = "Strips";
        return true;
    };

    TQRBand& Chart2Band = SummaryBand.AddChild(0);
    AddHeading(Chart2Band, "Texture Rendering Speed", width);
    TQRChart& chart2 = AddChart(Chart2Band, width, 280);
    Chart2Band.beforePrint = [this, &chart2] {
        // A single series is enough here, so one call with false sets up the whole chart.
        SetUpReportChart(chart2.chart, nullptr, project, kChartGroupLine + 3, 1.0f, false);
        return true;
    };

    TQRBand& HardwareBand = SummaryBand.AddChild(0);
    AddHeading(HardwareBand, "Hardware", width);
    AddLabelPairs(HardwareBand, width,
                  {{"CPU:", [system] { return system().processorModel; }},
                   {"CPU Speed:", text(&CProject::ProcessorSpeedText)},
                   {"L1 Cache:", text(&CProject::L1CacheText)},
                   {"L2 Cache:", text(&CProject::L2CacheText)},
                   {"Bios Version:", [system] { return system().biosVersion; }},
                   {"Bios Date", [system] { return system().biosDate; }},
                   {"OS Version:", [system] { return system().windowsVersion; }},
                   {"Total Memory:", text(&CProject::TotalMemoryText)},
                   {"Free Memory:", text(&CProject::FreeMemoryText)}});

    TQRBand& SoundCardBand = SummaryBand.AddChild(0);
    AddHeading(SoundCardBand, "Sound Card", width);
    AddLabelPairs(SoundCardBand, width,
                  {{"Name:", [system] { return system().audioName; }},
                   {"Driver Version:", [system] { return system().audioDriverDate; }}});
    // The band prints only when the first reserved word of the system record is nonzero; an empty
    // audio name alone does not suppress it.
    SoundCardBand.beforePrint = [system] { return system().reservedSystemWords[0] != 0; };

    TQRBand& DesktopBand = SummaryBand.AddChild(0);
    AddHeading(DesktopBand, "Desktop", width);
    AddLabelPairs(DesktopBand, width,
                  {{"Desktop resolution:",
                    [system] {
                        // A desktop of 1024 by 768 prints as "1024*768".
                        return std::to_string(system().desktopWidth) + "*" + std::to_string(system().desktopHeight);
                    }},
                   {"DirectX version:", text(&CProject::DirectXVersionText)},
                   {"Color Depth:", [system] { return std::to_string(system().desktopBits) + "-Bit Color"; }}});

    TQRBand& AcceleratorBand = SummaryBand.AddChild(0);
    AddHeading(AcceleratorBand, "3D Accelerator", width);
    AddLabelPairs(AcceleratorBand, width,
                  {{"Name:", [this] { return m_accelerator->acceleratorName; }},
                   {"Driver:", [this] { return m_accelerator->driverName; }},
                   {"Driver Version:", [this] { return m_accelerator->driverVersion; }},
                   {"Frame Buffer Memory:", [this] { return FormatWithUnit(m_accelerator->videoMemory); }},
                   {"Texture Memory:", [this] { return FormatWithUnit(m_accelerator->textureMemory); }},
                   {"AGP:", [this] { return std::string(m_accelerator->agpBus ? "Yes" : "No"); }}});
    TQRBand& AcceleratorEnd = AcceleratorBand.AddChild(0);
    AddHeading(AcceleratorEnd, "Capabilities", width);
    TQRMemo& QrCardMemo = AddMemo(AcceleratorEnd, width, QuickRep.font);
    // This callback belongs to the accelerator band but also fills the memo of its child band, so
    // it relies on running before the child prints. When the record is not marked present it
    // returns early and leaves the memo as it was.
    AcceleratorBand.beforePrint = [this, &QrCardMemo] {
        if (!m_accelerator->present)
            return false;
        TStrings lines;
        project->AddSupportedFeatureLines(lines, m_accelerator);
        QrCardMemo.lines = ToStringList(lines);
        return true;
    };

    // Added as the last child of the summary, so the notice closes the report; new sections belong
    // above this line.
    AddNoticeMemo(SummaryBand.AddChild(12), width);
}

void TRProjectReport::QuickRepBeforePrint()
{
    m_recordDelivered = false;
    m_resultPosition = 0;
    // The comments go in as one list entry, whatever line breaks they contain.
    Comments->lines = QStringList{QString::fromStdString(project->GetComments())};
    // This pointer refers to the record the project supplies and is not owned here. It is set anew
    // for each run because project may have changed, and the missing features and accelerator
    // bands depend on it.
    m_accelerator = &project->AcceleratorRecord();
}

bool TRProjectReport::QRSubDetail1NeedData()
{
    // NextListedItem moves m_resultPosition on and returns it to 0 at the end of the catalogue.
    const TResultItem* item = NextListedItem(m_resultPosition);
    if (!item)
        return false;
    QRLabel5->caption = QString::fromStdString(TestTitle(*item, 0));
    const TTestValue* value = FindTestValue(project->Values(), item->id);
    // A listed item the project has no value for still gets its row, with "N/A", so reports of
    // different projects show the same rows.
    QRLabel6->caption = value ? QString::fromStdString(ValueEntryText(*value)) : QString("N/A");
    return true;
}
