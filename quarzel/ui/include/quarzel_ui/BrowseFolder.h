#pragma once
// "Browse for folder": a tree of the file system's folders (hidden ones too) from "/", filled as
// it is opened, and the path as text. OK takes the text: an existing file or folder, or "/"; any
// other path is offered to be made (one level) and the dialog stays open when it is not. The
// folder the dialog selects is scrolled into view, again as the folders on its way are read.

#include "afx_widgets/CDialog.h"

#include <QString>

#include <string>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

// One path of the folder tree.
class CFileName {
public:
    explicit CFileName(std::string path) : m_path(std::move(path)) {}
    virtual ~CFileName() = default;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class BrowseFolder : public CDialog {
public:
    BrowseFolder(QWidget* parent, const std::string& startingPath);

    // The starting path unless the user chose or typed another.
    std::string path() const { return m_path.path(); }
    // Selects the path in the tree as far as its folders exist, by their exact names.
    void selectPath(const std::string& path);
    QLineEdit* edit() const { return m_edit; }
    QTreeView* tree() const { return m_tree; }

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    // The selected folder into view, once the model's current change is through.
    void scrollToTarget();

    CFileName m_path;
    QLineEdit* m_edit;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    bool m_navigating = false;
    // The folder the dialog selected, kept in view while the model loads; cleared once the user
    // picks or opens another.
    QString m_scrollTarget;
};
