/*
 * Keeps the open databases, each with its project list, and carries them through loading, editing,
 * sorting, statistics and saving. A database owns its projects; deleting one has to take it out of
 * m_projects, which the clearing loops rely on to end. A project's id is its place in the order, 0
 * to count-1, and the tree, the shown numbering and the saved file follow the ids. Changes to the
 * list end in Refresh, which recomputes the statistics before the tree and window are updated.
 * Main window calls are guarded, so the class also works without one.
 */
#include "tv_data/CDatabase.h"

#include "tv_data/CProject.h"
#include "tv_data/FileNames.h"
#include "tv_data/LoadSave.h"
#include "tv_data/MainFormSite.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {
// A function-local static is built at first use, so it is ready whichever unit's initialisation
// asks first. New databases go to the back.
std::vector<CDatabase*>& databases()
{
    static std::vector<CDatabase*> list;
    return list;
}

// Pointers: the groups belong to another unit's static initialisation.
const TIdGroup* const kAxisCategories[] = {
    &IdGroups::overall,       &IdGroups::filtering, &IdGroups::textureSizes, &IdGroups::smallPolygons,
    &IdGroups::largePolygons, &IdGroups::fillRate,  &IdGroups::bumpMapping,
};

// Used as the "greater" of SortBy, so texts come out in descending order, ignoring case. Digits
// compare as characters: "800" is greater than "1024".
bool textGreater(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) > 0;
}
}

// TestCatalogue must exist before the first database, as the statistics are built on it. Reset
// supplies the name "Database1"; if that is taken, the next free number is used, such as
// "Database2". The tree node is made last so that it sees the final name.
CDatabase::CDatabase() : m_file(std::make_unique<File_Database>()), m_statistics(*TestCatalogue)
{
    Reset();
    databases().push_back(this);
    std::string name = GetName();
    MakeNameUnique(name, this);
    m_file->record.name = name;
    if (MainForm())
        node = MainForm()->AddDatabaseNode(*this);
}

CDatabase::~CDatabase()
{
    // With closing set, RemoveProject skips renumbering, statistics and redrawing for each project
    // deleted below.
    closing = 1;
    if (MainForm())
        MainForm()->PicturesDatabaseChanged(*this);
    if (window) {
        // The field is cleared before Release so that nothing running during the release can reach
        // the window through it.
        ChildWindow* form = window;
        window = nullptr;
        form->Release();
    }
    // The projects first: each takes its own node away, and the database's node goes last.
    while (!m_projects.empty())
        delete m_projects.back();
    if (node && MainForm())
        MainForm()->DeleteNode(node);
    node = nullptr;
    auto& list = databases();
    // FreeAllDatabases loops until the list is empty and so depends on this removal.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CDatabase::Reset()
{
    while (!m_projects.empty())
        delete m_projects.back();
    path.clear();
    build = 0;
    baseLineIndex = -1;
    m_file->record.name = "Database1";
    m_file->projects.clear();
    // Cleared after the projects are gone, because RemoveProject sets it.
    modified = 0;
}

bool CDatabase::Load(const std::string& fileName)
{
    // The file is read into a record of its own, so a failed read or a cancelled prompt leaves
    // this database's contents as they were.
    auto loaded = std::make_unique<File_Database>();
    if (!LoadDatabaseFile(*loaded, fileName)) {
        // The loader reports a missing file itself; this box covers a file that exists but cannot
        // be read.
        if (FileExists(fileName))
            ShowMessageFmt("File %s counldn't be opened.", fileName.c_str());
        return false;
    }
    if (CDatabase* other = FindDatabaseByName(loaded->record.name, this)) {
        const TAnswer answer = Prompt("Database Name :\"" + loaded->record.name + "\" already Exists. Overwrite ?",
                                      "Warning", TButtons::YesNoCancel, TIcon::Warning);
        if (answer == TAnswer::Yes) {
            // The other database goes the way its window would close: it may ask to be saved.
            if (!MainForm() || !MainForm()->CloseDatabase(*other))
                return false;
        } else if (answer == TAnswer::No) {
            MakeNameUnique(loaded->record.name, this);
        } else {
            return false;
        }
    }
    // Reset writes the default name and clears the projects in m_file, so it must run before the
    // loaded record takes that place. The path is set after it for the same reason, and before
    // BuildProjects, which takes the picture folder from it.
    Reset();
    m_file = std::move(loaded);
    path = fileName;
    BuildProjects();
    Refresh();
    return true;
}

void CDatabase::BuildProjects()
{
    while (!m_projects.empty())
        delete m_projects.back();
    const std::string folder = ExtractFilePath(path);
    // Each record moves into its CProject, which holds it from then on; m_file keeps no project
    // records while the database is open, and Save passes them to the writer separately.
    std::vector<std::unique_ptr<File_Project>> records = std::move(m_file->projects);
    m_file->projects.clear();
    // The smaller of the stored count and the records really read limits the loop.
    for (size_t i = 0; i < records.size() && i < m_file->record.projectCount; ++i) {
        auto* project = new CProject(std::move(records[i]), this);
        project->MakeNameUnique();
        // The first project with a nonzero build sets the build of the database.
        if (build == 0)
            build = project->build;
        project->folder = folder;
        project->LoadImages();
        m_projects.push_back(project);
    }

    const int count = ProjectCount();
    std::vector<bool> seen(m_projects.size(), false);
    bool renumber = false;
    for (CProject* project : m_projects) {
        // The stored ids must be a permutation of 0 to count-1. With three projects, 2, 0, 1 is
        // accepted and the sort below reorders the list; 0, 2, 2 repeats an id, so all are
        // renumbered 0, 1, 2 in file order.
        if (project->id < 0 || project->id >= count || seen[static_cast<size_t>(project->id)]) {
            renumber = true;
            break;
        }
        seen[static_cast<size_t>(project->id)] = true;
    }
    if (renumber) {
        for (int i = 0; i < count; ++i)
            m_projects[static_cast<size_t>(i)]->id = i;
    }
    // The ids are now 0 .. count-1: list order follows them.
    std::stable_sort(m_projects.begin(), m_projects.end(),
                     [](const CProject* a, const CProject* b) { return a->id < b->id; });
    baseLineIndex = count > 0 ? 0 : -1;
}

bool CDatabase::Save(const std::string& fileName)
{
    std::vector<File_Project*> images;
    for (CProject* project : m_projects) {
        File_Project& file = project->File();
        file.project.databaseId = static_cast<uint32_t>(project->id);
        // Bit 0 of the flags stores the hidden state and the other bits are kept: flags 6 become 7
        // for a hidden project.
        file.project.flags = (file.project.flags & ~1u) | (project->hidden ? 1u : 0u);
        images.push_back(&file);
    }
    const bool saved = SaveDatabaseFile(*m_file, images, fileName);
    // A refusal leaves the folders and the modified mark untouched; a file error leaves as an
    // exception with the same effect.
    if (!saved)
        return false;

    const std::string folder = ExtractFilePath(fileName);
    if (MainForm())
        MainForm()->BeginProgress();
    for (CProject* project : m_projects) {
        // The copy needs the old folder as its source, so the project moves to the new one only
        // afterwards.
        CopyProjectPictures(project->File(), project->folder, folder);
        project->folder = folder;
    }
    if (MainForm()) {
        MainForm()->EndProgress();
        MainForm()->AddRecentFile(fileName);
    }
    modified = 0;
    return true;
}

bool CDatabase::Contains(const CProject* project) const
{
    return std::find(m_projects.begin(), m_projects.end(), project) != m_projects.end();
}

// Answers 0 when the project may join, 1 when it is already in the list and 2 when its build
// differs. A database with build 0 has no build yet and takes any project.
int CDatabase::CheckProject(const CProject* project) const
{
    if (Contains(project))
        return 1;
    if (build != 0 && project->build != build)
        return 2;
    return 0;
}

void CDatabase::AddProject(CProject* project)
{
    // A project that may not join is ignored without a message; callers who want to tell the user
    // must ask CheckProject first.
    if (CheckProject(project) != 0)
        return;
    project->baseLine = 1;
    if (project->node && baseLineIndex >= 0 && baseLineIndex < ProjectCount())
        m_projects[static_cast<size_t>(baseLineIndex)]->baseLine = 0;
    m_projects.push_back(project);
    baseLineIndex = ProjectCount() - 1;
    // The new project goes last: with ids 0 to 2 in use it gets index and id 3.
    project->id = baseLineIndex;
    if (build == 0)
        build = project->build;
    // The project is already in the list here, so an AddProject call coming back from SetDatabase
    // would end at CheckProject.
    if (project->database != this)
        project->SetDatabase(this);
    if (project->HasFailed())
        project->SetHidden(true);
    Refresh();
    if (MainForm())
        MainForm()->PicturesDatabaseChanged(*this);
    modified = 1;
}

// Takes the project out without deleting it; the caller keeps it and it must still be alive, since
// its id is read below.
void CDatabase::RemoveProject(CProject* project)
{
    // Searching from the back finds the project at once when the clearing loops delete the last
    // one.
    auto found = std::find(m_projects.rbegin(), m_projects.rend(), project);
    if (found == m_projects.rend())
        return;
    if (project->window) {
        ChildWindow* form = project->window;
        project->window = nullptr;
        form->Release();
    }
    // The base of a reverse iterator lies one element behind the one it refers to, so it is
    // advanced once to erase the project found.
    m_projects.erase(std::next(found).base());
    // An emptied database accepts projects of any build again.
    if (m_projects.empty())
        build = 0;
    if (closing)
        return;
    for (CProject* other : m_projects) {
        // Closes the gap in the ids: when id 1 leaves 0, 1, 2, 3, the projects with 2 and 3 become
        // 1 and 2.
        if (other->id > project->id)
            --other->id;
    }
    Refresh();
    if (MainForm())
        MainForm()->PicturesDatabaseChanged(*this);
    modified = 1;
}

CProject* CDatabase::GetProject(int index) const
{
    return index >= 0 && index < ProjectCount() ? m_projects[static_cast<size_t>(index)] : nullptr;
}

// A miss is taken as a sign of duplicate ids: later duplicates are raised by one and the search
// runs again. With ids 0, 1, 1 and a search for 2, the last project becomes 2 and is found. A call
// can therefore change ids, and it answers null after a message if the second search fails too.
CProject* CDatabase::FindProjectById(int projectId)
{
    auto find = [&]() -> CProject* {
        for (CProject* project : m_projects) {
            if (project->id == projectId)
                return project;
        }
        return nullptr;
    };
    if (CProject* project = find())
        return project;
    for (size_t i = 0; i < m_projects.size(); ++i) {
        for (size_t j = i + 1; j < m_projects.size(); ++j) {
            if (m_projects[i]->id == m_projects[j]->id)
                ++m_projects[j]->id;
        }
    }
    if (CProject* project = find())
        return project;
    ShowMessage("No project id found.");
    return nullptr;
}

// None when baseLineIndex is -1 or lies outside the list.
CProject* CDatabase::BaseProject() const
{
    return GetProject(baseLineIndex);
}

int CDatabase::ShownProjectCount() const
{
    return static_cast<int>(std::count_if(m_projects.begin(), m_projects.end(),
                                          [](const CProject* p) { return p->hidden == 0; }));
}

// Stores the three counts as well as returning the total. Shown and hidden add up to the total,
// while a failed project is counted a second time in failedCount.
int CDatabase::CountProjects()
{
    failedCount = shownCount = hiddenCount = 0;
    for (const CProject* project : m_projects) {
        if (project->hidden)
            ++hiddenCount;
        else
            ++shownCount;
        if (project->HasFailed())
            ++failedCount;
    }
    return ProjectCount();
}

// Puts each project in the slot of its id. An id out of range or already taken is left out and an
// unclaimed slot stays null, so callers must test each entry: ids 0, 0, 2 give the first project,
// null and the third.
std::vector<CProject*> CDatabase::ProjectsById() const
{
    std::vector<CProject*> byId(m_projects.size(), nullptr);
    for (CProject* project : m_projects) {
        if (project->id >= 0 && project->id < ProjectCount() && !byId[static_cast<size_t>(project->id)])
            byId[static_cast<size_t>(project->id)] = project;
    }
    return byId;
}

// Numbers the shown projects without gaps in id order: if the middle one of three is hidden, the
// others get 0 and 1. A hidden project keeps its old number.
void CDatabase::NumberShownProjects()
{
    int shown = 0;
    for (CProject* project : ProjectsById()) {
        if (project && !project->hidden)
            project->shownPosition = shown++;
    }
}

// Sorts in place, greatest key first, by exchanging slot i with any later project that beats it:
// keys 3, 5, 4 become 5, 3, 4 and then 5, 4, 3. The key function runs once per comparison, so it
// should be cheap. Equal keys cause no exchange by themselves, but their earlier order is not
// guaranteed.
template <class Key, class Greater>
void CDatabase::SortBy(Key key, Greater greater)
{
    const size_t count = m_projects.size();
    for (size_t i = 0; i < count; ++i) {
        auto current = key(*m_projects[i]);
        for (size_t j = i + 1; j < count; ++j) {
            auto candidate = key(*m_projects[j]);
            if (greater(candidate, current)) {
                std::swap(m_projects[i], m_projects[j]);
                // The key must follow the exchange, or later candidates would be compared with the
                // project that has left slot i.
                current = std::move(candidate);
            }
        }
    }
    // The ids take the new positions before Refresh, because the tree is ordered by id.
    for (size_t i = 0; i < count; ++i)
        m_projects[i]->id = static_cast<int>(i);
    Refresh();
}

void CDatabase::SortByResult(int itemId)
{
    SortBy(
        [itemId](CProject& p) {
            const TTestValue* value = FindTestValue(p.Values(), itemId);
            // A project without an entry for the item counts as 0, behind measured values and
            // ahead of the negative codes.
            return value ? value->value : 0.0;
        },
        [](double a, double b) { return a > b; });
}

void CDatabase::SortByResolution()
{
    SortBy([](CProject& p) { return p.ResolutionText(); }, textGreater);
}

void CDatabase::SortByColourDepth()
{
    SortBy([](CProject& p) { return p.ColorDepthText(true); }, textGreater);
}

void CDatabase::SortByAccelerator()
{
    SortBy([](CProject& p) { return p.AcceleratorRecord().acceleratorName; }, textGreater);
}

void CDatabase::SortByOptimisation()
{
    SortBy([](CProject& p) { return p.CpuOptimizationText(); }, textGreater);
}

void CDatabase::SortByRefreshRate()
{
    SortBy([](CProject& p) { return p.RefreshRateText(); }, textGreater);
}

void CDatabase::SortByFrameBuffer()
{
    // Compares the stored numbers rather than a text, so larger counts come first by value.
    SortBy([](CProject& p) { return p.File().templateFile.settings.frameBuffers; },
           [](uint32_t a, uint32_t b) { return a > b; });
}

void CDatabase::SortTree()
{
    if (!node || !MainForm())
        return;
    std::vector<TreeNode*> order;
    for (CProject* project : ProjectsById()) {
        if (project && project->node)
            order.push_back(project->node);
    }
    MainForm()->OrderChildren(node, order);
}

std::string CDatabase::GetName() const
{
    return m_file->record.name;
}

void CDatabase::SetName(const std::string& name, const void* sender)
{
    m_file->record.name = name;
    NameChanged(sender);
}

void CDatabase::NameChanged(const void* sender)
{
    // When the tree node itself is the sender, its text is not set again. Refresh passes the
    // database as sender, so the node is updated there.
    if (node && sender != node && MainForm())
        MainForm()->SetNodeText(node, GetCaption());
    if (window)
        window->UpdateTitle(sender);
}

void CDatabase::Show()
{
    if (window)
        window->ShowWindow();
}

void CDatabase::Describe(TStrings& lines) const
{
    lines.push_back("Quarzel Database");
    lines.push_back("File Name: " + path);
    lines.push_back("Database Name: " + GetName());
    lines.push_back("Number of Projects in Database: " + std::to_string(ProjectCount()));
    for (const CProject* project : m_projects) {
        lines.push_back(std::string(60, '-'));
        project->Describe(lines);
    }
}

std::string CDatabase::GetVersionText() const
{
    return build ? "Version: " + std::to_string(build) : std::string();
}

void CDatabase::Print(int kind)
{
    if (MainForm())
        MainForm()->PrintDatabase(*this, kind);
}

// The window only posts its rebuild for after the current message, so callers may still finish
// their changes after this returns.
void CDatabase::Refresh()
{
    ComputeStatistics();
    NameChanged(this);
    SortTree();
    if (window)
        window->PostRefreshView();
}

void CDatabase::ComputeStatistics()
{
    for (int position = 1; position <= m_statistics.Count(); ++position)
        m_statistics.ResetEntry(*m_statistics.StatisticAt(position));
    // Marks from an earlier run are cleared even for a single project, which gets no new ones.
    for (CProject* project : m_projects) {
        for (int k = 0; k < project->Values().Count(); ++k)
            project->Values()[k].lowest = project->Values()[k].highest = 0;
    }
    if (m_projects.empty())
        return;

    if (m_projects.size() == 1) {
        TTestValueList& values = m_projects.front()->Values();
        for (int k = 0; k < values.Count(); ++k) {
            // A lone project's value is taken as it stands, including zero and the negative codes.
            if (TTestStatistic* statistic = FindTestStatistic(m_statistics, values[k].item->id))
                statistic->highest = values[k].value;
        }
    } else {
        // Index k means the same item in each project, as value lists hold one entry per result
        // item in catalogue order.
        const int items = m_projects.front()->Values().Count();
        for (int k = 0; k < items; ++k) {
            const CProject* greatest = nullptr;
            const CProject* smallest = nullptr;
            double high = 0;
            double low = 0;
            for (CProject* project : m_projects) {
                const double value = project->Values()[k].value;
                // Written as a negation so that NaN is skipped along with zero and the negative
                // codes.
                if (!(value > 0))
                    continue;
                if (!greatest || value > high) {
                    greatest = project;
                    high = value;
                }
                if (!smallest || value < low) {
                    smallest = project;
                    low = value;
                }
            }
            if (!greatest)
                continue;
            if (TTestStatistic* statistic = FindTestStatistic(m_statistics, m_projects.front()->Values()[k].item->id))
                statistic->highest = high;
            // Both point to the same project when only one has a measured value or when all
            // measured values are equal, since the strict comparisons keep the first. There is
            // nothing to compare then, so no marks are set.
            if (greatest == smallest)
                continue;
            for (CProject* project : m_projects) {
                TTestValue& value = project->Values()[k];
                // Exact comparison works because low and high are copies of these values. Ties are
                // all marked: 40, 60, 60, -1 gives one lowest, two highest and no mark for the -1.
                if (value.value == low)
                    value.lowest = 1;
                if (value.value == high)
                    value.highest = 1;
            }
        }
    }
    ComputeAxisMaxima();
}

// Items of one group share an axis, so the first pass finds the largest maximum and the second
// gives it to each of them: 20 and 50 both end with 50. The result is at least 1.0, also for a
// group without values.
void CDatabase::ComputeAxisMaxima()
{
    for (const TIdGroup* category : kAxisCategories) {
        double maximum = 1.0;
        for (int itemId : *category) {
            if (const TTestStatistic* statistic = FindTestStatistic(m_statistics, itemId))
                maximum = std::max(maximum, AxisMaximumOf(*statistic));
        }
        for (int itemId : *category) {
            if (TTestStatistic* statistic = FindTestStatistic(m_statistics, itemId))
                statistic->axisMaximum = maximum;
        }
    }
}

// Leaves a free name alone; otherwise counts up from its trailing digits: "Run9" becomes "Run10"
// and "Run" becomes "Run1". Leading zeros are lost, so "Run007" becomes "Run8". A name of digits
// only has no base and is replaced by a number from 2 up.
void CDatabase::MakeNameUnique(std::string& name, const CDatabase* except)
{
    long long start = 1;
    std::string base;
    if (name.find_first_not_of("0123456789") != std::string::npos) {
        const size_t digits = name.find_last_not_of("0123456789") + 1;
        base = name.substr(0, digits);
        // At most ten digits are read, which keeps the number within range of long long.
        const std::string run = name.substr(digits, 10);
        char* end = nullptr;
        errno = 0;
        const long long number = run.empty() ? 0 : std::strtoll(run.c_str(), &end, 10);
        start = run.empty() || errno != 0 ? 0 : number;
    }
    for (bool clash = true; clash;) {
        clash = false;
        for (const CDatabase* database : databases()) {
            if (database != except && SameText(database->GetName(), name)) {
                ++start;
                name = base + std::to_string(start);
                clash = true;
                // The scan starts over with each new name, as it may clash with a database already
                // passed.
                break;
            }
        }
    }
}

const std::vector<CDatabase*>& AllDatabases()
{
    return databases();
}

CDatabase* FindDatabaseByName(const std::string& name, const CDatabase* except)
{
    const auto& list = databases();
    // Searches from the newest database back, so the latest one wins if names are equal.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it != except && SameText((*it)->GetName(), name))
            return *it;
    }
    return nullptr;
}

void FreeAllDatabases()
{
    while (!databases().empty())
        delete databases().back();
}
