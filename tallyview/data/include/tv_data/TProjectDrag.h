#pragma once
// The carrier of projects in a drag or on the program's clipboard: projects of one build,
// moved or copied to a database (or out of it) when the drag ends or the clipboard is pasted.

#include <vector>

class CDatabase;
class CProject;

enum class TDropKind {
    ResultTree,    // the database is the node's (a project node stands for its database)
    MainWindow,    // outside any database
    DatabaseList,  // a database window's project list
};

struct TDropTarget {
    TDropKind kind = TDropKind::ResultTree;
    CDatabase* database = nullptr;
};

class TProjectDrag {
public:
    explicit TProjectDrag(CProject* first);
    ~TProjectDrag();
    TProjectDrag(const TProjectDrag&) = delete;
    TProjectDrag& operator=(const TProjectDrag&) = delete;

    std::vector<CProject*> projects;  // not owned
    int fromDatabase = 0;
    int copy = 0;
    int build = 0;
    CDatabase* targetDatabase = nullptr;  // set by a paste

    // Projects of another build than the first one's are left out.
    void AddProject(CProject* project);
    CProject* FirstProject() const { return projects.empty() ? nullptr : projects.front(); }
    void Finished(const TDropTarget& target, bool accepted);

    // A destroyed project leaves every carrier that holds it.
    static void ProjectDestroyed(CProject* project);

private:
    bool m_hasBuild = false;
};
