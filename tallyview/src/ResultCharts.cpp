/*
 * Builds one chart series and its axes from a kind number and a divisor. Both set-up functions go
 * through BuildChart, which resets the axis, adds the series and has FillResultSeries add the
 * points; SetUpChartAxes comes last because it may need those points to find the maximum. The
 * series tag carries an item id: AddResultPoint looks the value up by it, and ValueMarkText later
 * formats the marks by it. With append set the earlier series stay, so arrows can be laid over
 * bars.
 */
#include "ResultCharts.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/FormatFloat.h"
#include "tv_data/TestLists.h"

#include "vcl/Chart.h"

#include <cmath>

// BuildChart sets it to 0 and FittedLabel raises it only for a nonzero labelWidth, so a report
// chart leaves it at 0. Read it right after SetUpResultChart.
int WidestChartLabel = 0;

namespace {
constexpr unsigned kDatabaseBarColour = 9191952;  // (16, 66, 140)
constexpr unsigned kCpuArrowColour = 0x84EF;      // (239, 132, 0)

const TResultChartEntry* chartEntry(int kind)
{
    // The low ten bits are the table index: 1027 and 2051 both give entry 3. A plain item kind of
    // 3 gives it too, so callers test the range of kind as well.
    const int index = kind & 0x3FF;
    if (index < 0 || index >= static_cast<int>(ResultChartTable.size()))
        return nullptr;
    return &ResultChartTable[static_cast<size_t>(index)];
}

// The number of leading ids of the group, as far as they are ids.
int LastGroupIndex(const TIdGroup& group)
{
    // Stops at the first id that is not positive: 1, 8, 30, 0 gives 3.
    int n = 0;
    while (n < static_cast<int>(group.size()) && group[static_cast<size_t>(n)] > 0)
        ++n;
    return n;
}

void SetUpSeriesMarks(TChartSeries& series)
{
    series.markArrowLength = 8;
    series.marksShowLabels = false;
}

QString FittedLabel(TChart& chart, QString label, int labelWidth)
{
    // Without a width the limit is in characters: a label of 31 or more keeps 27 and gets two
    // dots.
    if (labelWidth == 0) {
        if (label.size() > 30)
            label = label.left(27) + "..";
        return label;
    }
    int width = chart.TextWidth(label);
    // A labelWidth of 200 with a left margin of 10 leaves 170 pixels for the text.
    const int available = labelWidth - chart.marginLeft - 20;
    if (available < 10)
        return "..";
    bool shortened = false;
    // Cuts two characters a round but never goes below two. The dots then replace the last
    // characters instead of adding to them: "Workstation" cut once is "Workstati" and ends as
    // "Worksta..". A label cut down to two characters keeps its first and gets one dot.
    while (available < width && label.size() > 2) {
        label.chop(std::min<qsizetype>(2, label.size() - 2));
        shortened = true;
        width = chart.TextWidth(label);
    }
    WidestChartLabel = std::max(WidestChartLabel, width);
    if (shortened) {
        if (label.size() > 1)
            label[label.size() - 1] = '.';
        if (label.size() > 2)
            label[label.size() - 2] = '.';
    }
    return label;
}

void AddResultPoint(TChart& chart, TChartSeries& series, CProject& project, unsigned colour, int position, int kind,
                    float divisor, int labelWidth)
{
    if (project.hidden)
        return;
    // The caller must have set the tag to the item id. A missing value still gives a point, at 0,
    // so the project or item keeps its place.
    const TTestValue* entry = FindTestValue(project.Values(), series.tag);
    QString label;
    if (kind < 100)
        label = QString::fromStdString(project.GetCaption());
    else if (entry && entry->item)
        label = QString::fromStdString(TestTitle(*entry->item, 1));
    label = FittedLabel(chart, label, labelWidth);
    const double value = entry ? MeasuredValue(*entry) / divisor : 0;
    // Taken before the push, so the first point gets palette index 0.
    const int paletteIndex = static_cast<int>(series.points.size());
    series.points.push_back({value, static_cast<double>(position), 0, label, ColourOf(colour, paletteIndex)});
}

void FillResultSeries(TChart& chart, TChartSeries& series, CDatabase* database, CProject* project, int kind,
                      float divisor, int labelWidth)
{
    if (database)
        database->NumberShownProjects();
    series.onMarkText = divisor != 1 ? PercentMarkText : ValueMarkText;
    SetUpSeriesMarks(series);
    const TResultChartEntry* entry = chartEntry(kind);
    if (kind >= 1 && kind <= 99 && database) {
        series.tag = kind;
        if (const TResultItem* item = FindCatalogueRecord(*TestCatalogue, kind))
            series.title = QString::fromStdString(TestTitle(*item, 1));
        // Positions run downwards from -1: shownPosition 0 gives -1 and shownPosition 2 gives -3.
        for (CProject* member : database->Projects())
            AddResultPoint(chart, series, *member, kDatabaseBarColour, -(member->shownPosition + 1), kind, divisor,
                           labelWidth);
    } else if (kind >= kChartGroupBars && kind < kChartGroupLine && !database && project && entry) {
        int n = 1;
        for (int id : *entry->group) {
            // Changes with each id because AddResultPoint finds the value by it. After the loop
            // the last id stays, and ValueMarkText formats the whole group by that item.
            series.tag = id;
            AddResultPoint(chart, series, *project, kAutomaticColour, -n++, kind, divisor, labelWidth);
        }
        // The bars of entry 0 are formatted as different items, so this marker makes ValueMarkText
        // choose the item by bar index.
        if (kind == kChartGroupBars)
            series.tag = kChartGroupLine;
    } else if (kind >= kChartGroupLine && kind < kChartCpuArrows && !database && project && entry) {
        series.title = QString::fromStdString(entry->title);
        series.marksVisible = false;
        // Runs from the last id to the first. Without labels x is the place in the group, so three
        // ids give points at 3, 2 and 1.
        for (int n = LastGroupIndex(*entry->group); n >= 1; --n) {
            series.tag = (*entry->group)[static_cast<size_t>(n - 1)];
            const double x = entry->labels ? (*entry->labels)[static_cast<size_t>(n - 1)] : n;
            const TTestValue* value = FindTestValue(project->Values(), series.tag);
            series.points.push_back({x, value ? MeasuredValue(*value) : 0, 0, QString::fromStdString(FormatFloat("0", x)), series.colour});
        }
    } else if (kind == kChartCpuArrows) {
        // Every arrow is a CPU score, so every mark is one (taking items by position would
        // give the second and third arrows the units of other items).
        series.tag = 8;
        if (const TResultItem* item = FindCatalogueRecord(*TestCatalogue, 8))
            series.title = QString::fromStdString(TestTitle(*item, 1));
        std::vector<CProject*> projects;
        if (database)
            projects = database->Projects();
        else if (project)
            projects = {project};
        for (CProject* member : projects) {
            if (member->hidden)
                continue;
            const TTestValue* cpu = FindTestValue(member->Values(), 8);
            // A tenth below the project's bar: for shownPosition 2 the bar is at -3 and the arrow
            // at -3.1.
            const double y = -(member->shownPosition + 1) - 0.1;
            series.points.push_back({cpu ? MeasuredValue(*cpu) / divisor : 0, y, 0, QString(), ColourOf(kCpuArrowColour, 0)});
        }
    }
}

void SetUpChartAxes(CDatabase* database, TChart& chart, const TChartSeries& series, int kind, float divisor)
{
    TChartAxis& bottom = chart.bottomAxis;
    bottom.logarithmic = false;
    bottom.title.clear();
    chart.leftAxis.title.clear();
    const TResultChartEntry* entry = chartEntry(kind);
    if (kind >= kChartGroupLine && kind < kChartCpuArrows && entry) {
        bottom.logarithmic = entry->logarithmic != 0;
        chart.leftAxis.title = QString::fromStdString(entry->leftAxisTitle);
        bottom.title = QString::fromStdString(entry->bottomAxisTitle);
    }
    if (bottom.minimum < 0) {
        bottom.automaticMinimum = false;
        bottom.minimum = 0;
    }
    // Lines, arrows and percentages leave the scale to the chart; the other bars get a fixed
    // maximum.
    if (kind >= kChartGroupLine || divisor != 1) {
        bottom.automatic = true;
    } else {
        double maximum = 0;
        // A database takes the maximum from its statistics, or 1 when it has none for this item. A
        // single project takes it from the largest point, so the series must be filled by now.
        if (database) {
            const TTestStatistic* statistic = FindTestStatistic(database->Statistics(), kind);
            maximum = statistic ? AxisMaximumOf(*statistic) : 1;
        } else {
            double largest = 0;
            for (const auto& point : series.points)
                largest = std::max(largest, point.x);
            maximum = NiceAxisMaximum(largest);
        }
        bottom.maximum = maximum;
        bottom.desiredIncrement = DesiredIncrement(maximum);
    }
    // The arrows kind matches neither branch, so when appended it keeps the title of the bars
    // below it.
    if (kind >= 1 && kind <= 99) {
        if (const TResultItem* item = FindCatalogueRecord(*TestCatalogue, kind))
            chart.title = QString::fromStdString(TestTitle(*item, 259));
    } else if (entry && kind < kChartCpuArrows) {
        chart.title = QString::fromStdString(entry->title);
    }
    if (divisor != 1) {
        bottom.automatic = true;
        bottom.desiredIncrement = 10;
    }
}

TChartSeries::Kind SeriesKindOf(int kind, bool arrowsOffered)
{
    if (kind < kChartGroupLine)
        return TChartSeries::Kind::HorizontalBar;
    // Reports offer no arrows, and the same kind becomes a line series there.
    if (kind == kChartCpuArrows && arrowsOffered)
        return TChartSeries::Kind::Arrow;
    return TChartSeries::Kind::Line;
}

// The steps the window and report charts share; false when the database holds no projects.
bool BuildChart(TChart& chart, CDatabase* database, CProject* project, int kind, float divisor, bool append,
                int labelWidth, bool arrowsOffered, TChartSeries*& series)
{
    WidestChartLabel = 0;
    if (!append) {
        chart.title.clear();
        chart.RemoveAllSeries();
        // Returns before a series is added, so the caller's series pointer stays null.
        if (database && database->ProjectCount() == 0)
            return false;
    }
    // Set back on each call, because SetUpChartAxes changes these on a chart that is used again.
    chart.bottomAxis.automatic = false;
    chart.bottomAxis.automaticMaximum = false;
    chart.bottomAxis.automaticMinimum = true;
    chart.bottomAxis.desiredIncrement = 0;
    series = &chart.AddSeries(SeriesKindOf(kind, arrowsOffered));
    FillResultSeries(chart, *series, database, project, kind, divisor, labelWidth);
    return true;
}
}

double DesiredIncrement(double maximum)
{
    // Also keeps zero and negative maxima away from the logarithm.
    if (maximum <= 10)
        return 1;
    const double b = std::log10(maximum);
    double increment = std::pow(10.0, std::floor(b) - 1);
    // The tests use the whole logarithm: above about 50 the factor is 5, above about 20 it is 2.
    // So 55 gives 1 * 5, 300 gives 10 * 5 and 2000 gives 100 * 5.
    if (b > 1.7)
        increment *= 5;
    else if (b > 1.3)
        increment *= 2;
    return increment;
}

void ValueMarkText(const TChartSeries& series, int index, QString& text)
{
    int id = series.tag;
    if (id == kChartGroupLine)
        id = index == 0 ? 1 : index == 1 ? 8 : 30;
    const TResultItem* record = FindCatalogueRecord(*TestCatalogue, id);
    // An id the catalogue lacks leaves text as it was.
    if (record)
        text = QString::fromStdString(TestValueText(*record, series.MarkValue(index)));
}

void PercentMarkText(const TChartSeries& series, int index, QString& text)
{
    const double value = series.MarkValue(index);
    text = value > 0 ? QString::fromStdString(FormatFloat("#,##0.0 %", value)) : QString("N/A");
}

bool SetUpResultChart(TChart& chart, CDatabase* database, CProject* project, int kind, float divisor, bool append,
                      int labelWidth)
{
    chart.legendVisible = false;
    // Values are divided by it, so 0 is taken as no base at all.
    if (divisor == 0)
        divisor = 1;
    TChartSeries* series = nullptr;
    // After a false from BuildChart series is still null; the || goes straight to the return,
    // before anything uses it.
    if (!BuildChart(chart, database, project, kind, divisor, append, labelWidth, true, series)
        || chart.LargestBottomValue() == 0) {
        chart.hide();
        return false;
    }
    SetUpChartAxes(database, chart, *series, kind, divisor);
    if (kind == kChartCpuArrows) {
        series->marksTransparent = false;
        series->marksFramed = true;
        series->marksShowLabels = true;
        if (!series->points.empty()) {
            // Each arrow gets a fifth of its share of the height: 360 pixels and 4 arrows give 300
            // / 20 = 15 wide and 10 high. The test above keeps the point count from being a zero
            // divisor.
            series->arrowWidth = (chart.ClientHeight() - 60) / (static_cast<int>(series->points.size()) * 5);
            series->arrowHeight = series->arrowWidth * 2 / 3;
        }
    }
    chart.show();
    chart.update();
    return true;
}

bool SetUpReportChart(TChart& chart, CDatabase* database, CProject* project, int kind, float divisor, bool append)
{
    TChartSeries* series = nullptr;
    // A labelWidth of 0 selects the 30-character limit for labels. The series added on failure
    // gives SetUpChartAxes something to work on.
    if (!BuildChart(chart, database, project, kind, divisor, append, 0, false, series))
        series = &chart.AddSeries(SeriesKindOf(kind, false));  // printed empty, with its title
    SetUpChartAxes(database, chart, *series, kind, divisor);
    return true;
}
