/*
 * Routes commands by id: actions, handlers and enabling tests are kept in maps under the same id,
 * and one QAction per id serves menus, tool bar and recent files. A triggered action goes through
 * runCommand, which tests again, because the greyed state is only as fresh as the last
 * updateCommandUI. setMenus builds the menus from a flat list and then puts the recent files at
 * their marker. Close requests and dropped files go to the owner's callbacks.
 */
#include "afx_widgets/CMDIFrameWnd.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The most entries a menu shows, however many paths setRecentFiles is given.
constexpr unsigned kRecentFiles = 4;

// "&File" keeps its mnemonic; "\t..." accelerator texts are not part of the framework's text.
QString menuText(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

CMDIFrameWnd::CMDIFrameWnd() : m_mdi(new QMdiArea(this))
{
    setCentralWidget(m_mdi);
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setAcceptDrops(true);
}

CMDIFrameWnd::~CMDIFrameWnd() = default;

QAction* CMDIFrameWnd::commandAction(UINT id)
{
    // A reference into the map: a new id gets a null slot, and the assignment below fills it.
    QAction*& action = m_actions[id];
    if (!action) {
        action = new QAction(this);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    }
    return action;
}

void CMDIFrameWnd::onCommand(UINT id, std::function<void()> handler)
{
    m_handlers[id] = std::move(handler);
    // updateCommandUI walks the actions, so the id needs one even if no menu or tool bar shows it
    // yet.
    commandAction(id);
}

void CMDIFrameWnd::onUpdate(UINT id, std::function<bool()> enabled)
{
    m_updates[id] = std::move(enabled);
    commandAction(id);
}

bool CMDIFrameWnd::runCommand(UINT id)
{
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end() || !handler->second)
        return false;
    // A command without a test counts as enabled.
    const auto update = m_updates.find(id);
    if (update != m_updates.end() && !update->second())
        return false;
    // The handler may replace the handlers (a new menu set): run a copy.
    const std::function<void()> run = handler->second;
    run();
    return true;
}

void CMDIFrameWnd::updateCommandUI()
{
    for (auto& [id, action] : m_actions) {
        const auto handler = m_handlers.find(id);
        const bool handled = handler != m_handlers.end() && handler->second;
        const auto update = m_updates.find(id);
        action->setEnabled(handled && (update == m_updates.end() || update->second()));
    }
}

void CMDIFrameWnd::setMenus(const std::vector<MenuEntry>& entries)
{
    menuBar()->clear();
    // These point to menus of the old bar, so they are dropped before fillMenu collects the new
    // ones.
    m_recentMenus.clear();
    m_recentActions.clear();
    // Shared with fillMenu, which stops at the next title. For File, New, Exit, Help, About with
    // File and Help as titles, the first round takes entry 0 as title, adds 1 and 2, and leaves
    // the index at 3.
    size_t at = 0;
    while (at < entries.size()) {
        QMenu* menu = menuBar()->addMenu(menuText(entries[at].text));
        connect(menu, &QMenu::aboutToShow, this, [this] { updateCommandUI(); });
        ++at;
        fillMenu(menu, entries, at);
    }
    fillRecentFiles();
    updateCommandUI();
}

void CMDIFrameWnd::fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, size_t& at)
{
    for (; at < entries.size() && !entries[at].submenu; ++at) {
        const MenuEntry& entry = entries[at];
        if (entry.id == 0) {
            menu->addSeparator();
        } else if (entry.id == ID_FILE_MRU_FILE1) {
            m_recentMenus.push_back(menu);
            // The marker holds the list's place, since the files are inserted before it, and its
            // object name lets fillRecentFiles find it again.
            QAction* marker = menu->addSeparator();
            marker->setObjectName("recent files");
        } else {
            QAction* action = commandAction(entry.id);
            action->setText(menuText(entry.text));
            menu->addAction(action);
        }
    }
}

void CMDIFrameWnd::setRecentFiles(const std::vector<std::string>& paths)
{
    m_recentFiles = paths;
    fillRecentFiles();
}

void CMDIFrameWnd::fillRecentFiles()
{
    // Takes the old entries out of the menus only; the actions stay in m_actions and are reused
    // with new texts.
    for (QAction* action : m_recentActions)
        for (QMenu* menu : m_recentMenus)
            menu->removeAction(action);
    m_recentActions.clear();
    for (QMenu* menu : m_recentMenus) {
        QAction* marker = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == "recent files")
                marker = action;
        for (unsigned i = 0; i < m_recentFiles.size() && i < kRecentFiles; ++i) {
            // Each place in the list is a command of its own: the second file has id 57617 and a
            // text such as "&2 name.abc". It needs a handler under that id to be enabled.
            QAction* action = commandAction(ID_FILE_MRU_FILE1 + i);
            action->setText(QString("&%1 %2").arg(i + 1).arg(QFileInfo(QString::fromStdString(m_recentFiles[i])).fileName()));
            menu->insertAction(marker, action);
            m_recentActions.push_back(action);
        }
        // The separator closes a list; without files there is none to close.
        if (marker)
            marker->setVisible(!m_recentFiles.empty());
    }
}

QToolBar* CMDIFrameWnd::createToolBar(const char* title, const std::vector<ToolButton>& buttons)
{
    m_toolBar = new QToolBar(QString::fromUtf8(title), this);
    // Qt's saveState and restoreState know a tool bar by its object name, so changing this name
    // would make stored states miss the bar.
    m_toolBar->setObjectName("Toolbar");
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const ToolButton& button : buttons) {
        if (button.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = commandAction(button.id);
        action->setIcon(QIcon(QString::fromUtf8(button.icon)));
        action->setToolTip(QString::fromUtf8(button.tip));
        action->setStatusTip(QString::fromUtf8(button.tip));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return m_toolBar;
}

void CMDIFrameWnd::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("Status bar");
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(indicator, bar);
        label->setEnabled(false);  // key lock states are not visible to the program here
        bar->addPermanentWidget(label);
    }
}

std::string CMDIFrameWnd::saveBarState() const
{
    // The state is binary; Base64 turns it into plain text, which loadBarState decodes.
    return saveState().toBase64().toStdString();
}

void CMDIFrameWnd::loadBarState(const std::string& state)
{
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    // Without a handler the frame closes.
    if (m_onClose && !m_onClose())
        event->ignore();
    else
        event->accept();
}

void CMDIFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Takes any URL while dragging; whether it is a local file is tested on the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMDIFrameWnd::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One project at a time: the first local file is the one opened.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && m_onDrop) {
            event->acceptProposedAction();
            m_onDrop(url.toLocalFile().toStdString());
            return;
        }
}
