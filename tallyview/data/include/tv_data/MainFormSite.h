#pragma once
// What the models need of the main window: its result tree, its child windows, its boxes and
// prompts, the progress window and the other programs' services. TFMainForm implements it;
// tests install one that records. The models reach it through MainForm().

#include <string>
#include <vector>

class CDatabase;
class CProject;

// A node of the result tree; the site makes and owns them.
class TreeNode {
public:
    virtual ~TreeNode();
};

// An MDI child window as the models see it (project and database windows).
class ChildWindow {
public:
    virtual ~ChildWindow();
    virtual void UpdateTitle(const void* sender) = 0;
    // Has the window rebuild its contents after the current message.
    virtual void PostRefreshView() = 0;
    virtual void ShowWindow() = 0;
    // Closes the window without asking; it forgets its document first.
    virtual void Release() = 0;
    // A database window's own project window shows the project; false when it cannot.
    virtual bool ShowProject(CProject& project);
    // A database window recounts its projects for its status panel.
    virtual void RefreshStatus();
};

enum class TButtons { Ok, YesNoCancel, YesNoCancelAll };
enum class TIcon { None, Warning, Error, Information };
enum class TAnswer { Ok, Yes, No, Cancel, All };

struct TActiveChild {
    CDatabase* database = nullptr;  // a database window's database
    CProject* project = nullptr;    // a project window's project
};

class MainFormSite {
public:
    virtual ~MainFormSite();

    // Result tree. Nodes are deleted only through DeleteNode.
    virtual TreeNode* AddDatabaseNode(CDatabase& database) = 0;
    virtual TreeNode* AddProjectNode(CProject& project, CDatabase& database) = 0;
    virtual void DeleteNode(TreeNode* node) = 0;
    virtual void SetNodeText(TreeNode* node, const std::string& text) = 0;
    // 1 project, 2 database, 3 hidden project.
    virtual void SetNodeStateImage(TreeNode* node, int image) = 0;
    virtual void MoveNode(TreeNode* node, TreeNode* newParent) = 0;
    // The children of `parent` in the given order (all of them, or those given first).
    virtual void OrderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) = 0;

    // Child windows. None when a window cannot be made.
    virtual ChildWindow* CreateDatabaseWindow(CDatabase& database) = 0;
    virtual ChildWindow* CreateProjectWindow(CProject& project) = 0;
    virtual TActiveChild ActiveChild() = 0;
    // A new empty database with its window.
    virtual CDatabase* NewDatabase() = 0;
    // Closes a database as its window would, through its save question; false when the user
    // cancelled (the database then stays).
    virtual bool CloseDatabase(CDatabase& database) = 0;

    // Boxes: the answer pressed (Cancel also for closing the box).
    virtual TAnswer Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon) = 0;

    // The shared progress window.
    virtual void ShowProgressMessage(const std::string& text) = 0;
    virtual void CloseProgressMessage() = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void BeginProgress() = 0;
    virtual void EndProgress() = 0;

    virtual void AddRecentFile(const std::string& path) = 0;
    // Restores the program and brings it to the front.
    virtual void BringToFront() = 0;

    // Pictures: false when a picture of the project is missing.
    virtual bool LoadProjectImages(CProject& project) = 0;
    virtual void PicturesDatabaseChanged(CDatabase& database) = 0;

    // Submission.
    virtual bool CheckNetworkStack() = 0;
    // True when a submission dialog is open; it is then brought to the front.
    virtual bool RaiseSubmission() = 0;
    virtual void RunSubmission(CProject& project, bool upgrade) = 0;
    virtual void RaiseBenchmarkWindow() = 0;
    // Ends the program after the current message.
    virtual void Terminate() = 0;

    // Reports and previews (0 print, 1 preview, 2 text).
    virtual void PrintProject(CProject& project, int kind) = 0;
    virtual void PrintDatabase(CDatabase& database, int kind) = 0;
};

// The installed site; none before the main window exists (prompts then answer Cancel).
MainFormSite* MainForm();
void SetMainForm(MainFormSite* site);

// The program's folder, ending in '/'.
const std::string& ProgramFolder();
void SetProgramFolder(const std::string& folder);

// A warning box captioned "Tallyview", the text cut at 255 characters.
void ShowMessageFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The class library's plain box.
void ShowMessage(const std::string& text);
TAnswer Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon);
