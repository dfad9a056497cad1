#include "quarzel_ui/BrowseFolder.h"

#include "quarzel_ui/DialogControls.h"

#include "afx/MessageBox.h"
#include "quarzel/QuarzelApp.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>

namespace {
constexpr unsigned kCreateQuestion = 61576;
}  // namespace

BrowseFolder::BrowseFolder(QWidget* parent, const std::string& startingPath) : CDialog(parent), m_path(startingPath)
{
    setWindowTitle("Browse for folder");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Path:", this));
    m_edit = new QLineEdit(QString::fromStdString(startingPath), this);
    m_edit->setObjectName("edit1116");
    layout->addWidget(m_edit);
    layout->addWidget(new QLabel("Folders:", this));
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setRootPath("/");
    m_tree = new QTreeView(this);
    m_tree->setObjectName("tree1114");
    m_tree->setModel(m_model);
    m_tree->setRootIndex(m_model->index("/"));
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    m_tree->setMinimumSize(320, 300);
    layout->addWidget(m_tree);
    layout->addWidget(okCancelButtons(this));

    // The model reads folders in the background and sorts what it read later still: while rows
    // come into a folder on the way to the selected one, or get sorted, the selection moves, and
    // is scrolled into view again, until the user picks or opens another folder.
    const auto onTheWay = [this](const QString& folder) {
        const QString below = folder.endsWith('/') ? folder : folder + '/';
        return !m_scrollTarget.isEmpty() && (m_scrollTarget == folder || m_scrollTarget.startsWith(below));
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this, onTheWay](const QString& loaded) {
        if (onTheWay(loaded))
            scrollToTarget();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this, onTheWay](const QModelIndex& parent) {
        if (onTheWay(m_model->filePath(parent)))
            scrollToTarget();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { scrollToTarget(); });
    connect(m_tree, &QTreeView::expanded, this, [this] {
        if (!m_navigating)
            m_scrollTarget.clear();
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_navigating || !current.isValid())
            return;
        m_scrollTarget.clear();
        m_path = CFileName(m_model->filePath(current).toStdString());
        m_edit->setText(QString::fromStdString(m_path.path()));
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        m_path = CFileName(m_edit->text().toStdString());
        selectPath(m_path.path());
    });
    selectPath(startingPath);
}

void BrowseFolder::selectPath(const std::string& path)
{
    // The deepest existing folder of the path, by exact names.
    QString folder = QDir::cleanPath(QDir(QString::fromStdString(path)).absolutePath());
    while (!folder.isEmpty() && folder != "/" && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    const QModelIndex index = m_model->index(folder.isEmpty() ? "/" : folder);
    if (!index.isValid())
        return;
    m_navigating = true;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    m_navigating = false;
    m_scrollTarget = m_model->filePath(index);
}

void BrowseFolder::scrollToTarget()
{
    if (m_scrollTarget.isEmpty())
        return;
    // After the model's own handling of its change, so that the rows stand where they will.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex target = m_scrollTarget.isEmpty() ? QModelIndex() : m_model->index(m_scrollTarget);
        if (!target.isValid())
            return;
        m_navigating = true;
        m_tree->scrollTo(target);
        m_navigating = false;
    });
}

void BrowseFolder::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Scrolling before the tree had its size left the selection wherever that put it.
    scrollToTarget();
}

void BrowseFolder::accept()
{
    m_path = CFileName(m_edit->text().toStdString());
    const QString path = QString::fromStdString(m_path.path());
    if (path == "/" || (!path.isEmpty() && QFileInfo::exists(path))) {
        CDialog::accept();
        return;
    }
    char question[1400];
    std::snprintf(question, sizeof question, CQuarzelApp::loadString(kCreateQuestion), m_path.path().c_str());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QDir().mkdir(path);
    CDialog::accept();
}
