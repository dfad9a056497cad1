/*
 * Keeps the open projects: each owns a File_Project, appears through a tree node and a window of
 * its own or its database's, and turns stored results into a list of values by item id. A registry
 * shared by all projects holds them in creation order with an index of lower-case names. The
 * constructor enters a project there and the destructor takes it out, so a name change has to pass
 * through IndexName or the index goes stale. Name clashes and new unique names are answered from
 * that index. A replaced file needs its name indexed and its results mapped again.
 */
#include "tv_data/CProject.h"

#include "tv_data/CDatabase.h"
#include "tv_data/FileNames.h"
#include "tv_data/MainFormSite.h"
#include "tv_data/TProjectDrag.h"

#include "yr_core/R_File.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <unordered_map>

namespace {
// "base(n)" with n written as the unique-name walk writes it (decimal, no leading zero): the
// base and n; false for a name of another form.
bool counterForm(const std::string& name, std::string& base, long long& counter)
{
    const size_t open = name.rfind('(');
    if (name.size() < 3 || name.back() != ')' || open == std::string::npos)
        return false;
    // For "run(12)" the bracket is at 3 and the size is 7, which leaves 2 digits. The limit of 18
    // digits keeps the sum below within a long long, and refusing a leading zero also refuses
    // "(0)".
    const size_t digits = name.size() - open - 2;
    if (digits == 0 || digits > 18 || name[open + 1] == '0')
        return false;
    counter = 0;
    for (size_t i = open + 1; i + 1 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        counter = counter * 10 + (name[i] - '0');
    }
    base = name.substr(0, open);
    return true;
}

// The counters in use after one base, as runs of consecutive numbers (first -> last), so that
// the first free counter from any start is one look-up.
class CounterRuns {
public:
    bool empty() const { return m_runs.empty(); }

    // Expects n not to be in a run yet; ProjectRegistry::add sees to that by passing on just the
    // first holder of a name. Runs that touch are merged: with 1-3 and 5-6 stored, adding 4 leaves
    // the single run 1-6. firstFree depends on this.
    void add(long long n)
    {
        auto next = m_runs.upper_bound(n);
        const bool joinsNext = next != m_runs.end() && next->first == n + 1;
        if (next != m_runs.begin() && std::prev(next)->second == n - 1) {
            auto previous = std::prev(next);
            // The end of the next run is read before that run is erased.
            previous->second = joinsNext ? next->second : n;
            if (joinsNext)
                m_runs.erase(next);
        } else {
            const long long last = joinsNext ? next->second : n;
            if (joinsNext)
                m_runs.erase(next);
            m_runs.emplace(n, last);
        }
    }

    // Takes n out by splitting its run: removing 4 from 1-6 leaves 1-3 and 5-6. A number in no run
    // is ignored.
    void remove(long long n)
    {
        auto run = m_runs.upper_bound(n);
        if (run == m_runs.begin() || std::prev(run)->second < n)
            return;
        --run;
        const long long first = run->first, last = run->second;
        m_runs.erase(run);
        if (first < n)
            m_runs.emplace(first, n - 1);
        if (n < last)
            m_runs.emplace(n + 1, last);
    }

    long long firstFree(long long from) const
    {
        auto run = m_runs.upper_bound(from);
        // Since neighbouring runs are merged, the number after a run's end is free: from 2 with
        // the run 1-3 gives 4.
        if (run != m_runs.begin() && std::prev(run)->second >= from)
            return std::prev(run)->second + 1;
        return from;
    }

private:
    std::map<long long, long long> m_runs;
};

// The global list and an index of its names without regard to case, so that finding a clash
// does not walk every project, and of the counters taken after each base, so that making a
// name unique does not try every counter in turn.
struct ProjectRegistry {
    std::vector<CProject*> projects;
    std::unordered_map<std::string, int> names;
    std::unordered_map<std::string, CounterRuns> counters;

    // Expects a key already in lower case. Several projects may share a name, so names counts the
    // holders and the counter is entered for the first one alone.
    void add(const std::string& key)
    {
        if (++names[key] > 1)
            return;
        std::string base;
        long long counter = 0;
        if (counterForm(key, base, counter))
            counters[base].add(counter);
    }
    void remove(const std::string& key)
    {
        auto found = names.find(key);
        // The counter stays taken while another project still has the same name.
        if (found == names.end() || --found->second > 0)
            return;
        names.erase(found);
        std::string base;
        long long counter = 0;
        if (!counterForm(key, base, counter))
            return;
        // The look-up needs no check, because add entered this base when the name first appeared.
        // Empty run sets are dropped so that the map does not grow with names no longer in use.
        auto runs = counters.find(base);
        runs->second.remove(counter);
        if (runs->second.empty())
            counters.erase(runs);
    }
    // Projects other than `except` with this name.
    int count(const std::string& name, const CProject* except) const
    {
        const std::string key = LowerCase(name);
        auto found = names.find(key);
        int n = found == names.end() ? 0 : found->second;
        // Leaving out `except` by subtraction is right only while it is indexed under its present
        // name.
        if (except && LowerCase(except->GetName()) == key)
            --n;
        return n;
    }
    // The first counter from `from` on that no project other than `except` has after this base.
    long long firstFreeCounter(const std::string& name, long long from, const CProject* except) const
    {
        const std::string base = LowerCase(name);
        long long counter = 0;
        auto runs = counters.find(base);
        const long long free = runs == counters.end() ? from : runs->second.firstFree(from);
        // Every counter in [from, free) is taken; `except` may be the only holder of one.
        std::string exceptBase;
        // With 1-3 taken, a start of 1 and `except` alone holding 2, the answer is 2 and not 4, so
        // a project can keep its own number. If a second project also has that name, the count is
        // not zero and 4 is returned.
        if (except && counterForm(LowerCase(except->GetName()), exceptBase, counter) && exceptBase == base
            && counter >= from && counter < free && count(except->GetName(), except) == 0)
            return counter;
        return free;
    }
};

ProjectRegistry& registry()
{
    // Built on first use, so it is ready even for a project created during static initialisation.
    static ProjectRegistry instance;
    return instance;
}

// Searches from the back, which finds the item at once when projects are freed newest first. The
// base of the next reverse iterator is the forward iterator to the found element itself.
template <class T>
void removeLast(std::vector<T*>& list, const T* item)
{
    auto found = std::find(list.rbegin(), list.rend(), item);
    if (found != list.rend())
        list.erase(std::next(found).base());
}
}

ProjectPictures::~ProjectPictures() = default;

// Needs a file that is not null. The results are mapped before the node is made, because mapping
// may set hidden, which decides the node's state image. A project without a database gets no node.
CProject::CProject(std::unique_ptr<File_Project> file, CDatabase* owner)
    : database(owner), m_file(std::move(file)), m_values(*TestCatalogue)
{
    id = static_cast<int>(m_file->project.databaseId);
    // Bit value 4 of the file's flags is the stored form of submitted; SetSubmitted keeps the two
    // in step.
    submitted = (m_file->project.flags & 4) ? 1 : 0;
    registry().projects.push_back(this);
    IndexName();
    MapResultValues();
    if (database && MainForm()) {
        node = MainForm()->AddProjectNode(*this, *database);
        if (hidden)
            MainForm()->SetNodeStateImage(node, 3);
    }
}

// Outside references go first and the registry entry last, so the project can still be found by
// name while the form and database are being told.
CProject::~CProject()
{
    TProjectDrag::ProjectDestroyed(this);
    if (node && MainForm())
        MainForm()->DeleteNode(node);
    node = nullptr;
    if (database)
        database->RemoveProject(this);
    if (window) {
        ChildWindow* form = window;
        // The member is cleared before Release, so a FormClosed call coming back from it finds
        // nothing to match. SetDatabase uses the same order.
        window = nullptr;
        form->Release();
    }
    // The stored key is used instead of the present name, since it is the one that was counted.
    registry().remove(m_nameKey);
    removeLast(registry().projects, this);
}

// Moves the project's entry from its old key to the present one. An empty key means not indexed
// yet; GetName gives "Unnamed" for an empty name, so a real key is not empty, and unnamed projects
// share one entry.
void CProject::IndexName()
{
    const std::string key = LowerCase(GetName());
    if (!m_nameKey.empty())
        registry().remove(m_nameKey);
    m_nameKey = key;
    registry().add(m_nameKey);
}

// Swaps the data under a living project, keeping its node, window and database. References into
// the old file, such as the one from AcceleratorRecord, end here. The views are not told; Changed
// does that.
void CProject::ReplaceFile(std::unique_ptr<File_Project> file)
{
    m_file = std::move(file);
    id = static_cast<int>(m_file->project.databaseId);
    submitted = (m_file->project.flags & 4) ? 1 : 0;
    IndexName();
    MapResultValues();
}

void CProject::UpdateTreeText()
{
    if (node && MainForm())
        MainForm()->SetNodeText(node, GetCaption());
}

// Moves the project between databases or to and from standing alone; null means alone. Just this
// project's pointer, node and window are changed here, not the lists of either database.
void CProject::SetDatabase(CDatabase* newDatabase)
{
    if (newDatabase == database)
        return;
    if (MainForm()) {
        if (newDatabase && node)
            MainForm()->MoveNode(node, newDatabase->node);
        else if (newDatabase)
            node = MainForm()->AddProjectNode(*this, *newDatabase);
        else if (node) {
            // A standalone project has no node.
            MainForm()->DeleteNode(node);
            node = nullptr;
        }
    }
    // Has to be worked out before the pointer is overwritten on the next line.
    const bool leftDatabase = database && !newDatabase;
    database = newDatabase;
    // Joining a database ends the project's own window; leaving one ends the database's view of
    // it, and the project, standing alone, gets a window of its own.
    if ((database || leftDatabase) && window) {
        ChildWindow* form = window;
        window = nullptr;
        form->Release();
    }
    // Comes after the old window is released and the pointer is null, so the new window is created
    // for a project that already stands alone.
    if (leftDatabase && MainForm())
        SetForm(MainForm()->CreateProjectWindow(*this));
}

void CProject::FormClosed(ChildWindow* form)
{
    // The comparison keeps a late message from an earlier form from clearing the pointer to a
    // newer one.
    if (form == window)
        window = nullptr;
}

// Returns false when there is no window to show the project in: its own if it stands alone,
// otherwise its database's.
bool CProject::Show()
{
    if (!database) {
        if (!window)
            return false;
        window->ShowWindow();
        return true;
    }
    return database->window && database->window->ShowProject(*this);
}

bool CProject::IsUnnamed() const
{
    return !m_file || m_file->project.name.empty();
}

std::string CProject::GetName() const
{
    return IsUnnamed() ? "Unnamed" : m_file->project.name;
}

// Changes the name and the index but tells no view. Writing the name into the file without
// IndexName would leave the old key counted.
void CProject::SetNameText(const std::string& name)
{
    m_file->project.name = name;
    IndexName();
}

void CProject::SetName(const std::string& name, const void* sender)
{
    SetNameText(name);
    NameChanged(sender);
}

// The sender is the view in which the name was edited. Its node is left alone if it is the sender,
// and the window and database receive the sender so they can make the same distinction.
void CProject::NameChanged(const void* sender)
{
    if (sender != node)
        UpdateTreeText();
    if (window)
        window->UpdateTitle(sender);
    if (database)
        database->NameChanged(sender);
}

std::string CProject::GetComments() const
{
    return m_file->project.comments;
}

void CProject::SetComments(const std::string& text)
{
    m_file->project.comments = text;
}

void CProject::Changed()
{
    UpdateTreeText();
    if (window)
        window->PostRefreshView();
    if (database)
        database->Refresh();
}

// Changes the member and the views, not the file's flag bit 1, so MapResultValues hides the
// project again if that bit is set.
void CProject::SetHidden(bool flag)
{
    hidden = flag ? 1 : 0;
    if (node && MainForm())
        MainForm()->SetNodeStateImage(node, flag ? 3 : 1);
    if (database && database->window)
        database->window->RefreshStatus();
}

// Sets both the member and the file's flag, so that the state goes along when the file is saved.
void CProject::SetSubmitted(bool flag)
{
    submitted = flag ? 1 : 0;
    if (flag)
        m_file->project.flags |= 4u;
    else
        m_file->project.flags &= ~4u;
}

bool CProject::HasFailed() const
{
    return m_file->project.batchFailed != 0;
}

// Returns a reference into the file, valid until ReplaceFile or the end of the project.
const Struct_3DAcc& CProject::AcceleratorRecord() const
{
    return m_file->results.externalAccelerator ? m_file->systemInfo.externalAcceleratorInfo
                                               : m_file->systemInfo.onBoardAccelerator;
}

bool CProject::LoadImages()
{
    return MainForm() ? MainForm()->LoadProjectImages(*this) : false;
}

// True if the path is not a place the user chose: none at all, one of the benchmark's working
// names, or its temporary folder.
bool CProject::NeedsFileName() const
{
    if (path.empty())
        return true;
    const std::string name = ExtractFileName(path);
    // The first name is compared with the whole path, the other two with the file name in any
    // folder.
    if (SameText(path, "last.qzp") || SameText(name, "LastE.qzp") || SameText(name, "LastI.qzp"))
        return true;
    // The benchmark hands its projects over in its private temporary folder, which it empties.
    const std::string temporary = ::File->getTempFolder();
    return path.compare(0, temporary.size(), temporary) == 0;
}

// A database's project goes beside the database file, a standalone one to its own path if that is
// worth keeping, and the rest to the program folder. No extension is added to a project name.
std::string CProject::DefaultSavePath() const
{
    if (database)
        return ExtractFilePath(database->path) + GetName();
    if (!path.empty() && !NeedsFileName())
        return path;
    return ProgramFolder() + GetName();
}

void CProject::Print(int kind)
{
    if (MainForm())
        MainForm()->PrintProject(*this, kind);
}

// Passes itself as the exception, so its own entry does not count as a clash. The tree text is
// redrawn only if the name really changed.
void CProject::MakeNameUnique()
{
    std::string name = GetName();
    const std::string before = name;
    MakeUniqueProjectName(name, this);
    if (name != before) {
        SetNameText(name);
        UpdateTreeText();
    }
}

namespace {
// A project's values by item id, for the ids the results map to: some forty lookups a
// project, each a scan of the list otherwise. The first entry of an id wins, as in
// FindTestValue, which still answers for other ids.
class ValuesById {
public:
    explicit ValuesById(TTestValueList& values) : m_values(values)
    {
        // Walking backwards lets an earlier entry overwrite a later one with the same id, so the
        // first wins. The pointers lead into the list, which must not be resized while this object
        // is in use.
        for (int i = values.Count() - 1; i >= 0; --i) {
            const TResultItem* item = values[i].item;
            if (item && item->id >= 0 && item->id < kIds)
                m_entries[static_cast<size_t>(item->id)] = &values[i];
        }
    }

    TTestValue* find(int id) const
    {
        return id >= 0 && id < kIds ? m_entries[static_cast<size_t>(id)] : FindTestValue(m_values, id);
    }

private:
    // Covers ids 0 to 33; the highest one the mapping uses is 33, the last bump rate.
    static constexpr int kIds = 34;
    TTestValueList& m_values;
    std::array<TTestValue*, kIds> m_entries{};
};

void mark(const ValuesById& values, int id)
{
    if (TTestValue* entry = values.find(id))
        entry->present = 1;
}

void take(const ValuesById& values, int id, float stored)
{
    // An id missing from the list is skipped. A stored NaN or infinity becomes 0, which the later
    // sweep treats as no result.
    if (TTestValue* entry = values.find(id))
        entry->value = std::isfinite(stored) ? static_cast<double>(stored) : 0.0;
}
}

// Works in a fixed order: clear the list, mark the entries of the selected tests, fill in the
// stored values, drop marks without a positive value, then judge the two scores. A value whose
// test was not selected is filled in but stays not present. Returns bit 1 of the file's flags.
int CProject::MapResultValues()
{
    const Struct_Template& settings = m_file->templateFile.settings;
    const Struct_Results& results = m_file->results;
    build = static_cast<int>(m_file->project.buildNumber);
    for (int i = 0; i < m_values.Count(); ++i) {
        m_values[i].value = 0;
        m_values[i].present = 0;
    }

    const ValuesById byId(m_values);
    // The count comes from the file, so it is capped to stay inside the array of selected tests.
    const uint32_t count = std::min(settings.selectedCount, Struct_Template::kMaxSelectedTests);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t test = settings.selectedTests[i];
        if (test == 1 || test == 2) {
            // Each game test has three entries: test 1 marks ids 2 to 4 and test 2 marks 5 to 7.
            for (int k = 0; k < 3; ++k)
                mark(byId, static_cast<int>(test - 1) * 3 + 2 + k);
        } else if (test == 3) {
            mark(byId, 8);
        } else if (test == 4) {
            for (int k = 9; k <= 12; ++k)
                mark(byId, k);
        } else if (test >= 5 && test <= 21) {
            // Tests 5 to 21 mark ids 13 to 29.
            mark(byId, static_cast<int>(test) + 8);
        } else if (test >= 24 && test <= 26) {
            // Tests 24 to 26 mark ids 31 to 33. Numbers in none of these ranges, such as 22 and
            // 23, mark nothing.
            mark(byId, static_cast<int>(test) + 7);
        }
    }

    for (int k = 0; k < 10; ++k)
        take(byId, 18 + k, results.polygonRates[static_cast<size_t>(k)].value);
    take(byId, 28, results.fillRateLow.value);
    take(byId, 29, results.fillRateHigh.value);
    // The order minimum, result, maximum for each game must match ids 2 to 7.
    const float games[6] = {results.game1Min.value, results.game1Result.value, results.game1Max.value,
                            results.game2Min.value, results.game2Result.value, results.game2Max.value};
    for (int k = 0; k < 6; ++k)
        take(byId, 2 + k, games[k]);
    take(byId, 8, results.cpuScore.value);
    for (int k = 0; k < 4; ++k)
        take(byId, 9 + k, results.filterPercents[static_cast<size_t>(k)].value);
    for (int k = 0; k < 5; ++k)
        take(byId, 13 + k, results.textureRates[static_cast<size_t>(k)].value);
    for (int k = 0; k < 3; ++k)
        take(byId, 31 + k, results.bumpRates[static_cast<size_t>(k)].value);

    // Has to run after the values are filled in and before the overall score is judged, so that a
    // selected test without a result makes that score incomplete.
    for (int i = 0; i < m_values.Count(); ++i) {
        if (!(m_values[i].value > 0))
            m_values[i].present = 0;
    }

    take(byId, 1, results.overallScore.value);
    if (TTestValue* overall = byId.find(1)) {
        bool complete = overall->value > 0;
        // The overall score counts as present only if it is positive and each entry flagged as
        // part of it is present. Ids 1 and 30 are still unmarked at this point, so the flag on
        // either would keep the score incomplete.
        for (int i = 0; i < m_values.Count(); ++i) {
            if (m_values[i].item->overall && !m_values[i].present)
                complete = false;
        }
        overall->present = complete ? 1 : 0;
    }
    take(byId, 30, results.rasterScore.value);
    if (TTestValue* raster = byId.find(30))
        raster->present = raster->value > 0 ? 1 : 0;

    // The flag can hide a project but not show it again: hidden is left as it is when the bit is
    // clear.
    if (m_file->project.flags & 1u)
        hidden = 1;
    return static_cast<int>(m_file->project.flags & 1u);
}

const std::vector<CProject*>& AllProjects()
{
    return registry().projects;
}

// The index rules out a missing name without a walk. Otherwise the list is searched from the back,
// so the newest of several projects with the name is returned.
CProject* FindProjectByName(const std::string& name, const CProject* except)
{
    if (registry().count(name, except) == 0)
        return nullptr;
    const auto& projects = registry().projects;
    for (auto it = projects.rbegin(); it != projects.rend(); ++it) {
        if (*it != except && SameText((*it)->GetName(), name))
            return *it;
    }
    return nullptr;
}

namespace {
// "Base(n)" gives the base and n; false for a name of another form.
bool splitCounter(const std::string& name, std::string& base, long long& counter)
{
    if (name.size() < 3 || name.back() != ')')
        return false;
    // The character just before the ")" is not examined.
    for (size_t i = name.size() - 2; i-- > 0;) {
        const char c = name[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c != '(')
            return false;
        base = name.substr(0, i);
        const std::string digits = name.substr(i + 1, name.size() - i - 2);
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(digits.c_str(), &end, 10);
        // Text that is no number, or one from INT_MAX up, counts as 0, so numbering after that
        // base starts again at 1.
        const bool isNumber = !digits.empty() && *end == '\0' && errno == 0 && number >= 0 && number < INT_MAX;
        counter = isNumber ? number : 0;
        return true;
    }
    return false;
}
}

// Leaves a free name as it is. If "Run" and "Run(1)" are taken, "Run" becomes "Run(2)"; if
// "Run(5)" is taken, the search starts at 6. The letter case of the base is kept.
void MakeUniqueProjectName(std::string& name, const CProject* except)
{
    // Stands as the base when splitCounter finds no counter and leaves both outputs untouched.
    std::string base = name;
    long long counter = 0;
    splitCounter(name, base, counter);
    if (registry().count(name, except) == 0)
        return;
    // As walking the counters one by one from the name's own would end.
    counter = registry().firstFreeCounter(base, counter + 1, except);
    name = base + "(" + std::to_string(counter) + ")";
}

void FreeAllProjects()
{
    // Each destructor takes its project off the list, which ends the loop. The back is read afresh
    // each time because the list changes under it.
    while (!registry().projects.empty())
        delete registry().projects.back();
}
