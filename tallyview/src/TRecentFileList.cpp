/*
 * Keeps a list of file paths between runs and mirrors it in a menu. The constructor loads the list
 * and the destructor saves it; AddFile changes it and rebuilds the menu entries, which appear once
 * Attach has supplied a menu.
 */
#include "TRecentFileList.h"

#include "vcl/RegIniFile.h"

#include <QAction>
#include <QMenu>

namespace {
const char* const kSection = "Recent File List";
// Actions whose data is at least this number count as entries of this list and are removed on a
// rebuild, so other items of the menu must stay below it.
constexpr int kFirstTag = 1024;
}

TRecentFileList::TRecentFileList(TRegIniFile& settings, OpenCallback open)
    : m_settings(settings), m_open(std::move(open))
{
    Load();
}

TRecentFileList::~TRecentFileList()
{
    Save();
}

void TRecentFileList::Load()
{
    m_maxSize = std::max(0, m_settings.ReadInteger(kSection, "MaxSize", 4));
    for (int n = 1; n <= m_maxSize; ++n) {
        const QString file = m_settings.ReadString(kSection, QString("File%1").arg(n), QString());
        // The first gap ends the list.
        if (file.isEmpty())
            break;
        m_files << file;
    }
}

void TRecentFileList::Save()
{
    // Erasing first removes numbered entries left from a longer list.
    m_settings.EraseSection(kSection);
    m_settings.WriteInteger(kSection, "MaxSize", m_maxSize);
    for (int i = 0; i < m_files.size(); ++i)
        m_settings.WriteString(kSection, QString("File%1").arg(i + 1), m_files[i]);
    m_settings.Sync();
}

void TRecentFileList::Attach(QMenu* menu, QAction* anchor)
{
    m_menu = menu;
    m_anchor = anchor;
    ShowEntries();
}

void TRecentFileList::ShowEntries()
{
    if (!m_menu)
        return;
    for (QAction* action : m_menu->actions()) {
        if (action->data().toInt() >= kFirstTag) {
            m_menu->removeAction(action);
            // Deletion is deferred because the action may be the one whose trigger led here.
            action->deleteLater();
        }
    }
    const QList<QAction*> actions = m_menu->actions();
    const qsizetype anchorAt = actions.indexOf(m_anchor);
    // A null position makes insertAction append.
    QAction* before = anchorAt >= 0 && anchorAt + 1 < actions.size() ? actions[anchorAt + 1] : nullptr;
    for (int i = 0; i < m_files.size(); ++i) {
        auto* action = new QAction(m_files[i], m_menu);
        action->setData(kFirstTag + i);
        const QString path = m_files[i];
        connect(action, &QAction::triggered, this, [this, path] { m_open(path); });
        m_menu->insertAction(before, action);
    }
}

void TRecentFileList::AddFile(const QString& path)
{
    // Walking backwards keeps the remaining indexes valid. With a maximum of 4, adding B to a, b,
    // c, d gives B, a, c, d.
    for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
        if (m_files[i].compare(path, Qt::CaseInsensitive) == 0)
            m_files.removeAt(i);
    }
    m_files.prepend(path);
    while (m_files.size() > m_maxSize)
        m_files.removeLast();
    ShowEntries();
}
