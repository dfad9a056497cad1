#include "quarzel_ui/CChildFrame.h"

#include "afx_widgets/CFormView.h"
#include "afx_widgets/CMDIFrameWnd.h"

#include <QCloseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>

CChildFrame::CChildFrame(CFormView* view)
{
    setObjectName("CChildFrame");
    setAttribute(Qt::WA_DeleteOnClose, false);
    view->setFixedSize(view->sizeHint());
    setWidget(view);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Sized once to the form: the frame adds its border and title bar.
    QStyleOptionTitleBar option;
    option.initFrom(this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    setFixedSize(view->width() + 2 * border, view->height() + title + border);
    move(0, 0);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The window goes with its project, as File Close takes it (which may ask to save it first
    // and is refused during a run), once this event is over.
    event->ignore();
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window()))
        QMetaObject::invokeMethod(frame, [frame] { frame->runCommand(ID_FILE_CLOSE); }, Qt::QueuedConnection);
}
