/*
 * Builds the table of functions through which the program opens its windows. Those that need the
 * program hold a reference to the caller's pointer, not a copy of its value, so the table can be
 * built before the pointer is set. The pointer variable must outlive the table and be set before
 * such a function runs.
 */
#include "quarzel_ui/ProgramWindows.h"

#include "quarzel_ui/BatchRunDone.h"
#include "quarzel_ui/CAboutDlg.h"
#include "quarzel_ui/CChildFrame.h"
#include "quarzel_ui/CQuarzelView.h"
#include "quarzel_ui/OpeningScreen.h"
#include "quarzel_ui/OverallScore.h"
#include "quarzel_ui/SystemInfoPages.h"

#include "afx_widgets/CDocTemplate.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel_windows/CMainFrame.h"

ProgramUi programWindows(CQuarzelProgram*& program)
{
    ProgramUi ui;
    ui.newView = [&program](CDocument& document) -> CFormView* {
        return new CQuarzelView(static_cast<CQuarzelDoc&>(document), program->mainFrame());
    };
    ui.newChildFrame = [](CFormView* view) -> QMdiSubWindow* { return new CChildFrame(view); };
    ui.openingScreen = [&program] {
        OpeningScreen screen(*program, !program->docTemplate()->recentFiles().entries().empty());
        return screen.DoModal();
    };
    ui.aboutBox = [&program] {
        CAboutDlg about(program->mainFrame());
        about.DoModal();
    };
    ui.overallScore = [&program](CQuarzelDoc& document) {
        // The two actions borrow the document, which has to live until DoModal() returns.
        OverallScore score(
            document, [&program, &document] { program->docTemplate()->DoSave(document, true); },
            [&program] {
                // There may be no view, hence the test. The cast relies on the views being those
                // made by newView above.
                if (auto* view = static_cast<CQuarzelView*>(program->docTemplate()->view()))
                    view->OnProjectDescription();
            });
        score.DoModal();
    };
    ui.systemInfo = [&program] { showSystemInfo(program->mainFrame(), program->physicalMemory()); };
    ui.batchRunDone = [&program](CQuarzelDoc& document, bool completed) {
        BatchRunDone report(document, completed, program->mainFrame());
        report.DoModal();
    };
    return ui;
}
