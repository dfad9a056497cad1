#pragma once
// The printed report of one project: its name and comments, the template settings, one row
// per listed result item, the missing features, the polygon and texture charts, the hardware,
// desktop and accelerator, and the publishing notice.

#include "TRBasicReport.h"

class CProject;
struct Struct_3DAcc;

class TRProjectReport : public TRBasicReport {
public:
    TRProjectReport();
    CProject* project = nullptr;

private:
    void QuickRepBeforePrint();
    bool QRSubDetail1NeedData();

    bool m_recordDelivered = false;
    int m_resultPosition = 0;
    const Struct_3DAcc* m_accelerator = nullptr;
    TQRMemo* Comments = nullptr;
    TQRLabel* QRLabel5 = nullptr;
    TQRLabel* QRLabel6 = nullptr;
};
