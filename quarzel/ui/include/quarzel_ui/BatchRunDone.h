#pragma once
// "Quarzel Batch Run": the report at the end of a batch run, completed or aborted, with the ways
// on: every saved project in Tallyview at once, leaving Quarzel, or closing the report.

#include "afx_widgets/CDialog.h"

#include <string>

class CMDIFrameWnd;
class CQuarzelDoc;
class QPlainTextEdit;

class BatchRunDone : public CDialog {
public:
    // frame: the main window that is asked to exit (none: nothing is asked).
    BatchRunDone(CQuarzelDoc& document, bool completed, CMDIFrameWnd* frame = nullptr);
    BOOL OnInitDialog() override;

    QString reportText() const;
    // "&Tallyview": the saved projects' paths into "brlist.txt" of the temporary folder (one per
    // line, CRLF, in save order) and Tallyview started with "&<that file>"; without saved
    // projects Tallyview alone. False when the list or the start failed.
    bool openInTallyview();
    // "&Exit Quarzel": nothing left to save, the application asked to exit, the report closed.
    void exitQuarzel();
    // The report's text for the document's batch state at that time.
    static std::string report(const CQuarzelDoc& document, bool completed, const std::string& time);

private:
    CQuarzelDoc& m_document;
    bool m_completed;
    CMDIFrameWnd* m_frame;
    QPlainTextEdit* m_text;
};
