#pragma once
// An open results database: a named, ordered collection of projects, loaded from and saved to
// a .qzb file, shown as a node of the result tree and in a database window, with per-item
// statistics for the grids and charts. Every open database is in the global list.

#include "tv_data/CommonTexts.h"
#include "tv_data/File_Database.h"
#include "tv_data/TestLists.h"

#include <memory>
#include <string>
#include <vector>

class CProject;
class ChildWindow;
class TreeNode;

class CDatabase {
public:
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    int failedCount = 0;
    int shownCount = 0;
    int hiddenCount = 0;
    int build = 0;
    ChildWindow* window = nullptr;
    int closing = 0;
    int modified = 0;
    std::string path;  // empty while untitled
    int baseLineIndex = -1;
    TreeNode* node = nullptr;

    File_Database& File() { return *m_file; }
    TDatabaseTestList& Statistics() { return m_statistics; }
    const std::vector<CProject*>& Projects() const { return m_projects; }

    void Reset();
    // Reads the file; false (with a message for an unreadable file) when it cannot be read or
    // the user cancelled a name clash.
    bool Load(const std::string& fileName);
    // Writes the file; copies the pictures and adopts the folder only when that worked.
    // File errors pass as R_Exception*.
    bool Save(const std::string& fileName);
    void BuildProjects();

    // 0 may join, 1 already in this database, 2 of another build.
    int CheckProject(const CProject* project) const;
    bool Contains(const CProject* project) const;
    void AddProject(CProject* project);
    void RemoveProject(CProject* project);
    CProject* GetProject(int index) const;
    CProject* FindProjectById(int projectId);
    CProject* BaseProject() const;
    int ProjectCount() const { return static_cast<int>(m_projects.size()); }
    int ShownProjectCount() const;
    int CountProjects();
    void NumberShownProjects();

    void SortByResult(int itemId);
    void SortByResolution();
    void SortByColourDepth();
    void SortByAccelerator();
    void SortByOptimisation();
    void SortByRefreshRate();
    void SortByFrameBuffer();
    void SortTree();

    std::string GetName() const;
    std::string GetCaption() const { return GetName(); }
    void SetName(const std::string& name, const void* sender);
    void NameChanged(const void* sender);
    bool IsUntitled() const { return path.empty(); }
    ChildWindow* GetForm() const { return window; }
    void SetForm(ChildWindow* form) { window = form; }
    void Show();
    void Describe(TStrings& lines) const;
    std::string GetVersionText() const;
    void Print(int kind);
    void Refresh();
    void ComputeStatistics();
    void ComputeAxisMaxima();

    // Changes the name so that no open database other than `except` has it: "Database1" is
    // followed by "Database2", "Run7" by "Run8".
    static void MakeNameUnique(std::string& name, const CDatabase* except);

private:
    template <class Key, class Greater>
    void SortBy(Key key, Greater greater);
    // Projects by id, the first in list order for each id in 0 .. count-1.
    std::vector<CProject*> ProjectsById() const;

    std::unique_ptr<File_Database> m_file;
    std::vector<CProject*> m_projects;  // owned
    TDatabaseTestList m_statistics;
};

const std::vector<CDatabase*>& AllDatabases();
CDatabase* FindDatabaseByName(const std::string& name, const CDatabase* except);
// Destroys every open database, the last first.
void FreeAllDatabases();
