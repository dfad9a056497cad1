/*
 * Lays out a report as a list of recorded pages and plays those pages back on a printer. Prepare
 * pulls rows through the needData callbacks and hands the bands to a PageWriter, which measures
 * each one, starts a new page when it no longer fits and lets its items paint themselves at the
 * current height. Item geometry is relative to the band; the origin passed to Print places it on
 * the sheet. Pages are recorded in kReportDpi pixels, and DrawReportPage rescales them to the
 * printer's resolution.
 */
#include "vcl/Report.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <utility>

TQRItem::~TQRItem() = default;

QFont ReportFont(const QString& family, int points, bool bold)
{
    QFont font(family);
    // Sized in pixels so that layout does not depend on the screen's resolution. The division
    // truncates: at 96 dots per inch, 10 points become 960 / 72 = 13 pixels.
    font.setPixelSize(points * kReportDpi / 72);
    font.setBold(bold);
    return font;
}

int TQRLabel::TextWidth(const QString& text) const
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QString TQRLabel::PrintText()
{
    // The handler is given a copy, so the caption itself stays as it was for the next row or page.
    QString text = caption;
    if (onPrint)
        onPrint(text);
    if (autoSize)
        geometry.setWidth(TextWidth(text) + 1);
    return text;
}

void TQRLabel::Print(QPainter& painter, const QPoint& origin, int)
{
    // Must come before geometry is read: with autoSize on, PrintText sets the width to that of the
    // final text.
    const QString text = PrintText();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect at = geometry.translated(origin);
    // Fitted to its box: a text wider than a fixed label ends in "..".
    const QString shown = autoSize ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, at.width());
    painter.drawText(at, static_cast<int>(alignment | Qt::AlignVCenter), shown);
}

int TQRMemo::PrintHeight() const
{
    // One unwrapped line of text per entry, plus 2 pixels, but never less than the designed box.
    // Five lines in a 15 pixel font need 77 pixels, so a 40 pixel box reports 77.
    return std::max(geometry.height(), static_cast<int>(lines.size()) * QFontMetrics(font).height() + 2);
}

void TQRMemo::Print(QPainter& painter, const QPoint& origin, int)
{
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    int y = origin.y() + geometry.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(origin.x() + geometry.left(), y, geometry.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(line, Qt::ElideRight, geometry.width()));
        y += metrics.height();
    }
}

void TQRSysData::Print(QPainter& painter, const QPoint& origin, int pageNumber)
{
    // Read at the moment the item is painted, so pages of one report can show different times.
    const QDateTime now = QDateTime::currentDateTime();
    QString text = prefix;
    switch (data) {
    case Date: text += QLocale::c().toString(now.date(), "yyyy-MM-dd"); break;
    case Time: text += QLocale::c().toString(now.time(), "hh:mm:ss"); break;
    case PageNumber: text += QString::number(pageNumber); break;
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(geometry.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TQRShape::Print(QPainter& painter, const QPoint& origin, int)
{
    painter.setPen(QPen(Qt::black, penWidth));
    painter.setBrush(Qt::NoBrush);
    // Lines run through the middle of the box and are filled as rectangles penWidth thick; the
    // circle is inset by penWidth to keep its outline inside the box.
    const QRect at = geometry.translated(origin);
    switch (shape) {
    case HorzLine: painter.fillRect(QRect(at.left(), at.center().y(), at.width(), penWidth), Qt::black); break;
    case VertLine: painter.fillRect(QRect(at.center().x(), at.top(), penWidth, at.height()), Qt::black); break;
    case Circle: painter.drawEllipse(at.adjusted(penWidth, penWidth, -penWidth, -penWidth)); break;
    }
}

void TQRImage::Print(QPainter& painter, const QPoint& origin, int)
{
    if (!image.isNull())
        painter.drawImage(geometry.translated(origin), image);
}

TQRChart::TQRChart(const QRect& geometry) : TQRItem(geometry)
{
    chart.resize(geometry.size());
    chart.setFont(ReportFont("Liberation Sans", 8));
}

void TQRChart::Print(QPainter& painter, const QPoint& origin, int)
{
    // The geometry may have changed since the constructor sized the chart, so it is matched again
    // before drawing.
    chart.resize(geometry.size());
    const QRect at = geometry.translated(origin);
    chart.Draw(painter, at);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(at.adjusted(0, 0, -1, -1));
}

TQRBand& TQRBand::AddChild(int childHeight)
{
    // Children are held by pointer, so the returned reference stays valid when more are added.
    m_children.push_back(std::make_unique<TQRBand>(childHeight));
    return *m_children.back();
}

// The band grows by the largest overflow among its enabled items, which keeps the space designed
// below that item. A 60 pixel band with a 40 pixel memo that needs 77 becomes 60 + 77 - 40 = 97.
int TQRBand::PrintHeight() const
{
    int needed = height;
    for (const auto& item : m_items) {
        if (item->enabled)
            needed = std::max(needed, height + item->PrintHeight() - item->geometry.height());
    }
    return needed;
}

TQuickRep::TQuickRep() : font(ReportFont("Liberation Sans", 10))
{
    pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
}

TQRSubDetail& TQuickRep::AddSubDetail()
{
    m_subDetails.push_back(std::make_unique<TQRSubDetail>());
    return *m_subDetails.back();
}

void TQuickRep::SetPageLayoutFrom(const QPrinter& printer)
{
    // The printer's paper, the report's own margins.
    pageLayout.setPageSize(printer.pageLayout().pageSize());
    pageLayout.setOrientation(printer.pageLayout().orientation());
}

namespace {
// Keeps the vertical position on the current page and opens pages on demand. m_painter is set
// exactly while a page is open, so a report whose bands all decline to print gets no page.
class PageWriter {
public:
    PageWriter(TQuickRep& report, TReportPages& pages, const std::function<void(int)>& pageAvailable)
        : m_report(report), m_pages(pages), m_pageAvailable(pageAvailable)
    {
        const QRect paint = report.pageLayout.paintRectPixels(kReportDpi);
        m_left = paint.left();
        m_top = paint.top();
        m_width = paint.width();
        m_bottom = paint.bottom();
        m_pages.pageSize = report.pageLayout.fullRectPixels(kReportDpi).size();
    }

    ~PageWriter() { Finish(); }

    void Band(TQRBand& band)
    {
        // A band that declines also drops its children, since they are printed from here.
        if (band.beforePrint && !band.beforePrint())
            return;
        // Print events run first: they may resize items and so the band.
        const int height = band.PrintHeight();
        // With the footer starting at 960, a 30 pixel band at 930 still fits, while at 940 it
        // moves to the next page. The m_bodyTop test lets a band taller than the page print on a
        // fresh page instead of asking for new ones again and again.
        if (!m_painter || (m_y + height > FooterTop() && m_y > m_bodyTop))
            NewPage();
        Paint(band, height);
        for (const auto& child : band.Children())
            Band(*child);
    }

    // Closes the last page. A second call finds no painter and does nothing.
    void Finish()
    {
        if (m_painter)
            EndPage();
    }

private:
    int FooterTop() const { return m_bottom - m_report.pageFooter.PrintHeight(); }

    void Paint(TQRBand& band, int height)
    {
        for (const auto& item : band.Items()) {
            if (item->enabled)
                item->Print(*m_painter, QPoint(m_left, m_y), m_pageNumber);
        }
        m_y += height;
    }

    void NewPage()
    {
        // The old page gets its footer, and its painter is ended, before the page list grows.
        if (m_painter)
            EndPage();
        m_pages.pages.emplace_back();
        m_painter = std::make_unique<QPainter>(&m_pages.pages.back());
        m_painter->setRenderHint(QPainter::Antialiasing);
        ++m_pageNumber;
        m_y = m_top;
        TQRBand& header = m_report.pageHeader;
        if (!header.beforePrint || header.beforePrint())
            Paint(header, header.PrintHeight());
        // Marks where the body begins, below the header if one was printed; Band compares against
        // it to tell an empty page from a used one.
        m_bodyTop = m_y;
    }

    void EndPage()
    {
        TQRBand& footer = m_report.pageFooter;
        if (!footer.beforePrint || footer.beforePrint()) {
            // The footer is placed from the bottom up, regardless of where the body ended.
            m_y = FooterTop();
            Paint(footer, footer.PrintHeight());
        }
        m_painter->end();
        // The painter is ended before the callback runs, so the page reported there is fully
        // recorded. Page numbers start at 1.
        m_painter.reset();
        if (m_pageAvailable)
            m_pageAvailable(m_pageNumber);
    }

    TQuickRep& m_report;
    TReportPages& m_pages;
    const std::function<void(int)>& m_pageAvailable;
    std::unique_ptr<QPainter> m_painter;
    int m_left = 0, m_top = 0, m_width = 0, m_bottom = 0;
    int m_y = 0, m_bodyTop = 0, m_pageNumber = 0;
};
}

void TQuickRep::Prepare(TReportPages& pages, const std::function<void(int)>& pageAvailable)
{
    pages.pages.clear();
    // Runs before the PageWriter reads pageLayout, so a handler can still change the paper or
    // margins.
    if (beforePrint)
        beforePrint();
    {
        // The inner scope matters: the writer's destructor closes the last page, so it is complete
        // when Prepare returns.
        PageWriter writer(*this, pages, pageAvailable);
        bool once = true;
        // Without a needData callback the detail band is printed once; with one, it is printed for
        // as long as the callback returns true.
        while (needData ? needData() : std::exchange(once, false)) {
            writer.Band(detail);
            for (const auto& sub : m_subDetails) {
                bool first = true;
                while (sub->needData && sub->needData()) {
                    // The group header waits for the first row, so a sub-detail with no rows
                    // prints no header.
                    if (std::exchange(first, false) && sub->groupHeader)
                        writer.Band(*sub->groupHeader);
                    writer.Band(sub->band);
                }
            }
        }
        writer.Band(summary);
    }
}

void DrawReportPage(QPainter& painter, QPrinter& printer, const QPicture& page)
{
    // The pages are laid out on the full sheet; the printer paints inside its margins. A
    // picture scales itself from its own resolution to the device's; the rest makes it 96.
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const double wanted = static_cast<double>(printer.resolution()) / kReportDpi;
    const double own = static_cast<double>(printer.logicalDpiX()) / page.logicalDpiX();
    painter.save();
    // Moves the origin from the printable area back to the sheet's corner. It comes before the
    // scaling because the offset is already in printer pixels.
    painter.translate(paper.left() - paint.left(), paper.top() - paint.top());
    // At 600 dpi the wanted factor is 600 / 96 = 6.25. A picture recorded at 72 would scale itself
    // by 8.33, so a further 0.75 is applied; one recorded at 96 needs 1.
    painter.scale(wanted / own, wanted / own);
    painter.drawPicture(0, 0, page);
    painter.restore();
}

bool PrintReportPages(const TReportPages& pages, QPrinter& printer, QString& error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = printer.outputFormat() == QPrinter::PdfFormat
                    ? "Cannot write the file " + printer.outputFileName() + "."
                    : "Cannot print on " + printer.printerName() + ".";
        return false;
    }
    for (size_t i = 0; i < pages.pages.size(); ++i) {
        // begin() has already opened the first sheet, so a new one is requested only from the
        // second page on.
        if (i > 0 && !printer.newPage()) {
            error = "Printing stopped at page " + QString::number(i + 1) + ".";
            return false;
        }
        DrawReportPage(painter, printer, pages.pages[i]);
    }
    // Ended explicitly because a failure at this stage would go unreported if left to the
    // destructor.
    if (!painter.end()) {
        error = "Printing could not be finished.";
        return false;
    }
    return true;
}
