#include "quarzel_ui/CChildFrame.h"

#include "afx_widgets/CFormView.h"

CChildFrame::CChildFrame(CFormView* view)
{
    setObjectName("CChildFrame");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWidget(view);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    view->adjustSize();
    // Sized once to the form: the frame adds its border and title bar.
    adjustSize();
    setFixedSize(sizeHint());
    move(0, 0);
}
