#pragma once
// The printed report of a results database: its name, two summary lines per project (hidden
// ones too) and one bar chart per listed result item over the shown projects.

#include "TRBasicReport.h"

class CDatabase;
class CProject;
struct Struct_3DAcc;

class TRDatabaseReport : public TRBasicReport {
public:
    TRDatabaseReport();
    CDatabase* database = nullptr;

    // The chart height for this many shown projects.
    static int ChartHeight(int shownProjects);

private:
    void QuickRepBeforePrint();
    bool QRSubDetail1NeedData();
    bool QRChartDetailNeedData();

    CProject* m_project = nullptr;
    const Struct_3DAcc* m_accelerator = nullptr;
    int m_counter = 0;
    bool m_detailPrinted = false;
    TQRLabel* QRName = nullptr;
    TQRChart* m_chart = nullptr;
    TQRSubDetail* QRChartDetail = nullptr;
};
