#pragma once
// The main window: an MDI frame with the result tree on its left, the owner of the process-wide
// objects (catalogue, recent files, open queue, clipboard carrier) and the window the models
// reach through MainFormSite.

#include "tv_data/MainFormSite.h"

#include "vcl/RegIniFile.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFDatabase;
class TFMDIChildForm;
class TFileList;
class TPictureStore;
class TProjectDrag;
class TRecentFileList;

class TFMainForm : public QMainWindow, public MainFormSite {
public:
    enum EditCommands { ecNone = 0, ecCut = 1, ecCopy = 2, ecPaste = 3, ecDelete = 46 };
    enum SelectionKinds { skNone = 0, skProjects = 1, skDatabase = 2, skChart = 3, skGrid = 4 };

    TFMainForm();
    ~TFMainForm() override;

    void OpenFile(const QString& path);
    // The hand-over of another instance: the flags are set, the file waits for LoadTimer.
    void OpenCommandLine(const std::string& commandLine);

    int AnalyseSelection(bool fromTree);
    // The tree's current node alone.
    void SelectFromTree();
    // A chart or grid stands for the document of its window: the database or the project.
    void SelectDocumentOfControl();
    bool RequireSelection();
    bool SaveSelected(bool saveAs, CDatabase* database);
    // The save question of a database; false when the user cancelled or saving failed.
    bool QuerySaveDatabase(CDatabase& database);
    void Delete();
    void Cut();
    void Copy();
    void Paste();
    void ToggleHidden();
    bool CheckPrinter();
    // 0 prints, 1 previews the selected projects or database.
    void PrintSelection(int kind);
    void Export();
    void SaveAll();
    void CloseAll();

    std::vector<void*> SelectionList;
    int SelectionKind = skNone;
    int EditCommand = ecNone;
    std::unique_ptr<TProjectDrag> ClipboardDrag;
    QStringList OpenQueue;
    QTimer LoadTimer;

    QTreeWidget* MainTree() const { return m_tree; }
    QMdiArea* MdiArea() const { return m_mdi; }
    // The tree's current node, or the one about to become it.
    QTreeWidgetItem* CurrentNode() const;
    void SetCurrentNode(QTreeWidgetItem* node);
    QTreeWidgetItem* RootNode() const { return m_root; }
    TRecentFileList& RecentFiles() { return *m_recent; }
    TRegIniFile& Settings() { return m_settings; }
    QMenu* FileMenu() const { return m_fileMenu; }

    // Panels 0 to 3 of the status bar.
    void SetStatusText(int panel, const QString& text);
    // Drags projects onto the tree or the frame, which finish the carrier.
    void DragProjects(std::unique_ptr<TProjectDrag> carrier, QObject* source);
    // The projects being dragged, or none.
    TProjectDrag* DraggedProjects() const { return m_treeDrag.get(); }

    // MainFormSite.
    TreeNode* AddDatabaseNode(CDatabase& database) override;
    TreeNode* AddProjectNode(CProject& project, CDatabase& database) override;
    void DeleteNode(TreeNode* node) override;
    void SetNodeText(TreeNode* node, const std::string& text) override;
    void SetNodeStateImage(TreeNode* node, int image) override;
    void MoveNode(TreeNode* node, TreeNode* newParent) override;
    void OrderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) override;
    ChildWindow* CreateDatabaseWindow(CDatabase& database) override;
    ChildWindow* CreateProjectWindow(CProject& project) override;
    TActiveChild ActiveChild() override;
    CDatabase* NewDatabase() override;
    bool CloseDatabase(CDatabase& database) override;
    TAnswer Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon) override;
    void ShowProgressMessage(const std::string& text) override;
    void CloseProgressMessage() override;
    bool ProgressCancelled() override;
    void BeginProgress() override;
    void EndProgress() override;
    void AddRecentFile(const std::string& path) override;
    void BringToFront() override;
    bool LoadProjectImages(CProject& project) override;
    void PicturesDatabaseChanged(CDatabase& database) override;
    bool CheckNetworkStack() override;
    bool RaiseSubmission() override;
    void RunSubmission(CProject& project, bool upgrade) override;
    void RaiseBenchmarkWindow() override;
    void Terminate() override;
    void PrintProject(CProject& project, int kind) override;
    void PrintDatabase(CDatabase& database, int kind) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void OpenClick();
    void LoadTimerTimer();
    void HelpClick();
    void RegisterFileTypes();
    void InternetService(bool upgrade);
    void FileMenuPopup();
    void TreePopup(const QPoint& position);
    // The rule of the Edit, View and Project menus.
    void EditMenuPopup();
    void UpdateHiddenItems();
    CDatabase* TreeDatabase(QTreeWidgetItem* item) const;
    // The child window holding the focus, and the active child when it is a database window.
    TFMDIChildForm* FocusedChild() const;
    TFDatabase* ActiveDatabaseWindow() const;
    std::vector<CProject*> SelectedProjects() const;

    TRegIniFile m_settings;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    QAction* m_recentEnd = nullptr;
    QAction* m_hiddenAction = nullptr;
    QAction* m_projectOpen = nullptr;
    QAction* m_largeIcons = nullptr;
    QAction* m_details = nullptr;
    std::vector<QAction*> m_editActions;  // cut, copy, paste, delete
    std::vector<std::pair<QAction*, QWidget*>> m_viewToggles;
    QAction* m_projectSubmit = nullptr;
    QLabel* m_panels[4] = {};
    std::unique_ptr<TRecentFileList> m_recent;
    std::unique_ptr<TPictureStore> m_pictures;  // after every project
    std::unique_ptr<TFileList> m_knownFiles;
    bool m_shown = false;
    QTreeWidgetItem* m_pendingCurrent = nullptr;
    std::unique_ptr<TProjectDrag> m_treeDrag;  // while projects are dragged from the tree
};
