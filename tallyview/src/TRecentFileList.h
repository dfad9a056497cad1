#pragma once
// The most recently saved files, kept in the settings and shown in the File menu behind an
// anchor item, most recent first.

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TRegIniFile;

class TRecentFileList : public QObject {
public:
    using OpenCallback = std::function<void(const QString&)>;

    // Reads the entries at once.
    TRecentFileList(TRegIniFile& settings, OpenCallback open);
    // Writes the entries and the maximum.
    ~TRecentFileList() override;

    void Attach(QMenu* menu, QAction* anchor);
    void AddFile(const QString& path);
    const QStringList& Files() const { return m_files; }
    int MaxSize() const { return m_maxSize; }

private:
    void Load();
    void Save();
    void ShowEntries();

    TRegIniFile& m_settings;
    OpenCallback m_open;
    QStringList m_files;
    int m_maxSize = 4;
    QMenu* m_menu = nullptr;
    QAction* m_anchor = nullptr;
};
