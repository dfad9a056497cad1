/*
 * Lays out the printed report of a database once, in the constructor, and fills it through
 * callbacks while it prints. QuickRepBeforePrint resets the run and sizes the chart, after which
 * the detail band prints once with the database name and column titles. Two sub-details follow:
 * the first steps through the projects and leaves the current one in m_project and m_accelerator
 * for the labels to read, the second redraws a single chart for one result item after another.
 * Both count with m_counter, so each pass has to leave it at 0. The database pointer must be set
 * before printing starts.
 */
#include "TRDatabaseReport.h"

#include "ResultCharts.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/TestLists.h"

#include <algorithm>

namespace {
// Positions are in units of a page 680 wide; the constructor scales them to the real paper. The
// same record places a column's title and its values, so the two stay in line.
struct Column {
    const char* title;
    int left, width;
    Qt::Alignment alignment;
};
// The summary's columns: the first line, then the second.
const Column kFirstLine[] = {{"Project name", 0, 290, Qt::AlignLeft},
                             {"CPU Optimization", 300, 200, Qt::AlignLeft},
                             {"Refresh rate", 510, 150, Qt::AlignLeft}};
// These columns adjoin without gaps: 0+230, 230+80, 310+60, 370+90, 460+70 and 530+150, which ends
// at 680. Widening one means moving those after it.
const Column kSecondLine[] = {{"Rendering platform", 0, 230, Qt::AlignLeft},
                              {"Resolution", 230, 80, Qt::AlignRight},
                              {"Colors", 310, 60, Qt::AlignRight},
                              {"Frame Buffer", 370, 90, Qt::AlignRight},
                              {"Z-Buffer", 460, 70, Qt::AlignRight},
                              {"Texture format", 530, 150, Qt::AlignRight}};
constexpr int kLine = 17;

QString FrameBuffering(const CProject& project)
{
    return QString::fromStdString(project.FrameBufferText(true));
}
}

// Each shown project adds 60 to a fixed 60, up to a cap of 700: 3 projects give 240, 10 give 660,
// and 11 would give 720 but get 700.
int TRDatabaseReport::ChartHeight(int shownProjects)
{
    return std::min(60 * shownProjects + 60, 700);
}

TRDatabaseReport::TRDatabaseReport() : TRBasicReport("Database Report")
{
    const int width = PageWidth();
    const double stretch = width / 680.0;  // the columns are laid out for a page 680 wide
    QuickRep.beforePrint = [this] { QuickRepBeforePrint(); };
    // std::exchange returns the old flag, so the first call after a reset answers true and the
    // next one false: one detail record per run.
    QuickRep.needData = [this] { return !std::exchange(m_detailPrinted, true); };

    TQRBand& detail = QuickRep.detail;
    detail.height = 36;
    detail.Add<TQRLabel>(QRect(0, 6, 0, 28), "Database:", ReportFont(kBandFamily, 16, true));
    QRName = &detail.Add<TQRLabel>(QRect(110, 6, width - 110, 28), "", ReportFont(kBandFamily, 16));
    QRName->autoSize = false;

    TQRBand& titles = detail.AddChild(0);
    titles.height = 4;
    titles.Add<TQRLabel>(QRect(0, 6, 0, 18), "Summary", ReportFont(kBandFamily, 10, true));
    const QFont bold = ReportFont(kBandFamily, 8, true);
    const QFont plain = ReportFont(kBandFamily, 8);
    // Only left and width are scaled, rounding down; a page 1020 wide has a stretch of 1.5 and
    // moves a column from 230 to 345.
    const auto place = [stretch](const Column& column, int top) {
        return QRect(static_cast<int>(column.left * stretch), top, static_cast<int>(column.width * stretch), kLine);
    };
    for (const Column& column : kFirstLine)
        titles.Add<TQRLabel>(place(column, 26), column.title, bold).autoSize = false;
    for (const Column& column : kSecondLine) {
        auto& label = titles.Add<TQRLabel>(place(column, 26 + kLine), column.title, bold);
        label.autoSize = false;
        label.alignment = column.alignment;
    }
    titles.Add<TQRShape>(QRect(0, 26 + 2 * kLine, width, 4), TQRShape::HorzLine, 1);
    titles.height = 26 + 2 * kLine + 6;

    TQRSubDetail& QRSubDetail1 = QuickRep.AddSubDetail();
    QRSubDetail1.band.height = 2 * kLine + 4;
    QRSubDetail1.needData = [this] { return QRSubDetail1NeedData(); };
    using Text = std::function<QString()>;
    // The texts read m_project when a label prints, not here, where it is still null. That lets
    // one set of labels serve every project.
    const Text firstLine[] = {
        [this] { return QString::fromStdString(m_project->GetName()); },
        [this] { return QString::fromStdString(m_project->CpuOptimizationText()); },
        [this] { return QString::fromStdString(m_project->RefreshRateText()); }};
    const Text secondLine[] = {
        [this] {
            return QString::fromStdString(m_project->RenderingPlatformText() + " (" + m_accelerator->acceleratorName
                                          + ")");
        },
        [this] { return QString::fromStdString(m_project->ResolutionText()); },
        [this] { return QString::fromStdString(m_project->ColorDepthText(true)); },
        [this] { return FrameBuffering(*m_project); },
        [this] { return QString::fromStdString(m_project->ZBufferText()); },
        [this] { return QString::fromStdString(m_project->TextureFormatText()); }};
    // Columns and texts are matched by index, so both arrays must keep the same order and length.
    const auto addLine = [&](const Column* columns, const Text* texts, size_t count, int top) {
        for (size_t i = 0; i < count; ++i) {
            auto& label = QRSubDetail1.band.Add<TQRLabel>(place(columns[i], top), "", plain);
            label.autoSize = false;
            label.alignment = columns[i].alignment;
            // The function is copied into the callback because the text arrays end with the
            // constructor.
            label.onPrint = [text = texts[i]](QString& t) { t = text(); };
        }
    };
    addLine(kFirstLine, firstLine, std::size(kFirstLine), 2);
    addLine(kSecondLine, secondLine, std::size(kSecondLine), 2 + kLine);

    TQRSubDetail& chartDetail = QuickRep.AddSubDetail();
    QRChartDetail = &chartDetail;
    chartDetail.groupHeader = std::make_unique<TQRBand>(0);
    AddHeading(*chartDetail.groupHeader, "Breakdown of Results", width);
    // The height of 180 is provisional; QuickRepBeforePrint replaces it once the number of shown
    // projects is known.
    m_chart = &AddChart(chartDetail.band, width, 180);
    chartDetail.needData = [this] { return QRChartDetailNeedData(); };

    QuickRep.summary.height = 12;
    AddNoticeMemo(QuickRep.summary, width);
}

void TRDatabaseReport::QuickRepBeforePrint()
{
    // Both values are reset here so that a repeated run, or one after a run that stopped early,
    // starts from the first record.
    m_detailPrinted = false;
    m_counter = 0;
    QRName->caption = QString::fromStdString(database->GetName());
    const int height = ChartHeight(database->ShownProjectCount());
    m_chart->geometry.setHeight(height);
    // The band has to grow with the chart; the 8 leaves a margin below it.
    QRChartDetail->band.height = m_chart->geometry.top() + height + 8;
}

bool TRDatabaseReport::QRSubDetail1NeedData()
{
    ++m_counter;
    // The counter is one ahead of the index. With 2 projects, calls one and two deliver indexes 0
    // and 1; the third finds 3 > 2, returns the counter to 0 for the chart pass and ends the rows.
    if (m_counter > database->ProjectCount()) {
        m_counter = 0;
        return false;
    }
    m_project = database->GetProject(m_counter - 1);
    m_accelerator = &m_project->AcceleratorRecord();
    return true;
}

bool TRDatabaseReport::QRChartDetailNeedData()
{
    // Here m_counter is a catalogue position, which NextListedItem advances and returns to 0 at
    // the end.
    const TResultItem* item = NextListedItem(m_counter);
    if (item)
        SetUpReportChart(m_chart->chart, database, nullptr, item->id, 1.0f, false);
    return item != nullptr;
}
