#pragma once
// The common base of the printed reports: a report with the page header (print date and
// time, the program's pictures, the letter-spaced title over a rule) and the page footer (a
// rule ending at a ball with the page number), on the paper of the report printer.

#include "tv_data/ResultCatalogue.h"

#include "vcl/Report.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Helpers laying bands out from the top down: each adds below what the band holds and makes
// the band taller.
extern const char* const kBandFamily;
constexpr int kPairHeight = 18;
void AddHeading(TQRBand& band, const QString& text, int width);
// Caption and value pairs in two columns; each value is asked for when it prints.
using TLabelPairs = std::vector<std::pair<QString, std::function<std::string()>>>;
void AddLabelPairs(TQRBand& band, int width, const TLabelPairs& pairs);
TQRMemo& AddMemo(TQRBand& band, int width, const QFont& font);
TQRChart& AddChart(TQRBand& band, int width, int height);
QStringList ToStringList(const std::vector<std::string>& lines);
// The next result item of the catalogue that reports list, from the position on (which it
// advances); none at the catalogue's end, where the position returns to 0.
const TResultItem* NextListedItem(int& position);
// The publishing notice under a report, filled when the band prints.
void AddNoticeMemo(TQRBand& band, int width);

class TRBasicReport {
public:
    explicit TRBasicReport(const QString& title);
    virtual ~TRBasicReport();
    TRBasicReport(const TRBasicReport&) = delete;
    TRBasicReport& operator=(const TRBasicReport&) = delete;

    TQuickRep QuickRep;
    // The width the bands have on the paper, in report pixels.
    int PageWidth() const;

    // The title as the header prints it: every character followed by one blank.
    static QString CaptionText(const QString& title);

private:
    void QRHeaderBeforePrint();
    void QRFooterBeforePrint();

    TQRShape* VertLine = nullptr;
    TQRShape* HorzLine = nullptr;
    TQRLabel* LPageCaption = nullptr;
    TQRShape* HorzFooter = nullptr;
    TQRShape* FooterBall = nullptr;
    TQRSysData* EPageNo = nullptr;
};
