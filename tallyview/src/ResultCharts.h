#pragma once
// The result charts of the project window, the database window and the reports, built from a
// chart kind: 1..99 one bar per project of a database for that item; 1024 + i one bar per item
// of ResultChartTable entry i for a project; 2048 + i a line over entry i's items; 4096 one
// arrow per shown project (its CPU score). A divisor other than 1 shows percentages of a base.

#include <QString>

class CDatabase;
class CProject;
class TChart;
class TChartSeries;

constexpr int kChartGroupBars = 1024;
constexpr int kChartGroupLine = 2048;
constexpr int kChartCpuArrows = 4096;

// The widest bar label fitted by the last set-up, in pixels; the database window sizes its
// label column by it.
extern int WidestChartLabel;

// False when the chart was hidden: a database without projects, or nothing above 0.
bool SetUpResultChart(TChart& chart, CDatabase* database, CProject* project, int kind, float divisor, bool append,
                      int labelWidth);
// The same for a chart printed in a report: never hidden, so an empty database prints empty charts.
bool SetUpReportChart(TChart& chart, CDatabase* database, CProject* project, int kind, float divisor, bool append);

// The marks: the item's value text (the overall bars take items 1, 8 and 30 by position), or
// a percentage with one decimal ("N/A" at 0 or below).
void ValueMarkText(const TChartSeries& series, int index, QString& text);
void PercentMarkText(const TChartSeries& series, int index, QString& text);

// The increment the value axis asks for at this maximum: 55 gives 5, 25 gives 2, 300 gives 50.
double DesiredIncrement(double maximum);
