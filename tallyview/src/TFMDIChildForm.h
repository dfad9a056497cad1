#pragma once
// The common base of the main window's child windows (project, database and picture windows):
// the models reach them through ChildWindow; a posted UM_REFRESHVIEW rebuilds them after the
// current message; closing asks FormCloseQuery first and then destroys the window.

#include "tv_data/CommonTexts.h"
#include "tv_data/MainFormSite.h"

#include <QWidget>

class QMdiArea;
class TRBasicReport;
class QMdiSubWindow;

class TFMDIChildForm : public QWidget, public ChildWindow {
public:
    // Shown as a child window of the frame's MDI area.
    explicit TFMDIChildForm(QMdiArea& area);
    ~TFMDIChildForm() override;

    // ChildWindow.
    void UpdateTitle(const void* sender) override;
    void PostRefreshView() override;
    void ShowWindow() override;
    void Release() override;

    virtual void RefreshView();
    // 0 print, 1 preview, 2 text export.
    virtual void PrintView(int kind);
    // The save question; false keeps the window open.
    virtual bool FormCloseQuery();

    // The shared output of a report: kind 0 prints it behind the progress window (a print that
    // cannot start says so), kind 1 previews it, kind 2 asks for a ".TXT" name and writes the text.
    static void OutputReport(QWidget* owner, TRBasicReport& report, const TStrings& text, int kind);

    QMdiSubWindow* SubWindow() const { return m_subWindow; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiSubWindow* m_subWindow = nullptr;
};
