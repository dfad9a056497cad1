#pragma once
// The main window of quarzel: the MDI frame with the program's menus, the tool bar and the
// status bar. It opens where it was closed the last time (profile section "Frame"), maximised
// at 640x480 on a first start, and carries no bars on a desktop of 640x480 or less.

#include "afx_widgets/CMDIFrameWnd.h"

#include <QRect>

class CWinApp;

class CMainFrame : public CMDIFrameWnd {
public:
    // The stored placement: how the window was shown and its normal rectangle.
    struct Placement {
        int showCommand = 3;  // 1 normal, 3 maximised
        QRect normal{0, 0, 640, 480};
    };

    explicit CMainFrame(CWinApp& app);

    // PreCreateWindow and OnCreate: placement, bars, bar state, caption; on a desktop of
    // 640x480 or less the bars stay hidden. False when a bar could not be made.
    bool create(const QRect& desktop);
    // Shows the frame the way the placement says.
    void showWithPlacement();
    // OnClose's bookkeeping: placement and bar state into the profile.
    void savePlacement();

    const Placement& placement() const { return m_placement; }

    // The placement read from the profile: values in the order Status, Top, Left, Bottom,
    // Right, stopping at the first missing (-1) one; the default when any is missing, or when
    // the rectangle has no positive size or lies off every screen.
    static Placement readPlacement(CWinApp& app, const QRect& workArea, const QList<QRect>& screens);

private:
    CWinApp& m_app;
    Placement m_placement;
};
