/*
 * Makes seeded project and database files, and stands in for the main window when the models run
 * without one. The file helpers build File_Project objects in memory, save them to a MemoryArchive
 * and write its bytes into a TempFolder; storedProjects() loads a database back to check it.
 * RecordingSite keeps a tree of heap nodes that it owns, and logs prompts while answering from a
 * script. TallyviewModel installs that site and resets the global flags, then frees the models
 * before the site goes.
 */
#include "TallyviewFixtures.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/File_Database.h"
#include "tv_data/LoadSave.h"
#include "tv_data/ResultCatalogue.h"
#include "tv_data/TestLists.h"

#include "yr_core/MemoryArchive.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::unique_ptr<File_Project> makeProject(const WantedProject& wanted)
{
    auto file = std::make_unique<File_Project>();
    file->project.name = wanted.name;
    file->project.comments = "Seeded";
    file->project.buildNumber = wanted.build;
    file->project.runDate = 36526.75;  // 2000-01-01 18:00
    // Bit 0 marks a hidden project; storedProjects() tests the same bit when it puts "-" before
    // the name.
    file->project.flags = wanted.hidden ? 1u : 0u;
    file->project.databaseId = wanted.id;
    file->project.batchFailed = wanted.failed ? 1u : 0u;
    Struct_Template& t = file->templateFile.settings;
    t.platform = 1;
    t.width = 800;
    t.height = 600;
    t.colorBits = 16;
    t.frameBuffers = 2;
    t.zBits = 16;
    t.refreshRate = 85;
    t.repeatCount = 1;
    // The count must agree with the entries of selectedTests filled below it.
    t.selectedCount = 4;
    t.selectedTests[0] = 1;
    t.selectedTests[1] = 2;
    t.selectedTests[2] = 3;
    t.selectedTests[3] = 20;
    Struct_Results& r = file->results;
    r.externalAccelerator = 1;
    r.game1Result.value = wanted.game1;
    r.game2Result.value = wanted.game2;
    r.cpuScore.value = 2500.0f;
    r.fillRateLow.value = 123456789.0f;
    r.overallScore.value = wanted.overall;
    // At most 16 names are stored: with 20 wanted, the first 16 go in with their thumbnails and
    // the other four are dropped.
    r.pictureCount1 = static_cast<uint32_t>(std::min<size_t>(wanted.pictures.size(), 16));
    for (size_t i = 0; i < r.pictureCount1; ++i) {
        r.pictures1[i] = wanted.pictures[i];
        r.thumbnails1[i] = wanted.pictures[i] + ".thumb";
    }
    Struct_3DAcc& a = file->systemInfo.externalAcceleratorInfo;
    a.present = 1;
    a.acceleratorName = "Vela External";
    return file;
}

std::vector<uint8_t> projectBytes(const WantedProject& wanted)
{
    MemoryArchive archive;
    // A failed save throws, so a test stops here instead of going on with a partial image.
    if (!makeProject(wanted)->save(archive))
        throw std::runtime_error("project image too large");
    return archive.bytes();
}

std::vector<uint8_t> databaseBytes(const std::string& name, const std::vector<WantedProject>& projects)
{
    // `files` owns the projects and `images` only points at them, in the same order; both must
    // live until save() returns.
    std::vector<std::unique_ptr<File_Project>> files;
    std::vector<File_Project*> images;
    for (const WantedProject& wanted : projects) {
        files.push_back(makeProject(wanted));
        images.push_back(files.back().get());
    }
    File_Database database;
    database.record.name = name;
    MemoryArchive archive;
    if (!database.save(archive, images))
        throw std::runtime_error("database header too large");
    return archive.bytes();
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are handed
    // to the system before a caller reads the file. The folder must exist: a failed open raises
    // nothing and writes nothing.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> storedProjects(const std::string& path)
{
    File_Database file;
    std::vector<std::string> names;
    // A file that fails to load gives the same empty list as a database without projects, so an
    // expected empty list doesn't tell the two apart.
    if (!LoadDatabaseFile(file, path))
        return names;
    for (const auto& project : file.projects)
        names.push_back((project->project.flags & 1u ? "-" : "") + project->project.name);
    return names;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    // A file that can't be opened gives an empty vector, not an exception.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in place, so it needs a writable string, and it creates the
    // folder under a name not yet in use.
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyview-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    // The closing slash lets operator/ join by plain concatenation.
    m_path = pattern + "/";
}

TempFolder::~TempFolder()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string writeDatabase(const TempFolder& folder, const std::string& file, const std::string& name,
                          const std::vector<WantedProject>& projects)
{
    writeBytes(folder / file, databaseBytes(name, projects));
    return folder / file;
}

std::string writeProject(const TempFolder& folder, const std::string& file, const WantedProject& wanted)
{
    writeBytes(folder / file, projectBytes(wanted));
    return folder / file;
}

RecordingSite::RecordingSite() = default;
RecordingSite::~RecordingSite()
{
    // Loops over a copy, because DeleteNode() takes each child out of m_root.children.
    for (RecordedNode* child : std::vector<RecordedNode*>(m_root.children))
        DeleteNode(child);
}

std::vector<std::string> RecordingSite::tree() const
{
    std::vector<std::string> lines;
    for (const RecordedNode* database : m_root.children) {
        lines.push_back(database->text);
        for (const RecordedNode* project : database->children)
            lines.push_back(database->text + "/" + project->text + (project->image == 3 ? " (hidden)" : ""));
    }
    return lines;
}

// The first database with this text wins; null when there is none.
RecordedNode* RecordingSite::nodeOf(const std::string& databaseName) const
{
    for (RecordedNode* database : m_root.children) {
        if (database->text == databaseName)
            return database;
    }
    return nullptr;
}

// The site keeps ownership of the node it returns; DeleteNode() or the destructor frees it.
TreeNode* RecordingSite::AddDatabaseNode(CDatabase& database)
{
    auto* node = new RecordedNode;
    node->text = database.GetCaption();
    node->image = 2;
    node->parent = &m_root;
    m_root.children.push_back(node);
    return node;
}

TreeNode* RecordingSite::AddProjectNode(CProject& project, CDatabase& database)
{
    // The database's own node must be set by now, as the new node is hung below it.
    auto* parent = static_cast<RecordedNode*>(database.node);
    auto* node = new RecordedNode;
    node->text = project.GetCaption();
    node->image = 1;
    node->parent = parent;
    parent->children.push_back(node);
    return node;
}

// Takes the node out of its parent's list without freeing it; the siblings keep their order. The
// root has no parent and must not be passed.
void RecordingSite::detach(RecordedNode* node)
{
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
}

void RecordingSite::DeleteNode(TreeNode* treeNode)
{
    auto* node = static_cast<RecordedNode*>(treeNode);
    // Children go first, over a copy since each call shrinks the list; every pointer to the node
    // or its descendants dangles afterwards.
    for (RecordedNode* child : std::vector<RecordedNode*>(node->children))
        DeleteNode(child);
    detach(node);
    delete node;
}

void RecordingSite::SetNodeText(TreeNode* node, const std::string& text)
{
    static_cast<RecordedNode*>(node)->text = text;
}

void RecordingSite::SetNodeStateImage(TreeNode* node, int image)
{
    static_cast<RecordedNode*>(node)->image = image;
}

void RecordingSite::MoveNode(TreeNode* treeNode, TreeNode* newParent)
{
    auto* node = static_cast<RecordedNode*>(treeNode);
    // Detached while `parent` still names the old parent. The node then goes to the end of the new
    // list, even when both parents are the same.
    detach(node);
    node->parent = static_cast<RecordedNode*>(newParent);
    node->parent->children.push_back(node);
}

// Listed nodes come first and the rest follow in their old order: children A, B, C with order {C}
// become C, A, B. Each listed node must already be a child of `parent` and appear once, since the
// list is taken as given.
void RecordingSite::OrderChildren(TreeNode* parent, const std::vector<TreeNode*>& order)
{
    auto& children = static_cast<RecordedNode*>(parent)->children;
    std::vector<RecordedNode*> ordered;
    for (TreeNode* node : order)
        ordered.push_back(static_cast<RecordedNode*>(node));
    for (RecordedNode* child : children) {
        if (std::find(ordered.begin(), ordered.end(), child) == ordered.end())
            ordered.push_back(child);
    }
    children = ordered;
}

CDatabase* RecordingSite::NewDatabase()
{
    return new CDatabase;
}

bool RecordingSite::CloseDatabase(CDatabase& database)
{
    // Logged before the decision, so a refused close is recorded too, and while the name can still
    // be read.
    prompts.push_back("close: " + database.GetName());
    if (!closeAllowed)
        return false;
    // Frees what NewDatabase() allocated; after a true result the caller's reference is dead.
    delete &database;
    return true;
}

TAnswer RecordingSite::Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon)
{
    prompts.push_back(caption + ": " + text);
    // An unscripted box never blocks a test: it gets Ok if that is its only button, otherwise
    // Cancel.
    if (answers.empty())
        return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::Cancel;
    const TAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

TallyviewModel::TallyviewModel()
{
    SetUpCatalogueUnits();
    TestCatalogue = std::make_unique<TTestList>(ResultCatalogue);
    SetMainForm(&site);
    StartupFile.clear();
    DebugMode = SubmitMode = UpgradeMode = false;
}

TallyviewModel::~TallyviewModel()
{
    // The site is still installed while the models are freed, and as a member it outlives this
    // body. The catalogue is released last.
    FreeAllDatabases();
    FreeAllProjects();
    SetMainForm(nullptr);
    TestCatalogue.reset();
}
