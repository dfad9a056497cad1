#pragma once
// A modal dialog: DoModal shows it and answers the id that ended it (EndDialog); OnInitDialog
// runs once before it appears, and a dialog it ends never appears. Closing the window (Esc, the
// title bar) ends it with IDCANCEL.

#include "afx/AfxTypes.h"

#include <QDialog>

class CDialog : public QDialog {
public:
    explicit CDialog(QWidget* parent = nullptr);

    int DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog() { return TRUE; }

protected:
    void reject() override;

private:
    bool m_ended = false;
};
