#pragma once
// The project window's frame: an MDI child of the form's size that cannot be resized,
// minimised or maximised. Its close button closes the project as File Close does.

#include <QMdiSubWindow>

class CFormView;

class CChildFrame : public QMdiSubWindow {
public:
    explicit CChildFrame(CFormView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
};
