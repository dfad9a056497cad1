/*
 * Builds the main window's bars and carries its position, size and shown state from one run to the
 * next through the profile. create() reads the stored placement and applies the normal rectangle,
 * showWithPlacement() later decides between maximized and normal, and savePlacement() writes the
 * values back. The window must therefore be created before it is shown. Reading and writing share
 * one convention: coordinates are relative to the primary work area, and right and bottom are
 * exclusive.
 */
#include "quarzel_windows/CMainFrame.h"

#include "afx/CWinApp.h"
#include "quarzel/QuarzelApp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <cstdlib>

namespace {

constexpr const char* kSection = "Frame";
constexpr const char* kBarState = "Toolbar\\Toolbar";
constexpr unsigned kToolbarCaption = 61586;
constexpr int kIconSize = 32;
// The numbers stored under "Status", equal to the Windows SW_SHOWMAXIMIZED and SW_SHOWNORMAL
// values.
constexpr int kShowMaximized = 3;
constexpr int kShowNormal = 1;

const std::vector<ToolButton> kToolButtons = {
    {ID_FILE_NEW, ":/quarzel/toolbar_new.png", "New Quarzel project"},
    {ID_FILE_OPEN, ":/quarzel/toolbar_open.png", "Open a Quarzel project"},
    {ID_FILE_SAVE, ":/quarzel/toolbar_save.png", "Save the project"},
    {0, nullptr, nullptr},
    {32792, ":/quarzel/toolbar_benchmark.png", "Run the benchmark"},
    {32789, ":/quarzel/toolbar_tallyview.png", "Start Tallyview"},
    {0, nullptr, nullptr},
    {ID_APP_ABOUT, ":/quarzel/toolbar_about.png", "About Quarzel"},
};

}  // namespace

CMainFrame::CMainFrame(CWinApp& app) : m_app(app) {}

CMainFrame::Placement CMainFrame::readPlacement(CWinApp& app, const QRect& workArea, const QList<QRect>& screens)
{
    Placement placement;
    int values[5];
    const char* names[5] = {"Status", "Top", "Left", "Bottom", "Right"};
    for (int i = 0; i < 5; ++i) {
        // -1 is the default for a missing entry, so one absent value makes the whole placement
        // fall back to the defaults.
        values[i] = static_cast<int>(app.GetProfileInt(kSection, names[i], -1));
        if (values[i] == -1)
            return placement;
    }
    const int status = values[0], top = values[1], left = values[2], bottom = values[3], right = values[4];
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return placement;
    QRect screen;
    for (const QRect& s : screens)
        screen = screen.united(s);
    // Pulls the corner back so that at least an icon's width stays on the joined screens: with a
    // right edge of 1919 the largest x is 1920 - 32 = 1888. The left and top sides are not limited
    // here; the intersection test below handles those.
    const int x = std::min(left + workArea.left(), screen.right() + 1 - kIconSize);
    const int y = std::min(top + workArea.top(), screen.bottom() + 1 - kIconSize);
    const QRect normal(x, y, width, height);
    bool visible = false;
    // The united rectangle can cover gaps between screens, so the window must touch a real one.
    for (const QRect& s : screens)
        visible = visible || s.intersects(normal);
    if (!visible)
        return placement;
    placement.showCommand = status == kShowMaximized ? kShowMaximized : kShowNormal;
    placement.normal = normal;
    return placement;
}

bool CMainFrame::create(const QRect& desktop)
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect workArea = primary ? primary->availableGeometry() : QRect(0, 0, 640, 480);
    m_placement = readPlacement(m_app, workArea, screens);

    QToolBar* bar = createToolBar(CQuarzelApp::loadString(kToolbarCaption), kToolButtons);
    createStatusBar();
    if (!bar || !statusBar())
        return false;
    loadBarState(m_app.GetProfileString("Toolbar", "Toolbar", ""));
    // The bar's caption when it floats.
    bar->setWindowTitle(CQuarzelApp::loadString(kToolbarCaption));
    // Runs after loadBarState() so that a small desktop hides the bars whatever state was stored.
    if (desktop.width() <= 640 && desktop.height() <= 480) {
        bar->hide();
        statusBar()->hide();
    }
    setGeometry(m_placement.normal);
    return true;
}

void CMainFrame::showWithPlacement()
{
    if (m_placement.showCommand == kShowMaximized)
        showMaximized();
    else
        showNormal();
}

void CMainFrame::savePlacement()
{
    // A maximized window has to store the rectangle it returns to, not the one it fills now.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint workOrigin = primary ? primary->availableGeometry().topLeft() : QPoint();
    m_app.WriteProfileInt(kSection, "Status", isMaximized() ? kShowMaximized : kShowNormal);
    m_app.WriteProfileInt(kSection, "Top", normal.top() - workOrigin.y());
    m_app.WriteProfileInt(kSection, "Left", normal.left() - workOrigin.x());
    // QRect's bottom() and right() are inclusive, so 1 is added: left 100 and width 800 give
    // right() 899, stored as 900, and readPlacement() gets 900 - 100 = 800 back.
    m_app.WriteProfileInt(kSection, "Bottom", normal.bottom() + 1 - workOrigin.y());
    m_app.WriteProfileInt(kSection, "Right", normal.right() + 1 - workOrigin.x());
    m_app.WriteProfileString("Toolbar", "Toolbar", saveBarState().c_str());
}
