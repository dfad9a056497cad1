#pragma once
// The main frame: a Qt main window holding the MDI area, menus whose entries are commands by
// id, a dockable tool bar and a status bar.
//
// Commands: onCommand(id) gives an id its handler; onUpdate(id) a test of whether it is
// enabled now. An id without handler is disabled, as the framework disables commands nobody
// handles. updateCommandUI runs the tests (before a menu opens, and whenever the owner asks).

#include "afx/AfxTypes.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QMdiArea;
class QMenu;
class QToolBar;

// Framework command ids.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP_FINDER = 57667;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// One entry of a menu: a command, a separator (id 0), the recent-file list
// (ID_FILE_MRU_FILE1: its entries appear there) or a sub-menu title (submenu true, the items up
// to the next title belong to it).
struct MenuEntry {
    UINT id;
    const char* text;
    bool submenu = false;
};

struct ToolButton {
    UINT id;  // 0: a gap
    const char* icon;  // Qt resource path
    const char* tip;
};

class CMDIFrameWnd : public QMainWindow {
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    QMdiArea* mdiArea() const { return m_mdi; }

    // An empty handler takes the command away again.
    void onCommand(UINT id, std::function<void()> handler);
    void onUpdate(UINT id, std::function<bool()> enabled);
    // Runs the command's handler when it is enabled; false when it is not.
    bool runCommand(UINT id);
    void updateCommandUI();
    // The action of a command id (made on first use, shared by menus and tool bar).
    QAction* commandAction(UINT id);

    // Replaces the menu bar by these menus.
    void setMenus(const std::vector<MenuEntry>& entries);
    // The recent files shown in place of ID_FILE_MRU_FILE1, newest first.
    void setRecentFiles(const std::vector<std::string>& paths);
    QToolBar* createToolBar(const char* title, const std::vector<ToolButton>& buttons);
    QToolBar* toolBar() const { return m_toolBar; }
    void createStatusBar();

    // Dock state of the bars as text for the profile; a damaged or foreign state is ignored.
    std::string saveBarState() const;
    void loadBarState(const std::string& state);

    // A file dropped onto the frame.
    void setFileDropHandler(std::function<void(const std::string&)> handler) { m_onDrop = std::move(handler); }
    // Asked on a close request; false keeps the frame.
    void setCloseHandler(std::function<bool()> handler) { m_onClose = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, size_t& at);
    void fillRecentFiles();

    QMdiArea* m_mdi;
    QToolBar* m_toolBar = nullptr;
    std::map<UINT, QAction*> m_actions;
    std::map<UINT, std::function<void()>> m_handlers;
    std::map<UINT, std::function<bool()>> m_updates;
    std::vector<QMenu*> m_recentMenus;
    std::vector<QAction*> m_recentActions;
    std::vector<std::string> m_recentFiles;
    std::function<void(const std::string&)> m_onDrop;
    std::function<bool()> m_onClose;
};
