// The main window offscreen, with scripted boxes and dialogs and settings of its own.
#include "MainFormFixture.h"

#include "CommonServices.h"
#include "TFMDIChildForm.h"
#include "TFMainForm.h"
#include "TRProjectReport.h"
#include "TRecentFileList.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"

#include "vcl/Application.h"
#include "vcl/Clipboard.h"
#include "vcl/Placement.h"
#include "vcl/Prompts.h"
#include "vcl/StringGrid.h"

#include "yr_core/R_Exception.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QPointer>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

// The leading "&" tells OpenFile to read the named file as a list and open each line in turn. The
// projects end up under One because the database named on the first line is open by the time they
// are reached.
TEST_F(MainForm, ListFileOpensADatabaseAndTwoProjectsInOrder)
{
    const std::string db = database("one.qzb", "One", {{"A"}});
    project("p1.qzp", {"P1"});
    project("p2.qzp", {"P2"});
    // "/" binds tighter than "+", so the line ends are joined on as part of each path piece. The
    // empty line after p1.qzp has to be skipped without a message.
    writeText(folder / "list.txt", db + "\n" + folder / "p1.qzp\n\n" + folder / "p2.qzp\n");
    form->OpenFile(QString::fromStdString("&" + folder / "list.txt"));
    EXPECT_EQ(tree(), (Lines{"One", "One/A", "One/P1", "One/P2"}));

    // A list that names itself would recurse without end. It is reported once instead, and the
    // .doc file adds the second message, so the successful list above must have added none.
    writeText(folder / "self.txt", "&" + folder / "self.txt");
    form->OpenFile(QString::fromStdString("&" + folder / "self.txt"));
    form->OpenFile(QString::fromStdString(folder / "notes.doc"));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_NE(prompts.messages[0].find("is already being opened"), std::string::npos);
    EXPECT_EQ(prompts.messages[1], "Tallyview: Unsupported file type");
}

// The file keeps its projects out of id order: the tree shows them by id, and a sort
// reorders the nodes again.
TEST_F(MainForm, ProjectNodesFollowTheIdsOnOpenAndSort)
{
    // The fields are name, build, id, two flags and the result. The file order is C, A, B with ids
    // 2, 0, 1, and the results rise with the ids.
    form->OpenFile(QString::fromStdString(
        database("ids.qzb", "Ids", {{"C", 200, 2, false, false, 3.0f}, {"A", 200, 0, false, false, 1.0f},
                                    {"B", 200, 1, false, false, 2.0f}})));
    EXPECT_EQ(tree(), (Lines{"Ids", "Ids/A", "Ids/B", "Ids/C"}));
    // Sorting by result puts the greatest first: 3.0, 2.0, 1.0 gives C, B, A, the reverse of the
    // id order, so a tree that was not rebuilt would be noticed.
    AllDatabases()[0]->SortByResult(1);
    EXPECT_EQ(tree(), (Lines{"Ids", "Ids/C", "Ids/B", "Ids/A"}));
}

// OpenCommandLine sets the flags before it returns but leaves the files for later. The tree is
// therefore still empty right after the call and fills only once events have run.
TEST_F(MainForm, AHandOverSetsTheFlagsAndOpensWithinATick)
{
    const std::string two = database("two.qzb", "Two", {{"B"}});
    form->OpenCommandLine(JoinArguments({two, "-hwupgrade"}));
    EXPECT_TRUE(SubmitMode);
    EXPECT_TRUE(UpgradeMode);
    EXPECT_TRUE(tree().empty());
    // The deferred opening needs a running event loop. If the delay before it grows beyond 700 ms,
    // the tree check below fails.
    processEventsFor(700);
    EXPECT_EQ(tree(), (Lines{"Two", "Two/B"}));
}

TEST_F(MainForm, SaveSaveAsAndSaveAllWithScriptedDialogs)
{
    form->NewDatabase();
    // The new database's window is the active one, so the project joins Database1 instead of
    // standing alone.
    form->OpenFile(QString::fromStdString(project("p.qzp", {"P"})));
    ASSERT_EQ(tree(), (Lines{"Database1", "Database1/P"}));
    CDatabase* db = AllDatabases()[0];

    // Save All asks for the untitled database's name and appends the extension.
    prompts.files = {chosen(folder / "saved")};
    form->SaveAll();
    EXPECT_EQ(db->path, folder / "saved.qzb");
    EXPECT_FALSE(readBytes(folder / "saved.qzb").empty());
    EXPECT_EQ(prompts.requests.back().title, "Saving Database:Database1");
    form->SaveAll();  // titled now: no dialog
    // The request count is still the one from the first Save All, which proves that the second one
    // saved under the known path.
    EXPECT_EQ(prompts.requests.size(), 1u);

    // SaveSelected works on the selection, so the database node is picked first. With true as its
    // first argument it asks for a name even though the database already has a path.
    select({form->RootNode()->child(0)});
    prompts.files = {chosen(folder / "copy.qzb")};
    EXPECT_TRUE(form->SaveSelected(true, nullptr));
    EXPECT_EQ(db->path, folder / "copy.qzb");

    // A project inside a database always asks; the template filter writes a template.
    ASSERT_TRUE(db->Projects()[0]->Show());  // its window becomes the active one
    // The 2 picks the template filter. The typed name has no extension, so the filter decides that
    // the file becomes settings.qzt.
    prompts.files = {chosen(folder / "settings", 2)};
    EXPECT_TRUE(form->SaveSelected(false, nullptr));
    EXPECT_FALSE(readBytes(folder / "settings.qzt").empty());
    EXPECT_EQ(prompts.requests.back().fileName.toStdString(), "P");  // the folder went to the dialog

    // An extension that is typed wins over the filter, and an unknown one makes the save return
    // false with a message.
    prompts.files = {chosen(folder / "wrong.doc")};
    EXPECT_FALSE(form->SaveSelected(false, nullptr));
    EXPECT_EQ(prompts.messages.back(), "Tallyview: Unknown file-format : .doc");
}

TEST_F(MainForm, RecentFilesSurviveARestart)
{
    auto* p = new CProject(makeProject({"P"}), nullptr);
    // Six names go in but the list holds four, with the newest at the front. The last name differs
    // from b.qzp only in case and has to appear as it was given.
    for (const char* name : {"a.qzp", "b.qzp", "c.qzp", "d.qzp", "e.qzp", "B.QZP"}) {
        p->path.clear();
        form->AddRecentFile(folder / name);
    }
    const QStringList before = form->RecentFiles().Files();
    EXPECT_EQ(before.size(), 4);
    EXPECT_EQ(before.front().toStdString(), folder / "B.QZP");
    // make_unique runs before the assignment, so without this reset the second window would be
    // built while the first still exists, and that would be no restart.
    form.reset();
    form = std::make_unique<TFMainForm>();
    EXPECT_EQ(form->RecentFiles().Files(), before);
    QStringList shown;
    for (QAction* action : form->FileMenu()->actions()) {
        // Recent file entries carry numbers from 1024 up as their action data. An action without
        // data reads as 0 and is passed over.
        if (action->data().toInt() >= 1024)
            shown << action->text();
    }
    EXPECT_EQ(shown, before);
}

TEST_F(MainForm, PlacementKeepsTheTreeWidth)
{
    TRegIniFile store("Tallyview");
    store.WriteString("Windows", "Probe", "10,20,300,200,0,180");
    QWidget probe;
    // The first four numbers are left, top, width and height. What follows the fifth field is
    // handed back to the caller as text, here the tree width.
    EXPECT_EQ(RestoreWindowPlacement(store, probe, "Probe"), "180");
    EXPECT_EQ(probe.geometry(), QRect(10, 20, 300, 200));
    // With four fields the entry is incomplete. It is rejected as a whole, so the widget keeps its
    // geometry and the result is empty.
    store.WriteString("Windows", "Short", "10,20,300,200");
    QWidget untouched;
    untouched.setGeometry(1, 2, 30, 40);
    EXPECT_EQ(RestoreWindowPlacement(store, untouched, "Short"), "");
    EXPECT_EQ(untouched.geometry(), QRect(1, 2, 30, 40));

    store.WriteString("Windows", "MainWindow", "10,20,700,500,0,180");
    store.Sync();
    form = std::make_unique<TFMainForm>();
    form->show();
    EXPECT_EQ(form->findChild<QSplitter*>()->sizes().front(), 180);
    form.reset();
    // Destroying the window writes its placement. Only the tail is compared, so the geometry in
    // front of it may differ from what was stored before.
    const QString stored = TRegIniFile("Tallyview").ReadString("Windows", "MainWindow", "");
    EXPECT_TRUE(stored.endsWith(",0,180")) << stored.toStdString();
}

TEST_F(MainForm, DeleteAnsweringAllOrCancel)
{
    form->OpenFile(QString::fromStdString(database("one.qzb", "One", {{"A"}, {"B"}, {"C"}})));
    QTreeWidgetItem* one = form->RootNode()->child(0);
    select({one->child(0), one->child(1), one->child(2)});
    // All answers for the rest of the selection too: three projects go, yet only the question
    // about A was asked.
    prompts.answers = {DialogResult::All};
    form->Delete();
    EXPECT_EQ(tree(), (Lines{"One"}));
    EXPECT_EQ(prompts.messages, (Lines{"Confirm: Delete Project : \"A\" ?"}));

    form->OpenFile(QString::fromStdString(database("two.qzb", "Two", {{"D"}, {"E"}, {"F"}})));
    QTreeWidgetItem* two = form->RootNode()->child(1);
    select({two->child(0), two->child(1), two->child(2)});
    // Cancel stops the loop but undoes nothing. D was deleted after its Yes and stays gone, while
    // E and F remain, F without being asked about.
    prompts.answers = {DialogResult::Yes, DialogResult::Cancel};
    form->Delete();
    EXPECT_EQ(tree(), (Lines{"One", "Two", "Two/E", "Two/F"}));

    // A selected database gets one question of its own, worded as a warning. One is already empty
    // here but still has its node.
    select({form->RootNode()->child(0)});
    prompts.answers = {DialogResult::Yes};
    form->Delete();
    EXPECT_EQ(prompts.messages.back(), "Warning: Delete Database : \"One\" ?");
    EXPECT_EQ(tree(), (Lines{"Two", "Two/E", "Two/F"}));
}

TEST_F(MainForm, ExportWritesDescriptionsAndTheNotice)
{
    form->OpenFile(QString::fromStdString(database("one.qzb", "One", {{"A"}})));
    select({form->RootNode()->child(0)});
    prompts.files = {chosen(folder / "export")};
    form->Export();
    // The extension added to a bare name is in capitals, which matters where file names are
    // case-sensitive.
    const std::vector<uint8_t> bytes = readBytes(folder / "export.TXT");
    const std::string text(bytes.begin(), bytes.end());
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the heading.
    EXPECT_EQ(text.rfind("Quarzel Database\nFile Name: ", 0), 0u);
    EXPECT_NE(text.find("\tProject Name:A\n"), std::string::npos);
    EXPECT_NE(text.find("Quarzel is a trademark of Korvanta Corporation.\n"), std::string::npos);

    prompts.files = {chosen(folder / "export.csv")};
    form->Export();
    EXPECT_EQ(prompts.messages.back(), "Tallyview: Unknown File-extension : .csv");
}

TEST_F(MainForm, CopyAndPasteProjectsIntoAnotherDatabase)
{
    form->OpenFile(QString::fromStdString(database("one.qzb", "One", {{"A"}})));
    form->OpenFile(QString::fromStdString(database("two.qzb", "Two", {{"B"}})));
    select({form->RootNode()->child(0)->child(0)});
    form->Copy();
    select({form->RootNode()->child(1)});
    form->Paste();
    // Names are unique across all databases, not within one. A still exists in One, so the first
    // paste gives A(1) and the second A(2).
    form->Paste();
    EXPECT_EQ(tree(), (Lines{"One", "One/A", "Two", "Two/B", "Two/A(1)", "Two/A(2)"}));

    select({form->RootNode()->child(0)->child(0)});
    // A cut project is moved, not copied. It is the same project under its own name, so it needs
    // no counter and leaves One. The carrier is given up after the paste.
    form->Cut();
    select({form->RootNode()->child(1)});
    form->Paste();
    EXPECT_EQ(tree(), (Lines{"One", "Two", "Two/B", "Two/A(1)", "Two/A(2)", "Two/A"}));
    EXPECT_FALSE(form->ClipboardDrag);
}

TEST_F(MainForm, ClosingAsksToSaveChangedDatabases)
{
    form->OpenFile(QString::fromStdString(database("one.qzb", "One", {{"A"}})));
    // The project joins One, which marks that database as changed. This is what makes closing ask
    // about it.
    form->OpenFile(QString::fromStdString(project("b.qzp", {"B"})));
    form->show();
    prompts.answers = {DialogResult::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompts.messages.back(), "Tallyview: Do you want to save the changes to Database : \"One\" ?");
    // No closes the window without saving, where Cancel kept it open.
    prompts.answers = {DialogResult::No};
    EXPECT_TRUE(form->close());
}

TEST_F(MainForm, CopyOfAComparisonGrid)
{
    form->OpenFile(QString::fromStdString(database("one.qzb", "One", {{"A"}, {"B", 200, 1, false, false, 99.5f}})));
    CDatabase& db = *AllDatabases()[0];
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    // SetObject takes the column first, then the row. Projects sit in the top row and tests in the
    // left column, and the copy is built from these objects, since no cell text is set here.
    grid.SetObject(1, 0, db.GetProject(0));
    grid.SetObject(2, 0, db.GetProject(1));
    const TTestEntry& resolution = (*TestCatalogue)[1];
    // CataloguePositionOf counts from 1, so 1 is taken off to index the catalogue.
    const TTestEntry& overall = (*TestCatalogue)[CataloguePositionOf(*TestCatalogue, 1) - 1];
    // The grid stores non-const pointers, hence the cast. The catalogue entries have to outlive
    // the grid's use of them.
    grid.SetObject(0, 1, const_cast<TTestEntry*>(&resolution));
    grid.SetObject(0, 2, const_cast<TTestEntry*>(&overall));
    CopyGridToClipboard(grid);
    const QStringList lines = ClipboardText().split("\r\n");
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0].toStdString(), "Test\tA\tB");
    EXPECT_EQ(lines[1].toStdString(), "Resolution\t800*600\t800*600");
    EXPECT_EQ(lines[2].toStdString(), "Quarzel Result \t1234.00\t99.50\tQuarzels");
    EXPECT_EQ(lines[3].toStdString(), "Processor Type\t\t");
    EXPECT_EQ(lines[4].toStdString(), "Processor Speed\tUndetected\tUndetected");
    EXPECT_EQ(lines[8].toStdString(), "");
    // "Quarzel is a trademark of " has 26 characters, and the 8 of "Korvanta" would make 34, over
    // the limit of 30. The break falls before that word and the trailing space stays.
    EXPECT_TRUE(lines.contains("Quarzel is a trademark of "));  // the notice, wrapped at 30

    // A grid whose Tag is 1 is not copied, and the earlier clipboard text must survive.
    grid.Tag = 1;
    SetClipboardText("kept");
    CopyGridToClipboard(grid);
    EXPECT_EQ(ClipboardText(), "kept");
}

TEST_F(MainForm, AnExceptionDuringTheExceptionDialogJoinsIt)
{
    struct Nesting : ScriptedPrompts {
        int shown = 0;
        bool exception(QWidget* owner, const QString& text, bool canContinue) override
        {
            // The base class records the text first, so "first" comes before "second" in the
            // messages. The counter lets only the outermost dialog raise another one; otherwise
            // each would raise the next.
            ScriptedPrompts::exception(owner, text, canContinue);
            if (++shown == 1) {
                EXPECT_FALSE(ShowExceptionDialog(owner, "second", true));  // raised while the dialog is up
            }
            return false;
        }
    } nesting;
    SetPromptService(&nesting);
    EXPECT_FALSE(ShowExceptionDialog(form.get(), "first", true));
    ASSERT_EQ(nesting.messages.size(), 2u);
    EXPECT_NE(nesting.messages[0].find("first"), std::string::npos);
    EXPECT_NE(nesting.messages[1].find("second"), std::string::npos);
    // nesting is a local object, so the fixture's service is put back before it goes out of scope.
    SetPromptService(&prompts);
}

TEST_F(MainForm, ChildWindowsRefreshWhenAskedAndCloseThroughTheirQuestion)
{
    struct Child : TFMDIChildForm {
        using TFMDIChildForm::TFMDIChildForm;
        int refreshed = 0;
        int asked = 0;
        bool allow = true;
        void RefreshView() override { ++refreshed; }
        bool FormCloseQuery() override
        {
            ++asked;
            return allow;
        }
    };
    form->show();
    auto* first = new Child(*form->MdiArea());
    auto* second = new Child(*form->MdiArea());
    // QPointer turns null when its object is destroyed. A plain pointer could not show that the
    // window is really gone.
    QPointer<Child> firstAlive(first);
    first->PostRefreshView();
    EXPECT_EQ(first->refreshed, 0);  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(first->refreshed, 1);

    // Close All stops at the first window that keeps itself open.
    second->allow = false;
    form->CloseAll();
    EXPECT_EQ(form->MdiArea()->subWindowList().size(), 1);
    second->allow = true;
    form->CloseAll();
    // Closed windows are deleted through deferred delete events. These are sent by hand here,
    // since no event loop returns control during the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(firstAlive);

    // A report's text export writes the lines it is given.
    auto* third = new Child(*form->MdiArea());
    prompts.files = {chosen(folder / "report")};
    TRProjectReport report;
    TFMDIChildForm::OutputReport(third, report, {"line one", "line two"}, 2);
    const std::vector<uint8_t> bytes = readBytes(folder / "report.TXT");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "line one\nline two\n");
}

// This test has no fixture, so it starts the application and installs the prompts itself.
// RunGuarded returns the callable's own result, or 1 if an exception escapes it.
TEST(StartUp, AnExceptionThatEscapesIsShownAndEndsTheRun)
{
    StartTestApplication();
    ScriptedPrompts prompts;
    SetPromptService(&prompts);
    EXPECT_EQ(TApplication::RunGuarded([] { return 0; }), 0);
    EXPECT_TRUE(prompts.messages.empty());
    // The exception is thrown as a pointer, so the object must outlive the unwinding. Being static
    // also lets the lambda name it without a capture.
    static R_FileException fileError;
    fileError.setError("File %s not found", "list.txt");
    // The lambda only throws, so its return type would be deduced as void without the explicit
    // int.
    EXPECT_EQ(TApplication::RunGuarded([]() -> int { throw static_cast<R_Exception*>(&fileError); }), 1);
    EXPECT_EQ(TApplication::RunGuarded([]() -> int { throw std::runtime_error("No display"); }), 1);
    SetPromptService(nullptr);
    const std::string caption = QCoreApplication::applicationName().toStdString();
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{caption + ": File list.txt not found", caption + ": No display"}));
}
