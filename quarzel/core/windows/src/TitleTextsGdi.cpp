/*
 * Draws the title screen's text lines in bold white Arial, left-aligned 220 pixels from the
 * origin, on rows that are multiples of 36 pixels apart.
 */
#include "quarzel_windows/TitleTextsGdi.h"

#include "afx_widgets/CDC.h"
#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelApp.h"

namespace {
constexpr unsigned kPerformingTest = 61642;
constexpr int kLeft = 220;
}  // namespace

void drawTitleTextsGdi(BaseElement& element, CDC& dc, int originX, int originY, const char* title)
{
    dc.SelectFont("Arial", 16, 700);
    dc.SetTextColor(QColor(255, 255, 255));
    dc.SetBkColor(QColor(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    const int x = originX + kLeft;
    dc.DrawText(title ? title : "", x, originY + 210);
    dc.DrawText(BaseElement::settingsLabel(), x, originY + 246);
    dc.DrawText(CQuarzelApp::loadString(kPerformingTest), x, originY + 282);
    // Without a batch counter its row stays empty; the two lines below keep their fixed places at
    // 390 and 426.
    if (const char* batchCounter = BaseElement::batchCounterLabel())
        dc.DrawText(batchCounter, x, originY + 354);
    dc.DrawText(element.testCounterLabel(), x, originY + 390);
    dc.DrawText(element.remainingTimeLabel(), x, originY + 426);
}
