// The project and database models and the open flows, against a recording main window.
#include "TallyviewFixtures.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/LoadSave.h"
#include "tv_data/OpenFlows.h"
#include "tv_data/TProjectDrag.h"

#include "yr_core/MemoryArchive.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {
using Lines = std::vector<std::string>;

class Model : public ::testing::Test {
protected:
    // The order of these members matters: site is a reference into model, so model has to be
    // declared first.
    TallyviewModel model;
    RecordingSite& site = model.site;
    TempFolder folder;

    std::string database(const std::string& file, const std::string& name, const std::vector<WantedProject>& projects)
    {
        return writeDatabase(folder, file, name, projects);
    }
    std::string project(const std::string& file, const WantedProject& wanted) { return writeProject(folder, file, wanted); }
    // A project created without a database still enters AllProjects, where the name search finds
    // it. Callers can therefore drop the returned pointer.
    CProject* standalone(const WantedProject& wanted) { return new CProject(makeProject(wanted), nullptr); }
    // The pointer is dereferenced unchecked, so the id must be one the project has a value for.
    TTestValue& value(CProject& p, int id) { return *FindTestValue(p.Values(), id); }
};

// True for directories as well as files. Any failure of stat counts as absent, not just a missing
// entry.
bool exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}
}

TEST_F(Model, ValuesFollowTheSelectedTests)
{
    WantedProject wanted;
    auto file = makeProject(wanted);
    // The file is edited before it is moved into the project, because the project works out its
    // values from the selection and the results when it is built.
    file->templateFile.settings.selectedCount = 2;
    file->templateFile.settings.selectedTests[0] = 10;  // polygon rate 1
    file->templateFile.settings.selectedTests[1] = 22;  // image quality: marks nothing
    file->results.polygonRates[0].value = -1;
    file->results.rasterScore.value = 55;
    file->results.fillRateLow.value = std::numeric_limits<float>::infinity();
    CProject p(std::move(file), nullptr);
    // Two numberings meet here: the selection lists polygon rate 1 as test 10, while its value has
    // id 18. A value of -1 is not present even though its test was selected.
    EXPECT_FALSE(value(p, 18).present);
    EXPECT_EQ(value(p, 18).value, -1);  // keeps its code for the texts
    EXPECT_FALSE(value(p, 3).present);
    EXPECT_FALSE(value(p, 1).present);  // the game results are missing
    // Not present does not mean cleared: the number read from the file is still there.
    EXPECT_EQ(value(p, 1).value, 1234);
    EXPECT_TRUE(value(p, 30).present);
    EXPECT_FALSE(value(p, 28).present);  // not finite: not present, shown as N/A
    EXPECT_EQ(ValueEntryText(value(p, 28)), "N/A");

    // The same wanted project without the edits is the counterpart: ids 1, 3 and 8 are present as
    // soon as the selection is left alone.
    CProject full(makeProject(wanted), nullptr);
    for (int id : {1, 3, 6, 8})
        EXPECT_TRUE(value(full, id).present) << id;
    EXPECT_FALSE(value(full, 2).present);  // minimum not stored
    WantedProject hidden;
    hidden.hidden = true;
    CProject h(makeProject(hidden), nullptr);
    EXPECT_EQ(h.hidden, 1);
}

// Names clash without regard to case, but the result keeps the spelling asked for. A counter in
// brackets at the end is raised until the name is free.
TEST_F(Model, UniqueProjectNames)
{
    standalone({"Run"});
    standalone({"Run(1)"});
    standalone({"Run (4)"});
    standalone({"x)"});
    // "Run" meets Run and Run(1), so it becomes Run(2). "Run (4)" keeps its space and counts on to
    // 5. "x)" has no opening bracket, so it is no counter and gets a whole new one.
    const struct {
        std::string name, unique;
    } cases[] = {{"Run", "Run(2)"}, {"run", "run(2)"}, {"Run (4)", "Run (5)"}, {"Run(1)", "Run(2)"},
                 {"Other", "Other"}, {"x)", "x)(1)"}};
    for (const auto& c : cases) {
        std::string name = c.name;
        MakeUniqueProjectName(name, nullptr);
        EXPECT_EQ(name, c.unique) << c.name;
    }
    EXPECT_EQ(FindProjectByName("RUN", nullptr)->GetName(), "Run");
    CProject* run = FindProjectByName("Run", nullptr);
    std::string same = "Run";
    // The second argument is the project that is being named. Its own present name must not count
    // as taken, or it could never keep it.
    MakeUniqueProjectName(same, run);
    EXPECT_EQ(same, "Run");
}

TEST_F(Model, ManyProjectsOfOneName)
{
    // Each new "Run" takes the first counter free, also after projects left or renamed and
    // beside names that only look like counters.
    for (int i = 0; i < 10000; ++i)
        standalone({"Run"})->MakeNameUnique();
    // The first project stays plain Run, so the index in the list equals the counter from 1 to
    // 9999.
    EXPECT_EQ(AllProjects()[1]->GetName(), "Run(1)");
    EXPECT_EQ(AllProjects()[9999]->GetName(), "Run(9999)");
    // This frees counter 5000, and the rename below frees 17. Every other counter from 1 to 9999
    // stays taken.
    delete FindProjectByName("run(5000)", nullptr);
    FindProjectByName("Run(17)", nullptr)->SetNameText("Other");
    // The odd spelling is a name of its own beside Run(7), so both exist at once.
    standalone({"Run(007)"});
    // A plain Run takes the lowest gap, 17. A name with a counter searches upwards from it: 4999
    // finds 5000, but 5001 finds nothing until 10000. Run(17) and RUN(5000) are free and come back
    // unchanged.
    const struct {
        std::string name, unique;
    } cases[] = {{"Run", "Run(17)"}, {"Run(17)", "Run(17)"}, {"RUN(5000)", "RUN(5000)"}, {"Run(4999)", "Run(5000)"},
                 {"Run(5001)", "Run(10000)"}, {"Run(007)", "Run(17)"}};
    for (const auto& c : cases) {
        std::string name = c.name;
        MakeUniqueProjectName(name, nullptr);
        EXPECT_EQ(name, c.unique) << c.name;
    }
    // A project does not clash with itself: its own counter counts as free.
    std::string own = "Run(9998)";
    // Run(9998) belongs to another project, so the search moves on to 9999. That is the name of
    // the project being named, so it counts as free.
    MakeUniqueProjectName(own, FindProjectByName("Run(9999)", nullptr));
    EXPECT_EQ(own, "Run(9999)");
    own = "Run(9998)";
    MakeUniqueProjectName(own, FindProjectByName("Run(9998)", nullptr));
    EXPECT_EQ(own, "Run(9998)");
    own = "Run(9997)";
    MakeUniqueProjectName(own, FindProjectByName("Run(9998)", nullptr));
    EXPECT_EQ(own, "Run(9998)");
}

TEST_F(Model, UniqueDatabaseNames)
{
    // A new database names itself Database1, Database2 and so on, so both must exist before the
    // renames below.
    auto* first = new CDatabase;
    auto* second = new CDatabase;
    EXPECT_EQ(first->GetName(), "Database1");
    EXPECT_EQ(second->GetName(), "Database2");
    first->SetName("results", nullptr);
    second->SetName("Run7", nullptr);
    // Databases count without brackets: Results meets results and becomes Results1, while Run7
    // raises its own trailing number to 8. Database2 is free again, since its owner is now called
    // Run7.
    const struct {
        std::string name, unique;
    } cases[] = {{"Results", "Results1"}, {"Run7", "Run8"}, {"Run8", "Run8"}, {"Database2", "Database2"}};
    for (const auto& c : cases) {
        std::string name = c.name;
        CDatabase::MakeNameUnique(name, nullptr);
        EXPECT_EQ(name, c.unique) << c.name;
    }
    // A name of digits alone is not counted up to 2000; it comes out as 2.
    first->SetName("1999", nullptr);
    std::string digits = "1999";
    CDatabase::MakeNameUnique(digits, nullptr);
    EXPECT_EQ(digits, "2");
}

TEST_F(Model, OpeningADatabaseShowsItsProjectsInIdOrder)
{
    // Ids 1, 2, 3, 0 in file order: the list and the tree follow the ids.
    OpenFile(database("one.qzb", "One", {{"A", 200, 1}, {"B", 200, 2}, {"C", 200, 3}, {"D", 200, 0, true}}));
    EXPECT_EQ(site.tree(), (Lines{"One", "One/D (hidden)", "One/A", "One/B", "One/C"}));
    ASSERT_EQ(AllDatabases().size(), 1u);
    CDatabase& db = *AllDatabases()[0];
    EXPECT_EQ(db.build, 200);
    EXPECT_EQ(db.GetProject(0)->GetName(), "D");
    EXPECT_EQ(db.GetProject(3)->id, 3);
    EXPECT_TRUE(site.prompts.empty());
}

TEST_F(Model, DuplicateOrOutOfRangeIdsAreRenumbered)
{
    // With three projects the ids should be 0 to 2, so 5 is out of range and also used twice. The
    // valid 0 of C is dropped as well: had it been kept, C would come first.
    OpenFile(database("one.qzb", "One", {{"A", 200, 5}, {"B", 200, 5}, {"C", 200, 0}}));
    EXPECT_EQ(site.tree(), (Lines{"One", "One/A", "One/B", "One/C"}));
}

TEST_F(Model, FilesThatCannotBeOpenedSaySo)
{
    const std::string bad = folder / "bad.qzb";
    // The extension is right, so the content is what makes the load fail.
    writeText(bad, "not a database");
    OpenFile(bad);
    OpenFile(folder / "missing.qzb");
    // This file does not exist either, but its type is checked first, so the message is not "not
    // found". Without the "&" a .txt file is no list.
    OpenFile(folder / "notes.txt");
    EXPECT_EQ(site.prompts, (Lines{"Tallyview: File " + bad + " counldn't be opened.",
                                   "Tallyview: File " + folder / "missing.qzb" + " not found",
                                   "Tallyview: Unsupported file type"}));
    EXPECT_TRUE(AllDatabases().empty());
}

TEST_F(Model, ListFilesOpenInOrderAndNeverLoop)
{
    const std::string db = database("one.qzb", "One", {{"A"}});
    project("p1.qzp", {"P1"});
    project("p2.QZP", {"P2"});
    // The list mixes an empty line, a CRLF ending and an extension in capitals, and each has to be
    // accepted.
    writeText(folder / "list.txt", db + "\n\n" + folder / "p1.qzp\r\n" + folder / "p2.QZP\n");
    site.active.database = nullptr;
    OpenFile("&" + folder / "list.txt");
    // Without a database window the projects join no database here; the order is the list's.
    ASSERT_EQ(AllProjects().size(), 3u);
    EXPECT_EQ(AllProjects()[1]->GetName(), "P1");
    EXPECT_EQ(AllProjects()[2]->GetName(), "P2");

    writeText(folder / "self.txt", "&" + folder / "self.txt\n");
    OpenFile("&" + folder / "self.txt");
    EXPECT_EQ(site.prompts.back(), "Tallyview: List file " + folder / "self.txt" + " is already being opened; it is skipped.");

    // Ten lists, each naming the next. The limit of 8 is reached before the chain arrives at
    // n10.txt, which is never written.
    for (int i = 0; i < 10; ++i)
        writeText(folder / ("n" + std::to_string(i) + ".txt"), "&" + folder / ("n" + std::to_string(i + 1) + ".txt"));
    OpenFile("&" + folder / "n0.txt");
    EXPECT_NE(site.prompts.back().find("nest deeper than 8"), std::string::npos);

    // The explicit length of 3 keeps the zero byte; without it the string would end after "a". A
    // list with such a byte is refused.
    writeText(folder / "bad.txt", std::string("a\0b", 3));
    OpenFile("&" + folder / "bad.txt");
    EXPECT_EQ(site.prompts.back(), "Tallyview: List file " + folder / "bad.txt" + " couldn't be read.");
}

TEST_F(Model, ProjectsJoinTheActiveDatabase)
{
    OpenFile(database("one.qzb", "One", {{"A"}}));
    CDatabase* db = AllDatabases()[0];
    // This stands in for the active window: the open flow asks the site which database a project
    // should join.
    site.active.database = db;
    OpenFile(project("b.qzp", {"B"}));
    EXPECT_EQ(site.tree(), (Lines{"One", "One/A", "One/B"}));
    // The project that joined last becomes the base project, and joining alone marks the database
    // as changed.
    EXPECT_EQ(db->BaseProject()->GetName(), "B");
    EXPECT_EQ(db->modified, 1);

    // Another build is refused by a database holding projects.
    OpenFile(project("c.qzp", {"C", 300}));
    EXPECT_EQ(site.prompts.back().substr(0, 50), "Warning: The database contains projects with diffe");
    // The count is still A and B, so the refused project left nothing behind in the database.
    EXPECT_EQ(db->ProjectCount(), 2);

    // A failed batch project joins hidden.
    WantedProject failed{"F"};
    failed.failed = true;
    OpenFile(project("f.qzp", failed));
    EXPECT_EQ(site.tree().back(), "One/F (hidden)");
}

TEST_F(Model, ProjectNameClash)
{
    OpenFile(database("one.qzb", "One", {{"A"}, {"B"}}));
    CDatabase* db = AllDatabases()[0];
    site.active.database = db;
    // The result 999 differs from the default, so a later check can tell whether the file's
    // contents replaced the old ones.
    const std::string path = project("a.qzp", {"A", 200, 0, false, false, 999.0f});

    site.answers = {TAnswer::Cancel};
    OpenFile(path);
    EXPECT_EQ(db->ProjectCount(), 2);
    EXPECT_EQ(site.prompts.back(), "Warning: Project Name :\"A\" already Exists. Overwrite ?");

    site.answers = {TAnswer::No};
    // No keeps both: the new project is renamed and appended at the end.
    OpenFile(path);
    EXPECT_EQ(site.tree().back(), "One/A(1)");

    // Yes: the existing project takes the file, its folder and its pictures.
    site.answers = {TAnswer::Yes};
    OpenFile(path);
    // The existing project is filled anew, not replaced by a second one. The count of 3 is A, B
    // and the A(1) from the No above.
    CProject* a = FindProjectByName("A", nullptr);
    EXPECT_EQ(value(*a, 1).value, 999);
    EXPECT_EQ(a->path, path);
    EXPECT_EQ(a->folder, folder.path());
    EXPECT_EQ(db->ProjectCount(), 3);

    // Yes with another build would mix builds in the database: refused.
    site.answers = {TAnswer::Yes};
    // The Yes to overwriting does not override the build check, so A keeps build 200.
    OpenFile(project("a300.qzp", {"A", 300}));
    EXPECT_EQ(a->build, 200);
    EXPECT_EQ(site.prompts.back().substr(0, 21), "Warning: The database");
}

TEST_F(Model, DatabaseNameClash)
{
    // The two names differ only in case, which is still a clash. The renamed one keeps its
    // lower-case spelling with a 1 added.
    const std::string one = database("one.qzb", "Results", {{"A"}});
    const std::string two = database("two.qzb", "results", {{"B"}});
    OpenFile(one);

    site.answers = {TAnswer::No};
    OpenFile(two);
    EXPECT_EQ(site.tree(), (Lines{"Results", "Results/A", "results1", "results1/B"}));

    // Yes closes the other database as its window would; a cancelled save question stops it.
    site.answers = {TAnswer::Yes};
    // The old database refuses to close, so the new file is not opened and the count stays at 2.
    site.closeAllowed = false;
    OpenFile(two);
    EXPECT_EQ(AllDatabases().size(), 2u);
    site.answers = {TAnswer::Yes};
    site.closeAllowed = true;
    // This reopens the file that is already open, so Results clashes with itself. The old one is
    // closed first, and the reopened one goes to the end of the tree.
    OpenFile(one);
    EXPECT_EQ(site.prompts.back(), "close: Results");
    EXPECT_EQ(site.tree(), (Lines{"results1", "results1/B", "Results", "Results/A"}));
}

TEST_F(Model, StatisticsAndSorting)
{
    OpenFile(database("one.qzb", "One",
                      {{"Low", 200, 0, false, false, 100}, {"High", 200, 1, false, false, 300},
                       {"Mid", 200, 2, false, false, 200}}));
    CDatabase& db = *AllDatabases()[0];
    EXPECT_EQ(FindTestStatistic(db.Statistics(), 1)->highest, 300);
    // The category takes its greatest item: the CPU score of 2,500 gives 4,000.
    EXPECT_EQ(FindTestStatistic(db.Statistics(), 1)->axisMaximum, 4000);
    EXPECT_EQ(FindTestStatistic(db.Statistics(), 28)->axisMaximum, NiceAxisMaximum(123.456789e6));
    // The marks compare the projects of one database: 100 is the lowest and 300 the highest. Where
    // all values are equal neither mark is set.
    EXPECT_TRUE(value(*db.GetProject(0), 1).lowest);
    EXPECT_TRUE(value(*db.GetProject(1), 1).highest);
    EXPECT_FALSE(value(*db.GetProject(0), 8).lowest);  // all equal: no marks

    db.SortByResult(1);
    EXPECT_EQ(site.tree(), (Lines{"One", "One/High", "One/Mid", "One/Low"}));
    // Sorting renumbers the ids to match the new positions, so a saved file would keep the order.
    EXPECT_EQ(db.GetProject(2)->id, 2);

    db.GetProject(0)->File().templateFile.settings.width = 1600;
    db.GetProject(0)->File().templateFile.settings.height = 1200;
    // High is first at this point and gets 1600*1200. As text "8" is greater than "1", so with the
    // greater first it drops to the last place.
    db.SortByResolution();  // as text: "800*600" before "1600*1200"
    EXPECT_EQ(db.GetProject(2)->GetName(), "High");

    db.GetProject(1)->SetHidden(true);
    db.NumberShownProjects();
    // Shown positions skip hidden projects: index 0 is position 0, index 1 is hidden, so index 2
    // becomes position 1. CountProjects still counts all three.
    EXPECT_EQ(db.GetProject(2)->shownPosition, 1);
    EXPECT_EQ(db.CountProjects(), 3);
    EXPECT_EQ(db.hiddenCount, 1);

    CProject* removed = db.GetProject(0);
    // Deleting a project takes it out of its database, and the ids behind it close up to 0 and 1.
    delete removed;
    EXPECT_EQ(db.GetProject(0)->id, 0);
    EXPECT_EQ(db.GetProject(1)->id, 1);
}

TEST_F(Model, SaveAsElsewhereKeepsIdsHiddenBitsAndCopiesOnlyQualityPictures)
{
    TempFolder source;
    // The folder is Quality on disk but quality in the project's picture name, with a backslash.
    // The lookup has to bridge both differences.
    mkdir((source / "Quality").c_str(), 0755);
    for (const char* name : {"IQ01I_A.bmp", "IQ01I_A.bmp.thumb"})
        writeText(source / "Quality/" + name, "picture");
    writeText(source / "secret.txt", "secret");
    WantedProject a{"A", 200, 0};
    // Just the first name stays within the quality folder. The other two lead out of it through
    // "..", one of them after starting inside, and must not be copied.
    a.pictures = {"quality\\IQ01I_A.bmp", "..\\secret.txt", "Quality\\..\\..\\secret.txt"};
    writeBytes(source / "one.qzb", databaseBytes("One", {a, {"B", 200, 1}, {"C", 200, 2}}));
    OpenFile(source / "one.qzb");
    CDatabase& db = *AllDatabases()[0];
    db.GetProject(1)->SetHidden(true);
    db.SortByResult(1);  // all equal: order stays, ids renumbered
    // The list order stays A, B, C while the ids become 2, 1, 0. This shows whether the save
    // writes the ids or the positions.
    std::swap(db.GetProject(0)->id, db.GetProject(2)->id);

    const std::string target = folder / "copy.qzb";
    ASSERT_TRUE(db.Save(target));
    EXPECT_EQ(site.recentFiles.back(), target);
    EXPECT_EQ(db.modified, 0);
    EXPECT_TRUE(exists(folder / "quality/IQ01I_A.bmp"));
    // The thumbnail is not listed by the project; it is copied along with its picture.
    EXPECT_TRUE(exists(folder / "quality/IQ01I_A.bmp.thumb"));
    EXPECT_FALSE(exists(folder / "secret.txt"));
    EXPECT_FALSE(exists(folder / "quality/secret.txt"));
    EXPECT_EQ(db.GetProject(0)->folder, folder.path());

    File_Database saved;
    MemoryArchive archive(readBytes(target));
    ASSERT_TRUE(saved.load(archive));
    // The checksum and the total length are written as zero, and the file still loads.
    EXPECT_EQ(saved.header.bodyCrc, 0u);
    EXPECT_EQ(saved.header.totalLength, 0u);
    ASSERT_EQ(saved.projects.size(), 3u);
    EXPECT_EQ(saved.projects[0]->project.databaseId, 2u);
    // The lowest bit of the flags stores the hidden state.
    EXPECT_EQ(saved.projects[1]->project.flags & 1u, 1u);
    EXPECT_EQ(saved.projects[2]->project.databaseId, 0u);

    // The open database is also called One. It has to go first, or opening the copy would raise
    // the name question.
    FreeAllDatabases();
    OpenFile(target);
    EXPECT_EQ(site.tree(), (Lines{"One", "One/C", "One/B (hidden)", "One/A"}));
}

TEST_F(Model, ProjectsThatNeedAFileName)
{
    CProject* p = standalone({"P"});
    // A project without a path needs a name. So does one called last.qzp or laste.qzp, in any case
    // and in any folder, and one in the temporary folder.
    EXPECT_TRUE(p->NeedsFileName());
    p->path = "last.qzp";
    EXPECT_TRUE(p->NeedsFileName());
    p->path = folder / "LastE.qzp";
    EXPECT_TRUE(p->NeedsFileName());
    p->path = File->getTempFolder() + "handed.qzp";
    EXPECT_TRUE(p->NeedsFileName());
    // The temporary path is not offered for saving. The suggestion is the program folder with the
    // project's name, without an extension.
    EXPECT_EQ(p->DefaultSavePath(), ProgramFolder() + "P");
    p->path = folder / "kept.qzp";
    EXPECT_FALSE(p->NeedsFileName());
    EXPECT_EQ(p->DefaultSavePath(), folder / "kept.qzp");
}

TEST_F(Model, SavingAndAppendingProjects)
{
    CProject* p = standalone({"P"});
    p->path = project("p.qzp", {"P"});
    p->folder = folder.path();
    TempFolder elsewhere;
    ASSERT_TRUE(SaveProjectFile(*p, elsewhere / "p.qzp", false));
    EXPECT_EQ(p->path, elsewhere / "p.qzp");
    EXPECT_EQ(site.recentFiles, Lines{elsewhere / "p.qzp"});
    const size_t length = readBytes(p->path).size();
    // The last argument selects appending. The file then holds the project twice, hence double the
    // length, and the recent files get no second entry.
    ASSERT_TRUE(SaveProjectFile(*p, p->path, true));
    EXPECT_EQ(readBytes(p->path).size(), 2 * length);
    EXPECT_EQ(site.recentFiles.size(), 1u);
    // Only the template part of the project is written, so the file loads as a File_Template by
    // itself.
    ASSERT_TRUE(SaveTemplateFile(p->File(), elsewhere / "t.qzt"));
    File_Template saved;
    MemoryArchive archive(readBytes(elsewhere / "t.qzt"));
    EXPECT_TRUE(saved.load(archive));
}

TEST_F(Model, CopyPasteAndDragMoveProjects)
{
    OpenFile(database("one.qzb", "One", {{"A"}, {"B"}}));
    OpenFile(database("two.qzb", "Two", {}));
    CDatabase* one = AllDatabases()[0];
    CDatabase* two = AllDatabases()[1];
    TProjectDrag copy(one->GetProject(0));
    copy.AddProject(one->GetProject(1));
    copy.copy = 1;
    // The drop below names no database, so this target decides where the copies go.
    copy.targetDatabase = two;
    copy.Finished({TDropKind::ResultTree, nullptr}, true);
    EXPECT_EQ(site.tree(), (Lines{"One", "One/A", "One/B", "Two", "Two/A(1)", "Two/B(1)"}));

    TProjectDrag move(one->GetProject(1));
    // Without the copy flag the project itself moves. It keeps its name B, while the copies had to
    // be renamed because their originals still existed.
    move.Finished({TDropKind::ResultTree, two}, true);
    EXPECT_EQ(site.tree(), (Lines{"One", "One/A", "Two", "Two/A(1)", "Two/B(1)", "Two/B"}));
    move.Finished({TDropKind::ResultTree, two}, true);  // onto its own database: nothing
    EXPECT_EQ(two->ProjectCount(), 3);

    TProjectDrag out(two->GetProject(2));
    // The carrier holds plain pointers, so a destroyed project must remove itself from it.
    // Finishing with an empty carrier then has to do nothing.
    delete two->GetProject(2);  // a destroyed project leaves the carrier
    EXPECT_TRUE(out.projects.empty());
    out.Finished({TDropKind::MainWindow, nullptr}, true);
}

TEST_F(Model, SubmitModeHandsTheProjectToTheDialogAndEnds)
{
    // In this mode the project goes to the submit dialog and not into a database. The mode is
    // cleared and the program is told to end once.
    SubmitMode = true;
    OpenFile(project("p.qzp", {"P"}));
    EXPECT_FALSE(SubmitMode);
    EXPECT_EQ(site.submissions, 1);
    EXPECT_EQ(site.terminated, 1);
    EXPECT_TRUE(AllDatabases().empty());
}

TEST_F(Model, DescriptionGoldenText)
{
    WantedProject wanted{"Golden"};
    auto file = makeProject(wanted);
    file->systemInfo.processorFeatures = 0x9;
    file->systemInfo.processorClock.value = 500;
    // The sizes are in bytes: 128 times 1,048,576 is 134,217,728, and 512 times 1,024 is 524,288.
    file->systemInfo.totalMemory.value = 128u * 1048576u;
    file->systemInfo.l2Cache.value = 512u * 1024u;
    // Each number packs two 16-bit halves: 4 and 6 here, 2 and 346 (0x15A) in the next one.
    file->systemInfo.directDrawVersionHigh = 0x00040006;
    file->systemInfo.directDrawVersionLow = 0x0002015A;
    Struct_3DAcc& a = file->systemInfo.externalAcceleratorInfo;
    a.capabilities = 0x401;
    a.missingCapabilities = 0x20000 | 0x4000;
    a.modeCount = 1;
    a.modeWidths[0] = 640;
    a.modeHeights[0] = 480;
    a.modeBits[0] = 16;
    // The count says how many entries of the arrays below are used. Each column is one format:
    // 5+6+5+0 makes 16 bits and 8+8+8+8 makes 32.
    a.textureFormatCount = 2;
    a.textureFormatBits = {16, 32};
    a.textureFormatRedBits = {5, 8};
    a.textureFormatGreenBits = {6, 8};
    a.textureFormatBlueBits = {5, 8};
    a.textureFormatAlphaBits = {0, 8};
    CProject p(std::move(file), nullptr);
    // A fixed path keeps the text the same on every run; a temporary folder would change it.
    p.path = "/data/golden.qzp";
    TStrings lines;
    p.Describe(lines);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";

    const std::string golden = std::string(QZ_TEST_SOURCE_DIR) + "/golden/describe.txt";
    // With this variable set, the expected text is rewritten from the present output first, so the
    // comparison below then checks the text against itself.
    if (std::getenv("QZ_WRITE_TALLYVIEW_GOLDEN"))
        writeText(golden, text);
    const std::vector<uint8_t> expected = readBytes(golden);
    EXPECT_EQ(text, std::string(expected.begin(), expected.end()));
}
