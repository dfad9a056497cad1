#include "quarzel_ui/CChildFrame.h"

#include "afx_widgets/CFormView.h"

#include <QStyle>
#include <QStyleOptionTitleBar>

CChildFrame::CChildFrame(CFormView* view)
{
    setObjectName("CChildFrame");
    setAttribute(Qt::WA_DeleteOnClose, false);
    view->setFixedSize(view->sizeHint());
    setWidget(view);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Sized once to the form: the frame adds its border and title bar.
    QStyleOptionTitleBar option;
    option.initFrom(this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    setFixedSize(view->width() + 2 * border, view->height() + title + border);
    move(0, 0);
}
