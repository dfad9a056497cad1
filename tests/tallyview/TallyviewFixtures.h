#pragma once
// What the Tallyview tests share: a main-form site that records what the models ask of the
// window and answers prompts from a script, seeded project files made through the codec, and
// a private folder per test.

#include "tv_data/MainFormSite.h"

#include "projectfile/File_Project.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct WantedProject {
    WantedProject(std::string name_ = "Run", uint32_t build_ = 200, uint32_t id_ = 0, bool hidden_ = false,
                bool failed_ = false, float overall_ = 1234.0f)
        : name(std::move(name_)), build(build_), id(id_), hidden(hidden_), failed(failed_), overall(overall_) {}

    std::string name;
    uint32_t build;
    uint32_t id;
    bool hidden;
    bool failed;
    float overall;
    float game1 = 40.5f;
    float game2 = 30.25f;
    // Picture names as stored; the first list.
    std::vector<std::string> pictures;
};

std::unique_ptr<File_Project> makeProject(const WantedProject& wanted);
std::vector<uint8_t> projectBytes(const WantedProject& wanted);
std::vector<uint8_t> databaseBytes(const std::string& name, const std::vector<WantedProject>& projects);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
std::vector<uint8_t> readBytes(const std::string& path);
// The project names of a database file as it is on disk, hidden ones marked with a leading "-";
// empty when the file does not load.
std::vector<std::string> storedProjects(const std::string& path);

// A fresh folder (ending in '/') removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// Seeded files in a folder; the path written.
std::string writeDatabase(const TempFolder& folder, const std::string& file, const std::string& name,
                          const std::vector<WantedProject>& projects);
std::string writeProject(const TempFolder& folder, const std::string& file, const WantedProject& wanted);

struct RecordedNode : TreeNode {
    std::string text;
    int image = 0;
    RecordedNode* parent = nullptr;
    std::vector<RecordedNode*> children;
};

class RecordingSite : public MainFormSite {
public:
    RecordingSite();
    ~RecordingSite() override;

    std::vector<std::string> prompts;  // "caption: text"
    std::deque<TAnswer> answers;       // taken in order; Cancel (Ok for Ok boxes) when empty
    std::vector<std::string> recentFiles;
    TActiveChild active;
    bool closeAllowed = true;
    bool cancelProgress = false;
    int terminated = 0;
    int submissions = 0;

    // The texts of the tree below the root, as "Database/Project" lines in order.
    std::vector<std::string> tree() const;
    RecordedNode* nodeOf(const std::string& databaseName) const;

    TreeNode* AddDatabaseNode(CDatabase& database) override;
    TreeNode* AddProjectNode(CProject& project, CDatabase& database) override;
    void DeleteNode(TreeNode* node) override;
    void SetNodeText(TreeNode* node, const std::string& text) override;
    void SetNodeStateImage(TreeNode* node, int image) override;
    void MoveNode(TreeNode* node, TreeNode* newParent) override;
    void OrderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) override;
    ChildWindow* CreateDatabaseWindow(CDatabase&) override { return nullptr; }
    ChildWindow* CreateProjectWindow(CProject&) override { return nullptr; }
    TActiveChild ActiveChild() override { return active; }
    CDatabase* NewDatabase() override;
    bool CloseDatabase(CDatabase& database) override;
    TAnswer Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon) override;
    void ShowProgressMessage(const std::string&) override {}
    void CloseProgressMessage() override {}
    bool ProgressCancelled() override { return cancelProgress; }
    void BeginProgress() override {}
    void EndProgress() override {}
    void AddRecentFile(const std::string& path) override { recentFiles.push_back(path); }
    void BringToFront() override {}
    bool LoadProjectImages(CProject&) override { return true; }
    void PicturesDatabaseChanged(CDatabase&) override {}
    bool CheckNetworkStack() override { return true; }
    bool RaiseSubmission() override { return false; }
    void RunSubmission(CProject&, bool) override { ++submissions; }
    void RaiseBenchmarkWindow() override {}
    void Terminate() override { ++terminated; }
    void PrintProject(CProject&, int) override {}
    void PrintDatabase(CDatabase&, int) override {}

private:
    RecordedNode m_root;
    void detach(RecordedNode* node);
};

// Sets up the catalogue and installs a recording site; frees every database and project after.
class TallyviewModel {
public:
    TallyviewModel();
    ~TallyviewModel();
    RecordingSite site;
};
