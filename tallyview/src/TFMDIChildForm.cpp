#include "TFMDIChildForm.h"

#include "CommonServices.h"
#include "Pending.h"

#include "vcl/Application.h"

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
    if (watched == m_subWindow && event->type() == QEvent::Close && !FormCloseQuery()) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFMDIChildForm::OutputReport(const std::string& report, const TStrings& text, int kind)
{
    if (kind == 2)
        SaveTextDocument(window(), text);
    else
        Pending::Report(report, kind);
}
