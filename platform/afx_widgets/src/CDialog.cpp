#include "afx_widgets/CDialog.h"

#include "afx/MessageBox.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int CDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

void CDialog::reject()
{
    done(IDCANCEL);
}
