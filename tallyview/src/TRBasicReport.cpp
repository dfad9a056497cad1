/*
 * Provides the common frame of the printed reports and helpers that fill their bands. The helpers
 * stack content downwards: they place elements from band.height, and most then raise it for the
 * next call. TRBasicReport builds the page header and footer once, with provisional positions for
 * some elements, and its beforePrint callbacks move those into place when the band prints. Texts
 * that may change are likewise fetched at print time.
 */
#include "TRBasicReport.h"

#include "tv_data/CommonTexts.h"

#include "vcl/Printers.h"

#include <QPainter>
#include <QPrinter>

const char* const kBandFamily = "Liberation Sans";

// Leaves 6 above the text and puts the rule right below it. On an empty band the text starts at 6,
// the rule at 26, and the height becomes 32.
void AddHeading(TQRBand& band, const QString& text, int width)
{
    const int top = band.height + 6;
    band.Add<TQRLabel>(QRect(0, top, 0, 20), text, ReportFont(kBandFamily, 11, true));
    band.Add<TQRShape>(QRect(0, top + 20, width, 3), TQRShape::HorzLine, 1);
    band.height = top + 26;
}

void AddLabelPairs(TQRBand& band, int width, const TLabelPairs& pairs)
{
    const QFont plain = ReportFont(kBandFamily, 9);
    const QFont bold = ReportFont(kBandFamily, 9, true);
    const int half = width / 2;
    // Rounds up, so the left column takes the odd pair: 5 pairs give 3 rows, with pairs 0 to 2 on
    // the left and 3 and 4 on the right in rows 0 and 1. With no pairs there are 0 rows, but the
    // loop that divides by rows does not run.
    const int rows = static_cast<int>(pairs.size() + 1) / 2;
    const int top = band.height;
    for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
        const int x = i < rows ? 12 : half + 12;
        const int y = top + (i % rows) * kPairHeight;
        band.Add<TQRLabel>(QRect(x, y, 0, kPairHeight), pairs[static_cast<size_t>(i)].first, bold);
        auto& value = band.Add<TQRLabel>(QRect(x + 140, y, half - 160, kPairHeight), "", plain);
        value.autoSize = false;
        // The getter is copied into the callback, so the pairs need not outlive this call, but
        // whatever the getter refers to must last until printing.
        value.onPrint = [get = pairs[static_cast<size_t>(i)].second](QString& text) {
            text = QString::fromStdString(get());
        };
    }
    band.height = top + rows * kPairHeight + 4;
}

TQRMemo& AddMemo(TQRBand& band, int width, const QFont& font)
{
    // Created without height or lines; the caller fills it through the returned reference. The
    // band grows by just 6, which reserves no room for the text.
    TQRMemo& memo = band.Add<TQRMemo>(QRect(12, band.height + 2, width - 12, 0), font);
    band.height += 6;
    return memo;
}

TQRChart& AddChart(TQRBand& band, int width, int height)
{
    TQRChart& chart = band.Add<TQRChart>(QRect(0, band.height + 4, width, height));
    // The extra 8 is a gap of 4 above the chart and 4 below it.
    band.height += height + 8;
    return chart;
}

QStringList ToStringList(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list;
}

// Steps through the catalogue with the caller's position as the cursor. Start at 0 and call until
// it returns null; the position is then back at 0, ready for another pass.
const TResultItem* NextListedItem(int& position)
{
    while (position < static_cast<int>(kResultItemCount)) {
        const TResultItem& item = ResultCatalogue[static_cast<size_t>(position++)];
        // An id of 0 or less ends the list, even before kResultItemCount is reached.
        if (item.id <= 0)
            break;
        if (item.listed)
            return &item;
    }
    position = 0;
    return nullptr;
}

void AddNoticeMemo(TQRBand& band, int width)
{
    TQRMemo& memo = band.Add<TQRMemo>(QRect(0, band.height, width, 0), ReportFont(kBandFamily, 8));
    // Replaces a beforePrint already set on the band. The callback holds a reference to the memo,
    // so the memo must stay in place as long as the band can print. The lines are replaced each
    // time, not appended.
    band.beforePrint = [&memo] {
        TStrings notice;
        AddPublishingNotice(notice, false);
        memo.lines = ToStringList(notice);
        return true;
    };
}

namespace {
const char* const kReportFamily = kBandFamily;

// The program's picture: three result bars on a page.
QImage ProgramPicture()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 60), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 6, 6);
    const QColor colours[] = {{16, 66, 140}, {239, 132, 0}, {16, 66, 140}};
    const int lengths[] = {40, 28, 18};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(colours[i]);
        // The bars start at 14, 28 and 42 and are 9 high, so the last ends at 51, inside the page
        // outline.
        painter.drawRect(12, 14 + i * 14, lengths[i], 9);
    }
    return image;
}
}

TRBasicReport::TRBasicReport(const QString& title)
{
    QuickRep.title = title;
    QuickRep.font = ReportFont(kReportFamily, 10);
    // Must precede PageWidth, which measures this layout.
    QuickRep.SetPageLayoutFrom(ReportPrinter());
    const int width = PageWidth();

    TQRBand& header = QuickRep.pageHeader;
    header.height = 64;
    const QImage picture = ProgramPicture();
    header.Add<TQRImage>(QRect(0, 6, 40, 40), picture);
    VertLine = &header.Add<TQRShape>(QRect(46, 4, 4, 44), TQRShape::VertLine, 1);
    header.Add<TQRSysData>(QRect(56, 6, 120, 18), TQRSysData::Date, ReportFont(kReportFamily, 9, true));
    header.Add<TQRSysData>(QRect(56, 26, 120, 18), TQRSysData::Time, ReportFont(kReportFamily, 9, true));
    header.Add<TQRImage>(QRect(width - 40, 6, 40, 40), picture);
    LPageCaption = &header.Add<TQRLabel>(QRect(0, 22, 0, 30), title, ReportFont(kReportFamily, 16, true));
    LPageCaption->onPrint = [](QString& text) { text = CaptionText(text); };
    HorzLine = &header.Add<TQRShape>(QRect(180, 34, 0, 6), TQRShape::HorzLine, 2);
    // The callbacks capture this, so the report must stay at the same address while QuickRep can
    // print.
    header.beforePrint = [this] {
        QRHeaderBeforePrint();
        return true;
    };

    TQRBand& footer = QuickRep.pageFooter;
    footer.height = 34;
    HorzFooter = &footer.Add<TQRShape>(QRect(0, 12, 0, 6), TQRShape::HorzLine, 1);
    FooterBall = &footer.Add<TQRShape>(QRect(0, 2, 28, 28), TQRShape::Circle, 2);
    EPageNo = &footer.Add<TQRSysData>(QRect(0, 2, 28, 28), TQRSysData::PageNumber, ReportFont(kReportFamily, 9, true));
    footer.beforePrint = [this] {
        QRFooterBeforePrint();
        return true;
    };
}

TRBasicReport::~TRBasicReport() = default;

int TRBasicReport::PageWidth() const
{
    return QuickRep.pageLayout.paintRectPixels(kReportDpi).width();
}

// Puts a space after every character, the last included: "AB" becomes "A B ". The header measures
// this same spaced form, so printing and measuring must both go through here.
QString TRBasicReport::CaptionText(const QString& title)
{
    QString spaced;
    for (QChar c : title)
        spaced += QString(c) + ' ';
    return spaced;
}

void TRBasicReport::QRHeaderBeforePrint()
{
    // The caption stands against the right picture; the rule runs up to it.
    const int width = LPageCaption->TextWidth(CaptionText(QuickRep.title));
    // On a page 700 wide with a caption of 300, the caption starts at 352 and the rule ends at
    // 344. The caption has to move first, since the rule is set from its new left edge.
    LPageCaption->geometry.moveLeft(PageWidth() - 48 - width);
    HorzLine->geometry.setRight(LPageCaption->geometry.left() - 8);
}

void TRBasicReport::QRFooterBeforePrint()
{
    const int captionRight = PageWidth() - 48;
    // The ball moves first because the rule and the page number take their places from it. On a
    // page 700 wide its right edge is 652 and its left 625, so the rule ends at 625 and the number
    // starts at 634.
    FooterBall->geometry.moveRight(captionRight);
    HorzFooter->geometry.setRight(FooterBall->geometry.left());
    EPageNo->geometry.moveLeft(FooterBall->geometry.left() + 9);
}
