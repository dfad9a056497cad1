#pragma once
// The preview of a report: the rendered pages, fed one by one as they become available, with
// page moves, zooms and printing. It owns the pages, so printing from it works after the
// report that made them is gone.

#include "vcl/Report.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;

class TFPreview : public QMainWindow {
public:
    explicit TFPreview(QWidget* owner);
    ~TFPreview() override;

    // The pages it shows; they grow while the report is being laid out.
    TReportPages& Pages() { return *m_pages; }
    // A page has become available; the first zooms to fit.
    void QRPreviewPageAvailable(int page);
    // All pages are in: the view is drawn.
    void PagesComplete();

    int CurrentPage() const;
    int PagesAvailable() const { return m_pagesAvailable; }
    QString PageText() const;

    void BFirstClick() { GoTo(1); }
    void BPreviousClick() { GoTo(CurrentPage() - 1); }
    void BNextClick() { GoTo(CurrentPage() + 1); }
    void BLastClick() { GoTo(m_pagesAvailable); }
    void MPrintClick();
    void MPrinterSetupClick();
    QPrintPreviewWidget* Preview() const { return m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GoTo(int page);
    void UpdatePageText();
    void PaintPages(QPrinter* printer);
    // Page Up and Page Down; true when the key was one of them.
    bool FormKeyDown(int key);

    std::shared_ptr<TReportPages> m_pages;
    std::unique_ptr<QPrinter> m_previewPrinter;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageText = nullptr;
    int m_pagesAvailable = 1;
};
