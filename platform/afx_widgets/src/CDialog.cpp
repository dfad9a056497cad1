/*
 * DoModal clears m_ended before OnInitDialog and skips exec() if EndDialog set it meanwhile, since
 * exec() would show the dialog.
 */
#include "afx_widgets/CDialog.h"

#include "afx/MessageBox.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int CDialog::DoModal()
{
    m_ended = false;
    OnInitDialog();
    return m_ended ? result() : exec();
}

void CDialog::EndDialog(int result)
{
    m_ended = true;
    done(result);
}

void CDialog::reject()
{
    done(IDCANCEL);
}
