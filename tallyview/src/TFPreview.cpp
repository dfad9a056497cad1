/*
 * Shows rendered report pages in a print preview widget and sends the same pages to the report
 * printer. The widget asks for its content through paintRequested, and PaintPages answers by
 * drawing the stored pages again. While a report is laid out, QRPreviewPageAvailable raises the
 * page count; PagesComplete then makes the widget repaint with what has been collected. Buttons
 * and keys move through GoTo, which also refreshes the page label.
 */
#include "TFPreview.h"

#include "vcl/Printers.h"
#include "vcl/Prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

TFPreview::TFPreview(QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::WindowStaysOnTopHint), m_pages(std::make_shared<TReportPages>()),
      m_previewPrinter(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    // Closing destroys the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Preview");
    // The preview draws on a printer object of its own; copying the layout gives it the paper and
    // margins the report printer has at this moment.
    m_previewPrinter->setPageLayout(ReportPrinter().pageLayout());
    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    m_preview->setZoomFactor(1.0);
    setCentralWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { PaintPages(printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageText(); });

    QToolBar* bar = addToolBar("Preview");
    const auto tool = [this, bar](const QString& hint, auto handler) {
        QAction* action = bar->addAction(hint, this, handler);
        action->setToolTip(hint);
        return action;
    };
    tool("First Page", [this] { BFirstClick(); });
    tool("Previous Page", [this] { BPreviousClick(); });
    tool("Next Page", [this] { BNextClick(); });
    tool("Last Page", [this] { BLastClick(); });
    bar->addSeparator();
    tool("Zoom To 100%", [this] { m_preview->setZoomFactor(1.0); });
    tool("Zoom To Width", [this] { m_preview->fitToWidth(); });
    tool("Zoom To Fit", [this] { m_preview->fitInView(); });
    bar->addSeparator();
    tool("Printer Settings", [this] { MPrinterSetupClick(); });
    tool("Print", [this] { MPrintClick(); });
    auto* close = new QPushButton("&Close", bar);
    close->setToolTip("Close preview");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bar->addWidget(close);
    m_pageText = new QLabel(bar);
    bar->addWidget(m_pageText);

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("Page setup", this, [this] { MPrinterSetupClick(); });
    file->addAction("&Print", this, [this] { MPrintClick(); });
    file->addAction("&Close", this, &QWidget::close);
    QMenu* view = menuBar()->addMenu("&View");
    view->addAction("Zoom to fit", this, [this] { m_preview->fitInView(); });
    view->addAction("Zoom to 100%", this, [this] { m_preview->setZoomFactor(1.0); });
    view->addAction("Zoom to page width", this, [this] { m_preview->fitToWidth(); });

    // The form sees the keys first, whichever part has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    setWindowState(Qt::WindowMaximized);
    UpdatePageText();
}

TFPreview::~TFPreview() = default;

void TFPreview::QRPreviewPageAvailable(int page)
{
    // The page number doubles as the count: a call with 3 makes the label end in "of 3".
    m_pagesAvailable = page;
    UpdatePageText();
    if (page == 1)
        m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
}

void TFPreview::PagesComplete()
{
    m_preview->updatePreview();
    UpdatePageText();
}

int TFPreview::CurrentPage() const
{
    return m_preview->currentPage();
}

QString TFPreview::PageText() const
{
    return m_pageText->text();
}

// A page outside the widget's range leaves the view where it is, so callers need not check:
// Previous on page 1 asks for 0 and nothing moves.
void TFPreview::GoTo(int page)
{
    if (page >= 1 && page <= m_preview->pageCount())
        m_preview->setCurrentPage(page);
    UpdatePageText();
}

void TFPreview::UpdatePageText()
{
    // A current page below 1 is shown as 1.
    m_pageText->setText(" Page " + QString::number(std::max(1, CurrentPage())) + " of "
                        + QString::number(m_pagesAvailable) + " ");
}

void TFPreview::PaintPages(QPrinter* printer)
{
    QPainter painter(printer);
    // The painter starts on the first sheet, so a break is needed only before the later pages;
    // three pages take two breaks.
    for (size_t i = 0; i < m_pages->pages.size(); ++i) {
        if (i > 0)
            printer->newPage();
        DrawReportPage(painter, *printer, m_pages->pages[i]);
    }
}

void TFPreview::MPrintClick()
{
    QPrinter& printer = ReportPrinter();
    if (!Prompts().printDialog(this, printer))
        return;
    QString error;
    if (!PrintReportPages(*m_pages, printer, error))
        Prompts().message(this, error, "Tallyview", DialogButtons::Ok, DialogIcon::Error);
}

void TFPreview::MPrinterSetupClick()
{
    Prompts().pageSetupDialog(this, ReportPrinter());
}

// Both keys count as handled even at the first or last page, so there they do nothing instead of
// scrolling the focused child.
bool TFPreview::FormKeyDown(int key)
{
    if (key == Qt::Key_PageUp) {
        if (CurrentPage() >= 2)
            GoTo(CurrentPage() - 1);
    } else if (key == Qt::Key_PageDown) {
        if (CurrentPage() < m_pagesAvailable)
            GoTo(CurrentPage() + 1);
    } else {
        return false;
    }
    UpdatePageText();
    return true;
}

// Returning true keeps the key from the watched widget; other events go on as usual.
bool TFPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}
