/*
 * Ties a widget to the MDI sub-window that frames it, so that showing, closing and destroying act
 * on the frame and take the widget along. The base versions of the view hooks do nothing and
 * FormCloseQuery agrees to close, so a derived window overrides just what it needs. OutputReport
 * is independent of any window instance.
 */
#include "TFMDIChildForm.h"

#include "CommonServices.h"
#include "TFPreview.h"
#include "TRBasicReport.h"

#include "vcl/Application.h"
#include "vcl/Printers.h"
#include "vcl/Prompts.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TFMDIChildForm::TFMDIChildForm(QMdiArea& area)
{
    m_subWindow = area.addSubWindow(this);
    m_subWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_subWindow->installEventFilter(this);
    m_subWindow->show();
}

TFMDIChildForm::~TFMDIChildForm() = default;

void TFMDIChildForm::UpdateTitle(const void*) {}

void TFMDIChildForm::RefreshView() {}

void TFMDIChildForm::PrintView(int) {}

bool TFMDIChildForm::FormCloseQuery()
{
    return true;
}

void TFMDIChildForm::PostRefreshView()
{
    ::PostRefreshView(this);
}

void TFMDIChildForm::ShowWindow()
{
    m_subWindow->showNormal();
    m_subWindow->raise();
    if (QMdiArea* area = m_subWindow->mdiArea())
        area->setActiveSubWindow(m_subWindow);
}

void TFMDIChildForm::Release()
{
    // Destroyed after the current message, without its save question.
    m_subWindow->removeEventFilter(this);
    m_subWindow->hide();
    m_subWindow->deleteLater();
}

bool TFMDIChildForm::event(QEvent* event)
{
    if (event->type() == RefreshViewEvent) {
        RefreshView();
        return true;
    }
    return QWidget::event(event);
}

bool TFMDIChildForm::eventFilter(QObject* watched, QEvent* event)
{
    // The close event reaches the frame and not this widget, hence the filter. Ignoring the event
    // makes the frame's close() return false, which callers use to stop closing further windows.
    if (watched == m_subWindow && event->type() == QEvent::Close && !FormCloseQuery()) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFMDIChildForm::OutputReport(QWidget* owner, TRBasicReport& report, const TStrings& text, int kind)
{
    QWidget* frame = owner ? owner->window() : nullptr;
    if (kind == 2) {
        SaveTextDocument(frame, text);
        return;
    }
    if (kind == 1) {
        auto* preview = new TFPreview(frame);
        report.QuickRep.Prepare(preview->Pages(), [preview](int page) { preview->QRPreviewPageAvailable(page); });
        preview->PagesComplete();
        preview->show();
        return;
    }
    // The destructor ends the progress display on every way out of the function, an exception
    // included.
    struct Progress {
        explicit Progress(QWidget* owner)
        {
            BeginProgress(owner);
            ShowProgressMessage(owner, "Printing...");
        }
        ~Progress() { EndProgress(); }
    } progress(frame);
    TReportPages pages;
    report.QuickRep.Prepare(pages);
    QString error;
    if (!PrintReportPages(pages, ReportPrinter(), error))
        Prompts().message(frame, error, "Tallyview", DialogButtons::Ok, DialogIcon::Error);
}
