#pragma once
// The band report engine: a report of bands (page header and footer, a detail band driven by
// NeedData, sub-details with their own NeedData and group header, a summary), each band with
// child bands, a BeforePrint that may suppress it and items (labels, memos, system data,
// shapes, images, charts) whose print events replace their texts. Prepare renders the pages,
// which outlive the report: a preview prints them after the report object is gone.
// Geometry is in report pixels, 96 to the inch.

#include "vcl/Chart.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPicture>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

constexpr int kReportDpi = 96;

struct TReportPages {
    QSize pageSize;  // report pixels
    std::vector<QPicture> pages;
};

class TQRItem {
public:
    explicit TQRItem(const QRect& geometry) : geometry(geometry) {}
    virtual ~TQRItem();
    QRect geometry;
    bool enabled = true;
    // The height the item takes when printed (memos grow with their lines).
    virtual int PrintHeight() const { return geometry.height(); }
    virtual void Print(QPainter& painter, const QPoint& origin, int pageNumber) = 0;
};

class TQRLabel : public TQRItem {
public:
    TQRLabel(const QRect& geometry, const QString& caption, const QFont& font)
        : TQRItem(geometry), caption(caption), font(font) {}
    QString caption;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool autoSize = true;
    // Replaces the text just before the label prints.
    std::function<void(QString& text)> onPrint;
    // The text it prints, print event applied; autoSize sets its width to it.
    QString PrintText();
    int TextWidth(const QString& text) const;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRMemo : public TQRItem {
public:
    TQRMemo(const QRect& geometry, const QFont& font) : TQRItem(geometry), font(font) {}
    QStringList lines;
    QFont font;
    int PrintHeight() const override;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRSysData : public TQRItem {
public:
    enum Data { Date, Time, PageNumber };
    TQRSysData(const QRect& geometry, Data data, const QFont& font) : TQRItem(geometry), data(data), font(font) {}
    Data data;
    QFont font;
    QString prefix;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRShape : public TQRItem {
public:
    enum Shape { HorzLine, VertLine, Circle };
    TQRShape(const QRect& geometry, Shape shape, int penWidth) : TQRItem(geometry), shape(shape), penWidth(penWidth) {}
    Shape shape;
    int penWidth;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRImage : public TQRItem {
public:
    TQRImage(const QRect& geometry, const QImage& image) : TQRItem(geometry), image(image) {}
    QImage image;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRChart : public TQRItem {
public:
    explicit TQRChart(const QRect& geometry);
    TChart chart;
    void Print(QPainter& painter, const QPoint& origin, int pageNumber) override;
};

class TQRBand {
public:
    explicit TQRBand(int height = 0) : height(height) {}
    int height;
    // False keeps the band (and its child bands) off the page this time.
    std::function<bool()> beforePrint;

    template <class Item, class... Args>
    Item& Add(Args&&... args)
    {
        m_items.push_back(std::make_unique<Item>(std::forward<Args>(args)...));
        return static_cast<Item&>(*m_items.back());
    }
    // A child band, printed right after this one.
    TQRBand& AddChild(int childHeight);
    const std::vector<std::unique_ptr<TQRItem>>& Items() const { return m_items; }
    const std::vector<std::unique_ptr<TQRBand>>& Children() const { return m_children; }
    // The height it prints at: its own, grown by items that need more.
    int PrintHeight() const;

private:
    std::vector<std::unique_ptr<TQRItem>> m_items;
    std::vector<std::unique_ptr<TQRBand>> m_children;
};

struct TQRSubDetail {
    TQRBand band;
    std::unique_ptr<TQRBand> groupHeader;  // printed before its first record
    // True while there is another record; the band prints once per record.
    std::function<bool()> needData;
};

class TQuickRep {
public:
    TQuickRep();
    QFont font;
    QString title;
    QPageLayout pageLayout;  // from the printer
    TQRBand pageHeader, detail, summary, pageFooter;
    std::function<void()> beforePrint;
    // The master records: the detail band prints once per record. Without it, once.
    std::function<bool()> needData;
    TQRSubDetail& AddSubDetail();

    // Lays the report out page by page into `pages` (emptied first); each finished page is
    // announced with its number.
    void Prepare(TReportPages& pages, const std::function<void(int page)>& pageAvailable = {});
    // The paper size and orientation of the printer.
    void SetPageLayoutFrom(const QPrinter& printer);

private:
    std::vector<std::unique_ptr<TQRSubDetail>> m_subDetails;
};

// A report font: the family at a pixel size fitting the given points at 96 to the inch.
QFont ReportFont(const QString& family, int points, bool bold = false);

// Draws one page on the printer's current sheet.
void DrawReportPage(QPainter& painter, QPrinter& printer, const QPicture& page);
// Prints the pages on the printer; false, with the reason, when printing cannot start.
bool PrintReportPages(const TReportPages& pages, QPrinter& printer, QString& error);
