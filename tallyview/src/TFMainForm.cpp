/*
 * Runs the frame around the result tree and the child windows, and gives the data models their way
 * into the user interface: nodes, windows, questions, progress and printing. Commands that work on
 * a selection first call AnalyseSelection, which turns the focus or the tree's selection into
 * SelectionKind and SelectionList. Those that need a document then call SelectDocumentOfControl,
 * which replaces a chart or grid by the database or project it belongs to. The list holds untyped
 * pointers, so SelectionKind must be checked before an entry is cast. Dragged projects travel in
 * m_treeDrag, cut or copied ones in ClipboardDrag.
 */
#include "TFMainForm.h"

#include "CommonServices.h"
#include "ProjectImages.h"
#include "TAboutBox.h"
#include "TFCompare.h"
#include "TFDatabase.h"
#include "TFileList.h"
#include "TFPictures.h"
#include "TFProject.h"
#include "TFUpgrade.h"
#include "TRDatabaseReport.h"
#include "TRProjectReport.h"
#include "TRecentFileList.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/FileNames.h"
#include "tv_data/LoadSave.h"
#include "tv_data/OpenFlows.h"
#include "tv_data/TProjectDrag.h"

#include "os/FileTypes.h"
#include "os/ShellOpen.h"
#include "vcl/Application.h"
#include "vcl/Chart.h"
#include "vcl/Clipboard.h"
#include "vcl/Placement.h"
#include "vcl/Printers.h"
#include "vcl/Prompts.h"
#include "vcl/StringGrid.h"


#include <QCloseEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace {
// The open child windows after the window menu's commands, numbered, the active one checked.
void ListChildWindows(QMenu& menu, QMdiArea& area)
{
    // The entries of the last opening go first. The property marks them and their separator, so
    // the fixed commands of the menu stay. actions() returns a list of its own, which is why
    // deleting an action inside the loop does not upset it.
    for (QAction* action : menu.actions()) {
        if (action->property("childWindow").toBool())
            delete action;
    }
    const QList<QMdiSubWindow*> children = area.subWindowList();
    if (!children.isEmpty())
        menu.addSeparator()->setProperty("childWindow", true);
    int number = 0;
    for (QMdiSubWindow* child : children) {
        // Doubling the ampersand shows it as a character instead of making it a shortcut mark: a
        // second window titled "A&B" becomes "&2 A&&B".
        QAction* item = menu.addAction(QString("&%1 %2").arg(++number).arg(child->windowTitle().replace('&', "&&")));
        item->setProperty("childWindow", true);
        item->setCheckable(true);
        item->setChecked(child == area.activeSubWindow());
        // The entry stays in the menu until the next opening rebuilds it, and its window may be
        // destroyed before that. The QPointer is then null and the command does nothing.
        QObject::connect(item, &QAction::triggered, &area, [&area, target = QPointer<QMdiSubWindow>(child)] {
            if (target)
                area.setActiveSubWindow(target);
        });
    }
}

// The marker text Cut puts on the clipboard. The projects themselves stay in ClipboardDrag, so
// Paste needs both the marker and the carrier.
const char* const kProjectList = "ProjectList";
const char* const kOpenFilter = "Quarzel Files (*.qzp, *.qzb)|*.qzp;*.qzb|All Files (*.*)|*.*";
const char* const kProjectFilter = "Quarzel Project file (*.qzp)|*.qzp|Quarzel Template file (*.qzt)|*.qzt";
const char* const kDatabaseFilter = "Quarzel Database file (*.qzb)|*.qzb";

// A node of the result tree: the root, a database or a project.
class ResultTreeNode : public QTreeWidgetItem, public TreeNode {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // At most one of the two pointers is set; the root node has neither, and that is how the
    // handlers tell it apart. The node does not own the document.
    CDatabase* database = nullptr;
    CProject* project = nullptr;
};

ResultTreeNode* asNode(QTreeWidgetItem* item)
{
    return dynamic_cast<ResultTreeNode*>(item);
}

const char* const kProjectDragType = "application/x-tallyview-projects";

// The result tree drags projects itself: the models move them, never the view.
class ResultTree : public QTreeWidget {
public:
    // The carrier is a reference to the frame's m_treeDrag. A drag started by the tree and one
    // started through DragProjects therefore use the same slot, and the drop handlers below work
    // for both.
    ResultTree(QWidget* parent, std::unique_ptr<TProjectDrag>& drag) : QTreeWidget(parent), m_drag(drag)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    // The database a drop on this node goes to (a project node stands for its database).
    static CDatabase* targetOf(QTreeWidgetItem* item)
    {
        ResultTreeNode* node = asNode(item);
        if (!node)
            return nullptr;
        return node->database ? node->database : node->project ? node->project->database : nullptr;
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // Database nodes in the selection are passed over; a selection without a project starts no
        // drag. The order of selectedItems decides which project is the first one, and that is the
        // one dragMoveEvent checks.
        std::vector<CProject*> projects;
        for (QTreeWidgetItem* item : selectedItems()) {
            if (ResultTreeNode* node = asNode(item); node && node->project)
                projects.push_back(node->project);
        }
        if (projects.empty())
            return;
        m_drag = std::make_unique<TProjectDrag>(projects.front());
        for (size_t i = 1; i < projects.size(); ++i)
            m_drag->AddProject(projects[i]);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        // The data is empty because the format name alone identifies the drag. The projects are
        // read from m_drag, which must live until exec returns: exec runs the drag to its end,
        // drop included, and the carrier is released after it.
        data->setData(kProjectDragType, QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        m_drag.reset();
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(kProjectDragType))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        CDatabase* target = targetOf(itemAt(event->position().toPoint()));
        // A check result of 2 refuses the drop. The same value stands in when there is no carrier,
        // no database under the pointer or no first project, so one test covers them all.
        const int check = m_drag && target && m_drag->FirstProject() ? target->CheckProject(m_drag->FirstProject()) : 2;
        if (check == 2)
            event->ignore();
        else
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        CDatabase* target = targetOf(itemAt(event->position().toPoint()));
        if (m_drag && target)
            m_drag->Finished({TDropKind::ResultTree, target}, true);
        // Finished has been called by now. Reporting IgnoreAction keeps Qt from treating the drop
        // as a move of rows, which a view would answer by removing them at the source.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }

private:
    std::unique_ptr<TProjectDrag>& m_drag;
};

ResultTreeNode* asNode(TreeNode* node)
{
    // The cast is unchecked. It holds because the nodes this form hands to the models are created
    // as ResultTreeNode in AddDatabaseNode and AddProjectNode; a TreeNode of another class must
    // not be passed in.
    return static_cast<ResultTreeNode*>(node);
}

// The state images: 1 project, 2 database, 3 hidden project.
QIcon drawStateIcon(int image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(40, 40, 60));
    if (image == 2) {
        painter.setBrush(QColor(190, 213, 255));
        painter.drawRect(2, 3, 11, 10);
        painter.drawLine(2, 6, 13, 6);
        painter.drawLine(2, 9, 13, 9);
    } else {
        painter.setBrush(image == 3 ? QColor(223, 223, 223) : QColor(247, 213, 171));
        if (image == 3)
            painter.setPen(QColor(150, 150, 150));
        painter.drawRect(3, 2, 9, 12);
        painter.drawLine(5, 5, 10, 5);
        painter.drawLine(5, 8, 10, 8);
    }
    return QIcon(pixmap);
}

const QIcon& stateIcon(int image)
{
    // The icons are drawn at the first call and kept, because a pixmap needs the running
    // application and cannot be made during static initialisation. Numbers outside the range are
    // pulled in: 0 is clamped to 1 and gives icons[0], 7 is clamped to 3 and gives icons[2].
    static const QIcon icons[3] = {drawStateIcon(1), drawStateIcon(2), drawStateIcon(3)};
    return icons[std::clamp(image, 1, 3) - 1];
}

DialogButtons dialogButtons(TButtons buttons)
{
    switch (buttons) {
    case TButtons::YesNoCancel: return DialogButtons::YesNoCancel;
    case TButtons::YesNoCancelAll: return DialogButtons::YesNoCancelAll;
    default: return DialogButtons::Ok;
    }
}

DialogIcon dialogIcon(TIcon icon)
{
    switch (icon) {
    case TIcon::Warning: return DialogIcon::Warning;
    case TIcon::Error: return DialogIcon::Error;
    case TIcon::Information: return DialogIcon::Information;
    default: return DialogIcon::None;
    }
}

TAnswer answerOf(DialogResult result)
{
    // A result outside the four listed counts as Cancel, so an answer this switch does not know
    // makes the caller stop rather than go on.
    switch (result) {
    case DialogResult::Ok: return TAnswer::Ok;
    case DialogResult::Yes: return TAnswer::Yes;
    case DialogResult::No: return TAnswer::No;
    case DialogResult::All: return TAnswer::All;
    default: return TAnswer::Cancel;
    }
}

// A file name with a folder part opens its dialog in that folder, showing the name alone.
void SaveDialogShow(FileDialogRequest& request)
{
    // "results/run1.qzp" is split into the folder "results" and the name "run1.qzp". A plain
    // "run1.qzp" has no slash, so the folder the caller put into the request stays in force.
    const QFileInfo info(request.fileName);
    if (request.fileName.contains('/')) {
        request.initialFolder = info.path();
        request.fileName = info.fileName();
    }
}


// The database window a control belongs to, or none.
TFDatabase* DatabaseWindowOf(QWidget* control)
{
    for (QWidget* owner = control; owner; owner = owner->parentWidget()) {
        if (auto* window = dynamic_cast<TFDatabase*>(owner))
            return window;
    }
    return nullptr;
}

}

TFMainForm::TFMainForm() : m_settings("Tallyview")
{
    // The program folder is set first because the picture store below is built from
    // ProgramFolder().
    SetProgramFolder(QCoreApplication::applicationDirPath().toStdString());
    SetMainForm(this);
    m_pictures = std::make_unique<TPictureStore>(ProgramFolder());
    m_knownFiles = std::make_unique<TFileList>();
    SetResultsServiceAddress(ReadResultsService(m_settings).toStdString());

    setWindowTitle("Tallyview");
    m_splitter = new QSplitter(this);
    m_tree = new ResultTree(m_splitter, m_treeDrag);
    m_tree->setObjectName("MainTree");
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming starts with the edit key or a click on a node that is already selected.
    // Double-click is left out on purpose of the handler further down, which uses it to open the
    // document.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_mdi = new QMdiArea(m_splitter);
    // A window opens at its own size and state: the project window over a maximised database
    // window, which stays maximised.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_mdi);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    setAcceptDrops(true);

    // Only the first panel has a stretch factor, so it takes the spare width while the other three
    // are as wide as their text. Plain text format keeps a name with angle brackets from being
    // read as markup.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setTextFormat(Qt::PlainText);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[0]->setText("For Help, press F1");

    // FormCreate.
    TApplication* application = TApplication::Instance();
    if (application)
        application->SetExceptionHook(
            [this](const std::string& message, bool canContinue) { return ShowExceptionDialog(this, message, canContinue); });
    RegisterFileTypes();
    const QString treeWidth = RestoreWindowPlacement(m_settings, *this, "MainWindow");
    m_recent = std::make_unique<TRecentFileList>(m_settings, [this](const QString& path) { OpenFile(path); });
    SetUpCatalogueUnits();
    TestCatalogue = std::make_unique<TTestList>(ResultCatalogue);

    m_root = new ResultTreeNode(m_tree, QStringList{"Tallyview"});
    m_root->setFlags(m_root->flags() & ~Qt::ItemIsEditable);
    m_tree->expandAll();
    CreateMenus();
    // The list attaches itself to the file menu at m_recentAnchor; both exist only after
    // CreateMenus.
    m_recent->Attach(m_fileMenu, m_recentAnchor);
    // The width comes back as the text the destructor stored. Empty, non-numeric, zero or negative
    // text gives 200: "260" yields 260, "abc" and "-5" yield 200.
    bool numeric = false;
    const int width = treeWidth.toInt(&numeric);
    m_splitter->setSizes({numeric && width > 0 ? width : 200, 600});

    // itemChanged also fires when an icon or a text is set by the program, not just after a rename
    // by the user. Comparing with the model's name first keeps an unchanged name from being set
    // again. The root has no document and falls through both tests.
    connect(m_tree, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int) {
        ResultTreeNode* node = asNode(item);
        if (!node)
            return;
        const std::string text = item->text(0).toStdString();
        if (node->database && node->database->GetName() != text)
            node->database->SetName(text, node);
        else if (node->project && node->project->GetName() != text)
            node->project->SetName(text, node);
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) { TreePopup(p); });
    // A node the user makes current wins over one still waiting to become it.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // Making the waiting node current raises this signal too, and the comparison leaves that
        // case alone. For a different node the waiting one is dropped, and the queued call in
        // SetCurrentNode then finds nothing to do.
        if (current != m_pendingCurrent)
            m_pendingCurrent = nullptr;
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item, int) {
        if (ResultTreeNode* node = asNode(item)) {
            if (node->database)
                node->database->Show();
            else if (node->project)
                node->project->Show();
        }
    });

    // The timer is only prepared here; OpenCommandLine starts it.
    LoadTimer.setInterval(500);
    connect(&LoadTimer, &QTimer::timeout, this, [this] { LoadTimerTimer(); });
}

TFMainForm::~TFMainForm()
{
    // The documents go first, while the tree, the MDI area and the main form pointer still exist,
    // because their nodes and windows live there. The child widgets are destroyed later, by the
    // base class, so the tree's width can still be read for the stored placement.
    FreeAllDatabases();
    FreeAllProjects();
    ClipboardDrag.reset();
    StoreWindowPlacement(m_settings, *this, "MainWindow", QString::number(m_tree->width()));
    m_recent.reset();
    TestCatalogue.reset();
    // Cleared only if it still points here, so that another form registered in the meantime is
    // left in place.
    if (MainForm() == this)
        SetMainForm(nullptr);
}

void TFMainForm::CreateMenus()
{
    // Returns the action so that the caller can keep it for enabling, checking or the toolbar. An
    // empty key sequence leaves the action without a shortcut.
    auto add = [this](QMenu* menu, const QString& caption, auto handler, const QKeySequence& key = {}) {
        QAction* action = menu->addAction(caption);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_fileMenu = menuBar()->addMenu("&File");
    QAction* newDatabase = add(m_fileMenu, "New Database", [this] { NewDatabase(); }, QKeySequence("Ctrl+N"));
    QAction* open = add(m_fileMenu, "&Open..", [this] { OpenClick(); }, QKeySequence("Ctrl+O"));
    QAction* save = add(m_fileMenu, "&Save", [this] { SaveSelected(false, nullptr); }, QKeySequence("Ctrl+S"));
    add(m_fileMenu, "Save &As..", [this] { SaveSelected(true, nullptr); });
    add(m_fileMenu, "Sa&ve All", [this] { SaveAll(); });
    add(m_fileMenu, "&Close", [this] {
        if (QMdiSubWindow* child = m_mdi->activeSubWindow())
            child->close();
    });
    add(m_fileMenu, "C&lose All", [this] { CloseAll(); });
    add(m_fileMenu, "Refresh File Info", [this] { RefreshFileInfo(this, *m_knownFiles); })->setVisible(false);
    m_fileMenu->addSeparator();
    add(m_fileMenu, "Export..", [this] { Export(); });
    m_fileMenu->addSeparator();
    add(m_fileMenu, "Page Setup", [this] {
        if (CheckPrinter())
            Prompts().pageSetupDialog(this, ReportPrinter());
    });
    QAction* preview = add(m_fileMenu, "Print Pre&view", [this] { PrintSelection(1); });
    QAction* print = add(m_fileMenu, "&Print", [this] { PrintSelection(0); });
    // The two separators bracket the recent files. FileMenuPopup compares their positions to see
    // whether there is anything between them.
    m_recentAnchor = m_fileMenu->addSeparator();
    m_recentEnd = m_fileMenu->addSeparator();
    add(m_fileMenu, "E&xit", [this] { close(); }, QKeySequence("Alt+X"));
    connect(m_fileMenu, &QMenu::aboutToShow, this, [this] { FileMenuPopup(); });

    m_editMenu = menuBar()->addMenu("&Edit");
    QAction* cut = add(m_editMenu, "Cu&t", [this] { Cut(); }, QKeySequence("Ctrl+X"));
    QAction* copy = add(m_editMenu, "&Copy", [this] { Copy(); }, QKeySequence("Ctrl+C"));
    QAction* paste = add(m_editMenu, "&Paste", [this] { Paste(); }, QKeySequence("Ctrl+V"));
    QAction* remove = add(m_editMenu, "&Delete", [this] { Delete(); }, QKeySequence(Qt::Key_Delete));
    m_editMenu->addAction("Se&lect All")->setVisible(false);
    // EditMenuPopup reads this list by position, so the order cut, copy, paste, delete has to
    // stay.
    m_editActions = {cut, copy, paste, remove};

    QMenu* view = menuBar()->addMenu("&View");
    m_toolbar = addToolBar("Toolbar");
    auto toggle = [&](const QString& caption, QWidget* widget) {
        QAction* action = view->addAction(caption);
        action->setCheckable(true);
        action->setChecked(true);
        // Connected to triggered and not to toggled: EditMenuPopup sets the check marks from the
        // real visibility, and setChecked does not raise triggered, so that update does not show
        // or hide anything.
        connect(action, &QAction::triggered, widget, &QWidget::setVisible);
        return action;
    };
    m_viewToggles = {{toggle("&Toolbar", m_toolbar), m_toolbar},
                     {toggle("&Status bar", statusBar()), statusBar()},
                     {toggle("&Result tree", m_tree), m_tree}};
    view->addSeparator();
    auto listStyle = [&](const QString& caption, bool icons) {
        QAction* action = add(view, caption, [this, icons] {
            if (TFDatabase* window = ActiveDatabaseWindow())
                window->SetListIconStyle(icons);
        });
        action->setCheckable(true);
        // Disabled until EditMenuPopup finds an active database window, since the command has
        // nothing to act on without one.
        action->setEnabled(false);
        return action;
    };
    m_largeIcons = listStyle("Lar&ge Icons", true);
    m_details = listStyle("&Details", false);

    QMenu* project = menuBar()->addMenu("&Project");
    m_projectOpen = add(project, "Open", [this] {
        AnalyseSelection(true);
        SelectDocumentOfControl();
        // AnalyseSelection and SelectDocumentOfControl set a kind other than skNone together with
        // an entry, so front() exists whenever one of these two kinds is found.
        if (SelectionKind == skProjects)
            static_cast<CProject*>(SelectionList.front())->Show();
        else if (SelectionKind == skDatabase)
            static_cast<CDatabase*>(SelectionList.front())->Show();
    });
    m_projectSubmit = add(project, "Submit", [this] { InternetService(false); });
    project->addSeparator();
    m_hiddenAction = add(project, "Hidden", [this] { ToggleHidden(); });
    m_hiddenAction->setCheckable(true);
    // The three menus share one rule, run whenever one of them opens; the shortcuts stay live
    // afterwards and their handlers look at the selection themselves.
    for (QMenu* menu : {m_editMenu, view, project}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { EditMenuPopup(); });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // A disabled action does not answer its shortcut. Without this step a Ctrl+C after a
            // menu visit with nothing selected would stay dead until a menu was opened again.
            for (QAction* action : m_editActions)
                action->setEnabled(true);
        });
    }

    QMenu* services = menuBar()->addMenu("&Internet Services");
    add(services, "&Peerscope", [this] { InternetService(false); });
    add(services, "Hardware &Upgrade", [this] { InternetService(true); });
    services->addSeparator();
    add(services, "&Quarzel Results", [this] {
        OpenUrl(this, QString::fromStdString(ResultsServiceAddress()) + "/results");
    });

    QMenu* window = menuBar()->addMenu("&Window");
    add(window, "&Cascade", [this] { m_mdi->cascadeSubWindows(); });
    add(window, "&Tile", [this] { m_mdi->tileSubWindows(); });
    add(window, "&Next", [this] { m_mdi->activateNextSubWindow(); });
    add(window, "&Previous", [this] { m_mdi->activatePreviousSubWindow(); });
    add(window, "&Arrange Icons", [this] { m_mdi->tileSubWindows(); });
    connect(window, &QMenu::aboutToShow, this, [this, window] { ListChildWindows(*window, *m_mdi); });

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "&Help topics", [this] { HelpClick(); }, QKeySequence(Qt::Key_F1));
    help->addSeparator();
    add(help, "&About Tallyview", [this] { (new TAboutBox(this))->exec(); });

    for (QAction* action : {newDatabase, open, save, cut, copy, paste, remove, preview, print}) {
        // The buttons look at the selection when they are pressed, not when a menu last did.
        QAction* button = m_toolbar->addAction(action->text(), this, [this, action] {
            AnalyseSelection(false);
            action->trigger();
        });
        // The caption loses its shortcut mark and dots: "&Open.." becomes "Open".
        button->setToolTip(QString(action->text()).remove('&').remove(".."));
    }
    m_toolbar->addSeparator();
    QAction* peerscope = m_toolbar->addAction("Peerscope", this, [this] { InternetService(false); });
    peerscope->setToolTip("Compare selected project globally");
    QAction* upgrade = m_toolbar->addAction("Hardware Upgrade", this, [this] { InternetService(true); });
    upgrade->setToolTip("Show upgrade information from Quarzel Web");
}

void TFMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown; the notice about the images
    // and the startup file belong to the first one alone.
    if (m_shown)
        return;
    m_shown = true;
    if (!m_pictures->ReferenceImages.complete)
        ShowMessageFmt("Some of the Quality Tests Reference Images Didn't Load");
    // The startup file gives way to a child window that is already open. Opening waits for the
    // event loop so that the frame finishes showing before a load or a question begins. The lambda
    // holds its own copy of the name.
    if (!StartupFile.empty() && m_mdi->subWindowList().isEmpty()) {
        const std::string file = StartupFile;
        QTimer::singleShot(0, this, [this, file] { OpenFile(QString::fromStdString(file)); });
    }
}

void TFMainForm::closeEvent(QCloseEvent* event)
{
    // Every child window answers its own save question first; databases without a window of
    // their own are asked here.
    for (QMdiSubWindow* child : m_mdi->subWindowList()) {
        // close() returns false when FormCloseQuery refused. The program then stays open, but
        // windows closed earlier in the loop are not brought back.
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    // The loop runs over a copy, so a change to the list of databases during a question or a save
    // does not invalidate it.
    for (CDatabase* database : std::vector<CDatabase*>(AllDatabases())) {
        if (!database->window && !QuerySaveDatabase(*database)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TFMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Files only: projects dropped anywhere but on a database stay where they are.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFMainForm::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            OpenFile(url.toLocalFile());
    }
}

void TFMainForm::OpenFile(const QString& path)
{
    ::OpenFile(path.toStdString());
    // The focus moves to the tree so that the commands that follow find the tree's selection. A
    // hidden tree cannot take it and is left alone.
    if (m_tree->isVisible())
        m_tree->setFocus();
}

void TFMainForm::OpenCommandLine(const std::string& commandLine)
{
    // The file is only queued, and the timer opens it later. Starting a running timer begins its
    // interval anew, so command lines arriving in quick succession push the first load back.
    const std::string file = ParseCommandLine(commandLine);
    if (!file.empty())
        OpenQueue << QString::fromStdString(file);
    LoadTimer.start();
}

void TFMainForm::LoadTimerTimer()
{
    if (OpenQueue.isEmpty())
        return;
    // The timer rests while a file is opened, because opening may show a question whose event loop
    // would let the next tick start another file in the middle of this one. With three files
    // queued, the second opens about half a second after the first has finished.
    LoadTimer.stop();
    const QString next = OpenQueue.takeFirst();
    OpenFile(next);
    if (!OpenQueue.isEmpty())
        LoadTimer.start();
}

void TFMainForm::OpenClick()
{
    FileDialogRequest request;
    request.filter = kOpenFilter;
    request.filterIndex = 1;
    request.multiSelect = true;
    request.initialFolder = QString::fromStdString(ProgramFolder());
    const FileDialogAnswer answer = Prompts().openFiles(this, request);
    if (!answer.accepted)
        return;
    for (const QString& file : answer.files)
        OpenFile(file);
}

void TFMainForm::RegisterFileTypes()
{
    // Each file type only when the desktop knows none for it yet.
    registerUserMimeType("application/x-quarzel-database", "Quarzel Database File", ".qzb");
    registerUserMimeType("application/x-quarzel-project", "Quarzel Project File", ".qzp");
    registerUserDesktopEntry("tallyview", "Tallyview", QCoreApplication::applicationFilePath().toStdString(),
                             "application/x-quarzel-database;application/x-quarzel-project;");
}

void TFMainForm::HelpClick()
{
    const std::string help = ResolvePath(ProgramFolder() + "Help/Tallyview.htm");
    if (!shellOpenFile(help, ProgramFolder(), {".htm"}))
        Prompts().message(this, "Error opening Help-file. (2)", "Tallyview", DialogButtons::Ok, DialogIcon::None);
}

void TFMainForm::InternetService(bool upgrade)
{
    // The project is looked for in three steps: the focused window or the tree's selection, then
    // the document behind a focused chart or grid, then the tree's current node. If this ends
    // without a project, the tree is shown, as it may be switched off, and the user is asked to
    // pick one. With several projects selected the first is used.
    AnalyseSelection(true);
    SelectDocumentOfControl();
    if (SelectionKind != skProjects)
        SelectFromTree();
    std::vector<CProject*> projects = SelectedProjects();
    if (projects.empty()) {
        m_tree->show();
        Prompts().message(this, "Please select the project you want to use\nfrom the Result tree on the left.",
                          "Tallyview", DialogButtons::Ok, DialogIcon::None);
        return;
    }
    if (CheckNetworkStack())
        RunSubmission(*projects.front(), upgrade);
}

CDatabase* TFMainForm::TreeDatabase(QTreeWidgetItem* item) const
{
    return ResultTree::targetOf(item);
}

std::vector<CProject*> TFMainForm::SelectedProjects() const
{
    std::vector<CProject*> projects;
    // The cast is valid for skProjects alone; with another kind the entries are databases or
    // widgets and the result is empty.
    if (SelectionKind == skProjects) {
        for (void* item : SelectionList)
            projects.push_back(static_cast<CProject*>(item));
    }
    return projects;
}

TFDatabase* TFMainForm::ActiveDatabaseWindow() const
{
    // Goes by the active window and not by the focus, so it still finds the database window while
    // the user works in the tree. FocusedChild is the stricter test.
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    return active ? dynamic_cast<TFDatabase*>(active->widget()) : nullptr;
}

TFMDIChildForm* TFMainForm::FocusedChild() const
{
    QWidget* focused = QApplication::focusWidget();
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    // The MDI area keeps an active window even while the focus is in the tree or a toolbar. That
    // window counts here only if the focus is on it or inside it.
    if (!focused || !active || (focused != active && !active->isAncestorOf(focused)))
        return nullptr;
    return dynamic_cast<TFMDIChildForm*>(active->widget());
}

void TFMainForm::SelectFromTree()
{
    SelectionList.clear();
    SelectionKind = skNone;
    // Uses CurrentNode and not the tree's own current item, so a project added a moment ago is
    // found even before the queued selection has reached the tree.
    ResultTreeNode* node = asNode(CurrentNode());
    if (node && node->project) {
        SelectionKind = skProjects;
        SelectionList.push_back(node->project);
    } else if (node && node->database) {
        SelectionKind = skDatabase;
        SelectionList.push_back(node->database);
    }
}

// Fills SelectionKind and SelectionList anew and returns how the caller goes on. 2 means a text
// field has the focus and no edit command is pending, 0 means a text field took the pending
// command, and 1 means the selection was examined, though it may be empty. Edit handlers must set
// EditCommand before the call; it is back at ecNone on return. The order of the tests is the
// priority: text field, chart or grid, child window, tree.
int TFMainForm::AnalyseSelection(bool fromTree)
{
    SelectionList.clear();
    SelectionKind = skNone;
    QWidget* focused = QApplication::focusWidget();
    // True while a node is being renamed, when the focus is on an editor inside the tree. It keeps
    // Delete from reaching the project while the user is deleting a letter of its name.
    const bool editing = focused && focused != m_tree && m_tree->isAncestorOf(focused);
    if (auto* edit = qobject_cast<QLineEdit*>(focused); edit || editing) {
        if (EditCommand == ecNone)
            return 2;
        if (edit) {
            switch (EditCommand) {
            case ecCopy: edit->copy(); break;
            case ecCut: edit->cut(); break;
            case ecPaste: edit->paste(); break;
            case ecDelete: edit->del(); break;
            default: break;
            }
        }
        EditCommand = ecNone;
        return 0;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) {
        if (EditCommand == ecNone)
            return 2;
        if (EditCommand == ecCopy)
            memo->copy();
        else if (EditCommand == ecCut)
            memo->cut();
        EditCommand = ecNone;
        return 0;
    }
    EditCommand = ecNone;
    // Chart and grid come before the child window test, so the focused control itself is selected
    // and not what its window would stand for. The pointers are stored as QWidget addresses, and
    // SelectDocumentOfControl reads them back that way.
    if (dynamic_cast<TChart*>(focused)) {
        SelectionKind = skChart;
        SelectionList.push_back(focused);
        return 1;
    }
    if (dynamic_cast<TStringGrid*>(focused)) {
        SelectionKind = skGrid;
        SelectionList.push_back(focused);
        return 1;
    }
    if (TFMDIChildForm* child = FocusedChild()) {
        // A database window stands for the control of the page it shows.
        if (auto* window = dynamic_cast<TFDatabase*>(child)) {
            if (window->PageControl1->currentIndex() == TFDatabase::TabProjects) {
                // The kind is set inside the loop, so a list without selected items leaves skNone
                // and an empty SelectionList together.
                for (CProject* project : window->SelectedProjects()) {
                    SelectionKind = skProjects;
                    SelectionList.push_back(project);
                }
            } else if (QWidget* control = window->PageSelection()) {
                SelectionKind = control == window->chart ? skChart : skGrid;
                SelectionList.push_back(control);
            }
        } else if (auto* projectWindow = dynamic_cast<TFProject*>(child); projectWindow && projectWindow->project) {
            SelectionKind = skProjects;
            SelectionList.push_back(projectWindow->project);
        }
        return 1;
    }
    // The tree counts as the frame's active control while no child window has the focus.
    const bool treeActive = !focused || focused == m_tree || !m_mdi->isAncestorOf(focused);
    // Reached with the focus somewhere in the MDI area but outside the active child. fromTree lets
    // the caller use the tree's selection even then; a focused child window has already returned
    // above and still goes first.
    if (!treeActive && !fromTree)
        return 1;
    for (QTreeWidgetItem* item : m_tree->selectedItems()) {
        ResultTreeNode* node = asNode(item);
        if (!node)
            continue;
        // The first usable node decides the kind. Selected in the order project P, database D,
        // project Q, the result is P and Q; with D first, it is D alone and the loop ends.
        // Projects and databases are thus not mixed in one list, which the casts in the handlers
        // depend on.
        if (node->project && SelectionKind != skDatabase) {
            SelectionKind = skProjects;
            SelectionList.push_back(node->project);
        } else if (node->database && SelectionKind == skNone) {
            SelectionKind = skDatabase;
            SelectionList.push_back(node->database);
            break;
        }
    }
    return 1;
}

void TFMainForm::SelectDocumentOfControl()
{
    // Other kinds pass unchanged, so the call can follow AnalyseSelection in any command that
    // needs a document. For a chart or grid the parents are searched upwards; if no window with a
    // document is found, the selection ends up empty.
    if (SelectionKind != skChart && SelectionKind != skGrid)
        return;
    auto* control = static_cast<QWidget*>(SelectionList.front());
    SelectionList.clear();
    SelectionKind = skNone;
    for (QWidget* owner = control; owner; owner = owner->parentWidget()) {
        if (auto* window = dynamic_cast<TFDatabase*>(owner); window && window->database) {
            SelectionKind = skDatabase;
            SelectionList.push_back(window->database);
            return;
        }
        if (auto* window = dynamic_cast<TFProject*>(owner); window && window->project) {
            SelectionKind = skProjects;
            SelectionList.push_back(window->project);
            return;
        }
    }
}

bool TFMainForm::RequireSelection()
{
    if (!SelectionList.empty() && (SelectionKind == skProjects || SelectionKind == skDatabase))
        return true;
    Prompts().message(this,
                      "No Project or Database selected.\nPlease select a Project or Database from the Result Tree on "
                      "the left.",
                      "Tallyview", DialogButtons::Ok, DialogIcon::None);
    // The message points to the tree, which the user may have switched off in the View menu.
    m_tree->show();
    return false;
}

// Saves the given database or, when none is given, the document of the active child window. False
// means nothing was saved: no document, a cancelled dialog, an unknown extension or a failed
// write. QuerySaveDatabase passes that on, so a cancelled file dialog also stops the closing.
bool TFMainForm::SaveSelected(bool saveAs, CDatabase* database)
{
    CProject* project = nullptr;
    if (!database) {
        const TActiveChild active = ActiveChild();
        project = active.project;
        database = active.database;
        if (!project && !database)
            return false;
    }
    // The name chosen in the save dialog; without an extension it gets the chosen filter's.
    auto askName = [this](FileDialogRequest& request, const QStringList& extensions) -> QString {
        SaveDialogShow(request);
        const FileDialogAnswer answer = Prompts().saveFile(this, request);
        if (!answer.accepted || answer.files.isEmpty())
            return {};
        QString name = answer.files.front();
        // filterIndex counts from 1. For a project, "run1" with filter 2 becomes "run1.qzt"; an
        // index outside the list falls back to the first extension. A name that has a suffix is
        // left as typed, so "run.v2" keeps "v2" and is refused further down as an unknown format.
        if (QFileInfo(name).suffix().isEmpty())
            name += extensions.value(answer.filterIndex - 1, extensions.front());
        return name;
    };
    auto unknownFormat = [this](const std::string& extension) {
        Prompts().message(this, "Unknown file-format : " + QString::fromStdString(extension), "Tallyview",
                          DialogButtons::Ok, DialogIcon::None);
        return false;
    };

    if (project) {
        QString name = QString::fromStdString(project->path);
        // A project inside a database is asked for a name at each save, because this writes it out
        // as a file of its own. The program folder set below is just the starting value:
        // SaveDialogShow replaces it when DefaultSavePath contains a folder.
        if (project->NeedsFileName() || saveAs || project->database) {
            FileDialogRequest request;
            request.initialFolder = QString::fromStdString(ProgramFolder());
            request.fileName = QString::fromStdString(project->DefaultSavePath());
            request.filter = kProjectFilter;
            request.title = "Saving Project:" + QString::fromStdString(project->GetName());
            name = askName(request, {".qzp", ".qzt"});
            if (name.isEmpty())
                return false;
        }
        // The extension of the final name chooses the format, not the filter picked in the dialog:
        // typing "base.qzt" under the project filter writes a template.
        const std::string extension = ExtractFileExt(name.toStdString());
        if (SameText(extension, ".qzp"))
            return SaveProjectFile(*project, name.toStdString(), false);
        if (SameText(extension, ".qzt"))
            return SaveTemplateFile(project->File(), name.toStdString());
        return unknownFormat(extension);
    }

    QString name = QString::fromStdString(database->path);
    if (database->IsUntitled() || saveAs) {
        FileDialogRequest request;
        request.fileName = name;
        request.filter = kDatabaseFilter;
        request.title = "Saving Database:" + QString::fromStdString(database->GetName());
        name = askName(request, {".qzb"});
        if (name.isEmpty())
            return false;
    }
    const std::string extension = ExtractFileExt(name.toStdString());
    if (!SameText(extension, ".qzb"))
        return unknownFormat(extension);
    if (!database->Save(name.toStdString()))
        return false;
    // The path changes only after the write succeeded, so a failed Save As leaves the database
    // tied to its previous file.
    database->path = name.toStdString();
    return true;
}

bool TFMainForm::QuerySaveDatabase(CDatabase& database)
{
    // Returns true when the database may go. An untitled database is asked about even without
    // changes, because it has no file yet. Yes counts only if the save went through, No lets the
    // database go unsaved, and Cancel keeps it.
    if (!database.modified && !database.IsUntitled())
        return true;
    const DialogResult answer =
        Prompts().message(this,
                          "Do you want to save the changes to Database : \"" +
                              QString::fromStdString(database.GetName()) + "\" ?",
                          "Tallyview", DialogButtons::YesNoCancel, DialogIcon::Error);
    if (answer == DialogResult::Yes)
        return SaveSelected(false, &database);
    return answer == DialogResult::No;
}

void TFMainForm::SaveAll()
{
    // Works on a copy of the list, as saving may show dialogs. The result is not looked at:
    // cancelling the name of one database goes on to the next.
    for (CDatabase* database : std::vector<CDatabase*>(AllDatabases()))
        SaveSelected(false, database);
}

void TFMainForm::CloseAll()
{
    // Each window goes through its own save question; Cancel stops the rest.
    for (QMdiSubWindow* child : m_mdi->subWindowList()) {
        if (!child->close())
            return;
    }
}

void TFMainForm::Delete()
{
    EditCommand = ecDelete;
    if (AnalyseSelection(false) == 0)
        return;
    QWidget* focused = QApplication::focusWidget();
    bool all = false;
    // Kind and selection are copied and the shared list is emptied before the first question. The
    // question runs an event loop in which another command could refill the list, and no pointer
    // to a deleted document stays behind in it.
    const int kind = SelectionKind;
    const std::vector<void*> selection = SelectionList;
    SelectionList.clear();
    for (void* item : selection) {
        if (kind == skProjects) {
            auto* project = static_cast<CProject*>(item);
            // All is remembered and ends the questions. With three projects, No and then All keeps
            // the first and deletes the second and third. Cancel stops the loop but does not bring
            // back what has been deleted.
            if (!all) {
                const DialogResult answer = Prompts().message(
                    this, "Delete Project : \"" + QString::fromStdString(project->GetName()) + "\" ?", "Confirm",
                    DialogButtons::YesNoCancelAll, DialogIcon::Error);
                if (answer == DialogResult::Cancel)
                    break;
                if (answer == DialogResult::No)
                    continue;
                all = answer == DialogResult::All;
            }
            delete project;
        } else if (kind == skDatabase) {
            auto* database = static_cast<CDatabase*>(item);
            const DialogResult answer = Prompts().message(
                this, "Delete Database : \"" + QString::fromStdString(database->GetName()) + "\" ?", "Warning",
                DialogButtons::YesNoCancel, DialogIcon::Error);
            if (answer == DialogResult::Cancel)
                break;
            if (answer == DialogResult::Yes)
                delete database;
        }
    }
    if (focused)
        focused->setFocus();
}

void TFMainForm::Cut()
{
    EditCommand = ecCut;
    // A focused text field has done its own cut inside this call and leaves no projects selected,
    // so the test below ends the command.
    AnalyseSelection(false);
    if (SelectionKind != skProjects || SelectionList.empty())
        return;
    // Nothing is moved yet: the projects stay where they are until Paste finishes the carrier. A
    // new Cut replaces the carrier of the last one.
    ClipboardDrag = std::make_unique<TProjectDrag>(static_cast<CProject*>(SelectionList.front()));
    for (size_t i = 1; i < SelectionList.size(); ++i)
        ClipboardDrag->AddProject(static_cast<CProject*>(SelectionList[i]));
    ClearClipboard();
    SetClipboardText(kProjectList);
}

void TFMainForm::Copy()
{
    EditCommand = ecCopy;
    AnalyseSelection(false);
    // The Details page of the active database window copies its grid wherever the focus is.
    if (SelectionList.empty()) {
        TFDatabase* window = ActiveDatabaseWindow();
        if (window && window->PageControl1->currentIndex() == TFDatabase::TabDetails) {
            SelectionKind = skGrid;
            SelectionList.push_back(window->DbGrid);
        }
    }
    if (SelectionKind == skProjects) {
        // Copying projects is a Cut whose carrier is marked as a copy. Paste keeps a marked
        // carrier, so the same projects can be pasted several times, whereas a plain cut is used
        // up by the first paste.
        Cut();
        if (ClipboardDrag)
            ClipboardDrag->copy = 1;
    } else if (SelectionKind == skChart) {
        SetClipboardImage(static_cast<TChart*>(SelectionList.front())->ToImage());
    } else if (SelectionKind == skGrid) {
        auto* grid = static_cast<TStringGrid*>(SelectionList.front());
        TFDatabase* window = DatabaseWindowOf(grid);
        // In the image grid the picture of the selected cell is copied; other grids go to the
        // clipboard as a whole.
        if (window && grid == window->ImageGrid)
            window->CopyPictureAtSelection();
        else
            CopyGridToClipboard(*grid);
    }
}

void TFMainForm::Paste()
{
    EditCommand = ecPaste;
    if (AnalyseSelection(false) != 1)
        return;
    // Both halves must be present. Once other text has replaced the marker, the carrier is
    // ignored; a marker left by another running instance finds no carrier here.
    if (ClipboardText().compare(kProjectList, Qt::CaseInsensitive) != 0 || !ClipboardDrag)
        return;
    // A focused database window receives the projects. Otherwise the tree's current node does,
    // where a project node stands for the database it belongs to.
    auto* window = dynamic_cast<TFDatabase*>(FocusedChild());
    CDatabase* target = window ? window->database : TreeDatabase(CurrentNode());
    if (!target)
        return;
    ClipboardDrag->targetDatabase = target;
    ClipboardDrag->Finished({window ? TDropKind::DatabaseList : TDropKind::ResultTree, target}, true);
    if (ClipboardDrag->copy == 0) {
        ClipboardDrag.reset();
        ClearClipboard();
    }
}

void TFMainForm::ToggleHidden()
{
    AnalyseSelection(true);
    SelectDocumentOfControl();
    const std::vector<CProject*> projects = SelectedProjects();
    if (projects.empty())
        return;
    // One hidden project is enough to make the command show them all: hidden and shown together
    // become shown, and only a selection with none hidden becomes hidden. The check mark in the
    // menus follows the same rule.
    const bool hide = !std::any_of(projects.begin(), projects.end(), [](CProject* p) { return p->hidden; });
    for (CProject* project : projects)
        project->SetHidden(hide);
    if (projects.front()->database)
        projects.front()->database->Refresh();
}

void TFMainForm::Export()
{
    AnalyseSelection(false);
    SelectDocumentOfControl();
    if (!RequireSelection())
        return;
    TStrings lines;
    for (void* item : SelectionList) {
        // RequireSelection has let only projects or databases through, which makes the else branch
        // a database.
        if (SelectionKind == skProjects)
            static_cast<CProject*>(item)->Describe(lines);
        else
            static_cast<CDatabase*>(item)->Describe(lines);
    }
    lines.emplace_back();
    AddPublishingNotice(lines, false);
    SaveTextDocument(this, lines);
}

bool TFMainForm::CheckPrinter()
{
    if (PrinterNames().isEmpty()) {
        ShowMessageFmt("No Printers Detected - Printing capabilities not available.");
        return false;
    }
    if (DefaultPrinterIndex() < 0) {
        ShowMessageFmt("You have not selected a Default Printer - Printing capabilities not available.");
        return false;
    }
    return true;
}

void TFMainForm::PrintSelection(int kind)
{
    QWidget* focused = QApplication::focusWidget();
    if (!CheckPrinter())
        return;
    AnalyseSelection(false);
    SelectDocumentOfControl();
    if (!RequireSelection())
        return;
    // The printer dialog appears once for the whole selection and for real printing alone; a
    // preview skips it.
    if (kind == 0 && !Prompts().printDialog(this, ReportPrinter()))
        return;
    for (void* item : SelectionList) {
        if (SelectionKind == skProjects)
            static_cast<CProject*>(item)->Print(kind);
        else
            static_cast<CDatabase*>(item)->Print(kind);
        if (kind == 1)
            break;  // one preview at a time
    }
    if (focused)
        focused->setFocus();
}

void TFMainForm::TreePopup(const QPoint& position)
{
    // The selection is read before the node test, and the menu opens only over a database or
    // project node. Right-clicking the root or empty space gives no menu.
    AnalyseSelection(true);
    ResultTreeNode* node = asNode(m_tree->itemAt(position));
    if (!node || (!node->database && !node->project) || SelectionList.empty())
        return;
    QMenu popup(this);
    const bool projects = SelectionKind == skProjects;
    const bool clipboard = ClipboardText().compare(kProjectList, Qt::CaseInsensitive) == 0;
    auto add = [&](const QString& caption, bool enabled, auto handler) {
        QAction* action = popup.addAction(caption, this, handler);
        action->setEnabled(enabled);
        return action;
    };
    add("Open", true, [this] {
        if (SelectionKind == skProjects)
            static_cast<CProject*>(SelectionList.front())->Show();
        else
            static_cast<CDatabase*>(SelectionList.front())->Show();
    });
    add("Print", true, [this] {
        if (CheckPrinter() && !SelectionList.empty()) {
            // Passes 1, the preview kind, so this entry opens a preview of the first selected
            // document and does not ask for a printer's settings.
            if (SelectionKind == skProjects)
                static_cast<CProject*>(SelectionList.front())->Print(1);
            else
                static_cast<CDatabase*>(SelectionList.front())->Print(1);
        }
    });
    add("Submit", projects && SelectionList.size() == 1, [this] { InternetService(false); });
    popup.addSeparator();
    add("Cut", projects, [this] { Cut(); });
    add("Copy", projects, [this] { Copy(); });
    add("Paste", projects || clipboard, [this] { Paste(); });
    popup.addSeparator();
    add("Delete", true, [this] { Delete(); });
    add("Rename", true, [this, node] { m_tree->editItem(node, 0); });
    popup.addSeparator();
    QAction* hidden = add("Hidden", projects, [this] { ToggleHidden(); });
    hidden->setCheckable(true);
    const std::vector<CProject*> selected = SelectedProjects();
    hidden->setChecked(std::any_of(selected.begin(), selected.end(), [](CProject* p) { return p->hidden; }));
    // exec returns after the menu has closed, so the handlers may use the local node and the popup
    // itself can live on the stack.
    popup.exec(m_tree->viewport()->mapToGlobal(position));
}

void TFMainForm::FileMenuPopup()
{
    AnalyseSelection(false);
    SelectDocumentOfControl();
    const bool children = !m_mdi->subWindowList().isEmpty() || !AllDatabases().empty();
    const QList<QAction*> actions = m_fileMenu->actions();
    // Neighbouring separators differ by 1 in position, which means no recent files, and the second
    // one is hidden. With two files between them the difference is 3 and it is shown.
    m_recentEnd->setVisible(actions.indexOf(m_recentEnd) - actions.indexOf(m_recentAnchor) > 1);
    for (QAction* action : actions) {
        const QString text = action->text();
        // The actions are recognised by their captions, so a caption changed in CreateMenus has to
        // be changed here as well.
        if (text == "&Save" || text == "Save &As.." || text == "Sa&ve All" || text == "&Close" || text == "C&lose All" ||
            text == "Print Pre&view" || text == "&Print")
            action->setEnabled(children);
        else if (text == "Export..")
            action->setEnabled(!SelectionList.empty() && (SelectionKind == skProjects || SelectionKind == skDatabase));
    }
}

void TFMainForm::EditMenuPopup()
{
    for (const auto& [action, widget] : m_viewToggles)
        action->setChecked(widget->isVisible());
    const int analysis = AnalyseSelection(false);
    const bool edit = analysis == 2;
    const bool clipboard = ClipboardText().compare(kProjectList, Qt::CaseInsensitive) == 0;
    const bool selection = !SelectionList.empty();
    const bool projects = selection && SelectionKind == skProjects;
    QAction* const cut = m_editActions[0];
    QAction* const copy = m_editActions[1];
    QAction* const paste = m_editActions[2];
    QAction* const remove = m_editActions[3];
    cut->setEnabled(edit || projects);
    copy->setEnabled(edit || selection);
    paste->setEnabled(edit || clipboard);
    remove->setEnabled(edit || (selection && (projects || SelectionKind == skDatabase)));
    // The order matters. The edit commands above need the raw selection, because a chart or grid
    // can be copied; the project commands below need the document behind it. After this call the
    // chart or grid is no longer in SelectionList.
    SelectDocumentOfControl();
    const bool documentProjects = !SelectionList.empty() && SelectionKind == skProjects;
    m_projectOpen->setEnabled(documentProjects);
    m_projectSubmit->setEnabled(documentProjects);
    UpdateHiddenItems();
    TFDatabase* window = ActiveDatabaseWindow();
    m_largeIcons->setEnabled(window);
    m_details->setEnabled(window);
    m_largeIcons->setChecked(window && window->ListIconStyle());
    m_details->setChecked(window && !window->ListIconStyle());
    // Matches the exception in Copy, which takes the grid of the Details page even when the
    // selection is empty.
    if (window && window->PageControl1->currentIndex() == TFDatabase::TabDetails)
        copy->setEnabled(true);
}

void TFMainForm::UpdateHiddenItems()
{
    const std::vector<CProject*> projects = SelectedProjects();
    m_hiddenAction->setEnabled(!projects.empty());
    m_hiddenAction->setChecked(std::any_of(projects.begin(), projects.end(), [](CProject* p) { return p->hidden; }));
}

TreeNode* TFMainForm::AddDatabaseNode(CDatabase& database)
{
    auto* node = new ResultTreeNode(m_root, QStringList{QString::fromStdString(database.GetCaption())});
    node->database = &database;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setIcon(0, stateIcon(2));
    if (!m_root->isExpanded())
        m_root->setExpanded(true);
    return node;
}

TreeNode* TFMainForm::AddProjectNode(CProject& project, CDatabase& database)
{
    // The database must already have its node, as the parent is used without a test. Each added
    // project asks to become current, and SetCurrentNode reduces a series of such requests to the
    // last one.
    auto* parent = asNode(database.node);
    auto* node = new ResultTreeNode(parent, QStringList{QString::fromStdString(project.GetCaption())});
    node->project = &project;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setIcon(0, stateIcon(project.hidden ? 3 : 1));
    if (!parent->isExpanded())
        parent->setExpanded(true);
    SetCurrentNode(node);
    return node;
}

void TFMainForm::DeleteNode(TreeNode* node)
{
    // The waiting pointer is dropped before the node is destroyed; otherwise the queued call would
    // hand a deleted item to the tree.
    if (m_pendingCurrent == asNode(node))
        m_pendingCurrent = nullptr;
    delete asNode(node);
}

void TFMainForm::SetCurrentNode(QTreeWidgetItem* node)
{
    // A database of many projects selects each new node in turn: only the last one reaches
    // the tree, after the current message.
    if (!m_pendingCurrent)
        QTimer::singleShot(0, this, [this] {
            // One queued call serves a whole series: adding 500 projects in one go starts one
            // timer and overwrites the pointer 499 times. It can be null here if the node was
            // deleted or the user chose another one meanwhile.
            if (m_pendingCurrent)
                m_tree->setCurrentItem(m_pendingCurrent);
            m_pendingCurrent = nullptr;
        });
    m_pendingCurrent = node;
}

QTreeWidgetItem* TFMainForm::CurrentNode() const
{
    return m_pendingCurrent ? m_pendingCurrent : m_tree->currentItem();
}

void TFMainForm::SetNodeText(TreeNode* node, const std::string& text)
{
    const QString caption = QString::fromStdString(text);
    // An equal text is not set again, which spares the tree an itemChanged signal.
    if (asNode(node)->text(0) != caption)
        asNode(node)->setText(0, caption);
}

void TFMainForm::SetNodeStateImage(TreeNode* node, int image)
{
    asNode(node)->setIcon(0, stateIcon(image));
}

void TFMainForm::MoveNode(TreeNode* treeNode, TreeNode* newParent)
{
    ResultTreeNode* node = asNode(treeNode);
    // The node has to leave its old parent first, because addChild ignores an item that still has
    // one. The same object is moved, so pointers the models hold to it stay valid.
    if (QTreeWidgetItem* parent = node->parent())
        parent->takeChild(parent->indexOfChild(node));
    asNode(newParent)->addChild(node);
}

void TFMainForm::OrderChildren(TreeNode* treeParent, const std::vector<TreeNode*>& order)
{
    ResultTreeNode* parent = asNode(treeParent);
    const int count = parent->childCount();
    // Tests whether the children already begin with the wanted order. Returning then avoids taking
    // them out of the tree, which would disturb the selection and the current item. A list longer
    // than the children counts as not ordered.
    bool ordered = static_cast<int>(order.size()) <= count;
    for (int i = 0; ordered && i < static_cast<int>(order.size()); ++i)
        ordered = parent->child(i) == asNode(order[static_cast<size_t>(i)]);
    if (ordered)
        return;
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(children.size());
    // A set, not the list, answers which children are placed: a database of many projects
    // would otherwise compare every child with every node.
    QSet<QTreeWidgetItem*> placed;
    placed.reserve(static_cast<qsizetype>(order.size()));
    for (TreeNode* node : order) {
        sorted << asNode(node);
        placed.insert(asNode(node));
    }
    // Children the order does not mention follow at the end in their old sequence: A, B, C with
    // the order B, A becomes B, A, C.
    for (QTreeWidgetItem* child : children) {
        if (!placed.contains(child))
            sorted << child;
    }
    parent->addChildren(sorted);
}

ChildWindow* TFMainForm::CreateDatabaseWindow(CDatabase& database)
{
    // No owner is kept here: the window's constructor adds it to the MDI area, and it is destroyed
    // when its frame closes. The caller gets a pointer to use, not to delete.
    return new TFDatabase(*m_mdi, database);
}

ChildWindow* TFMainForm::CreateProjectWindow(CProject& project)
{
    return new TFProject(*m_mdi, &project);
}

TActiveChild TFMainForm::ActiveChild()
{
    TActiveChild active;
    QMdiSubWindow* child = m_mdi->activeSubWindow();
    // With no active window the last entry of the list is taken, which in the default order is the
    // newest window. At most one member of the result is set, and a window of another kind leaves
    // both empty.
    if (!child && !m_mdi->subWindowList().isEmpty())
        child = m_mdi->subWindowList().back();
    if (!child)
        return active;
    if (auto* window = dynamic_cast<TFDatabase*>(child->widget()))
        active.database = window->database;
    else if (auto* projectWindow = dynamic_cast<TFProject*>(child->widget()))
        active.project = projectWindow->project;
    return active;
}

void TFMainForm::SetStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < static_cast<int>(std::size(m_panels)))
        m_panels[panel]->setText(text);
}

void TFMainForm::DragProjects(std::unique_ptr<TProjectDrag> carrier, QObject* source)
{
    // The carrier must be in m_treeDrag before the drag starts, because the tree's move and drop
    // handlers look for it there. exec returns after the drop, and what is left of the carrier is
    // then released.
    m_treeDrag = std::move(carrier);
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(kProjectDragType, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    m_treeDrag.reset();
}

CDatabase* TFMainForm::NewDatabase()
{
    auto* database = new CDatabase;
    database->SetForm(CreateDatabaseWindow(*database));
    // The new window is filled by a posted refresh, after the current message.
    if (database->window)
        database->window->PostRefreshView();
    else
        SetCurrentNode(asNode(database->node));  // stands in for its window becoming active
    return database;
}

bool TFMainForm::CloseDatabase(CDatabase& database)
{
    if (!QuerySaveDatabase(database))
        return false;
    // After a true result the reference passed in is dead, and the caller must not touch the
    // database again. False means the user kept it open and nothing was destroyed.
    delete &database;
    return true;
}

TAnswer TFMainForm::Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon)
{
    // Translates between the models' own button, icon and answer types and those of the dialogs,
    // so the models need not know the latter.
    return answerOf(Prompts().message(this, QString::fromStdString(text), QString::fromStdString(caption),
                                      dialogButtons(buttons), dialogIcon(icon)));
}

void TFMainForm::ShowProgressMessage(const std::string& text)
{
    ::ShowProgressMessage(this, QString::fromStdString(text));
}

void TFMainForm::CloseProgressMessage()
{
    ::CloseProgressMessage();
}

bool TFMainForm::ProgressCancelled()
{
    return ::ProgressCancelled();
}

void TFMainForm::BeginProgress()
{
    ::BeginProgress(this);
}

void TFMainForm::EndProgress()
{
    ::EndProgress();
}

void TFMainForm::AddRecentFile(const std::string& path)
{
    m_recent->AddFile(QString::fromStdString(path));
}

void TFMainForm::BringToFront()
{
    // A minimised window is restored first, as raising alone would leave it minimised.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TFMainForm::LoadProjectImages(CProject& project)
{
    return ::LoadProjectImages(project);
}

void TFMainForm::PicturesDatabaseChanged(CDatabase& database)
{
    ::PicturesDatabaseChanged(database);
}

bool TFMainForm::CheckNetworkStack()
{
    return ::CheckNetworkStack();
}

bool TFMainForm::RaiseSubmission()
{
    // False tells the caller that no submission dialog is open; true means the open one has been
    // brought to the front.
    TFBasicSubmit* open = CurrentSubmission();
    if (!open)
        return false;
    open->raise();
    open->activateWindow();
    return true;
}

void TFMainForm::RunSubmission(CProject& project, bool upgrade)
{
    std::unique_ptr<TFBasicSubmit> dialog;
    if (upgrade)
        dialog = std::make_unique<TFUpgrade>(this, &project);
    else
        dialog = std::make_unique<TFCompare>(this, &project);
    // exec blocks until the dialog is closed, and the dialog is then destroyed with its pointer.
    // The project must stay alive for that whole time.
    dialog->exec();
}

void TFMainForm::RaiseBenchmarkWindow()
{
    ::RaiseBenchmarkWindow();
}

void TFMainForm::Terminate()
{
    // Quitting is queued, so the calling code can finish first. It also works before the event
    // loop has started, when a direct quit() would have no effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

namespace {
// A report of the document; its text export is the document's description.
template <class Document>
void OutputDocument(QWidget* owner, TRBasicReport& report, const Document& document, int kind)
{
    // The text is filled for kind 2 alone, since OutputReport does not read it for printing or
    // preview.
    TStrings text;
    if (kind == 2)
        document.Describe(text);
    TFMDIChildForm::OutputReport(owner, report, text, kind);
}
}

void TFMainForm::PrintProject(CProject& project, int kind)
{
    TRProjectReport report;
    report.project = &project;
    OutputDocument(this, report, project, kind);
}

void TFMainForm::PrintDatabase(CDatabase& database, int kind)
{
    TRDatabaseReport report;
    report.database = &database;
    OutputDocument(this, report, database, kind);
}
