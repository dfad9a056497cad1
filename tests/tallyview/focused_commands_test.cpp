// The main window's commands act on the window the user is in: a database window's page (chart,
// Details grid, Projects list), a project window, the tree. Every command is given as a user
// gives it, by a click on the menu item, on the tool bar button or by its shortcut, and every
// command that changes the database is followed by a save and a reading of the file.
#include "MainFormFixture.h"

#include "CommonServices.h"
#include "TFDatabase.h"
#include "TFPreview.h"
#include "TFProject.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/TProjectDrag.h"

#include "vcl/Chart.h"
#include "vcl/Clipboard.h"
#include "vcl/StringGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// Each test opens one database of five projects in the real main window, puts the focus or
// selection somewhere and gives a command by menu, button or shortcut. The helpers send real mouse
// and key events and then process the event queue, so that the effects are there when they return.
// Results are read from where a user would find them: the clipboard, an exported file, or the
// database file after a save. Focus decides which window a command acts on, so the order of
// focusing, selecting and commanding matters throughout.
class FocusedCommands : public MainForm {
protected:
    FocusedCommands()
    {
        form->resize(1100, 800);
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window. EXPECT is used because the ASSERT macros return
        // from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Alpha has the picture of the first image-quality test.
        WantedProject alpha{"Alpha"};
        // The picture and its thumbnail get different sizes, 96 by 72 and 48 by 36, so a test can
        // tell from the size which of them was copied.
        alpha.pictures = {"quality\\IQ01I_A.bmp"};
        writePicture(folder / "quality/IQ01I_A.bmp", 96, 72, 1);
        writePicture(folder / "quality/IQ01I_A.bmp.thumb", 48, 36, 1);
        path = database("five.qzb", "Five", {alpha, {"Bravo"}, {"Charlie"}, {"Delta"}, {"Echo"}});
        form->OpenFile(QString::fromStdString(path));
        QCoreApplication::processEvents();
        prompts.messages.clear();  // the reference pictures are not installed here
    }

    // The cast is to a reference, so a window of another type throws instead of giving null.
    TFDatabase& window() { return *dynamic_cast<TFDatabase*>(AllDatabases().front()->window); }
    // Events are processed after the switch so that the page is laid out before a test clicks in
    // it or reads positions.
    TFDatabase& page(int index)
    {
        window().PageControl1->setCurrentIndex(index);
        QCoreApplication::processEvents();
        return window();
    }
    // The title must match with its ampersand. The callers use the result unchecked, so a wrong
    // title ends in a null pointer.
    QMenu* menu(const QString& title) const
    {
        for (QAction* action : form->menuBar()->actions()) {
            if (action->text() == title)
                return action->menu();
        }
        return nullptr;
    }
    // Opens the menu; the item, or null when the menu has none of that caption.
    QAction* open(QMenu* opened, const QString& item)
    {
        // popup returns at once, where exec would wait for the user. The menu stays open
        // afterwards, and whoever called this has to hide it or click in it.
        opened->popup(form->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::processEvents();
        for (QAction* action : opened->actions()) {
            if (action->text() == item)
                return action;
        }
        return nullptr;
    }
    // A caption that the menu lacks gives false too, just like a greyed item.
    bool enabled(const QString& title, const QString& item)
    {
        QMenu* opened = menu(title);
        QAction* action = open(opened, item);
        const bool result = action && action->isEnabled();
        opened->hide();
        QCoreApplication::processEvents();
        return result;
    }
    // A click on the item; false when it was greyed (the menu is then closed).
    bool click(const QString& title, const QString& item)
    {
        // The focus is noted before the menu opens, since it may be lost once the menu has been
        // up.
        QWidget* focused = QApplication::focusWidget();
        QMenu* opened = menu(title);
        QAction* action = open(opened, item);
        EXPECT_NE(action, nullptr) << item.toStdString();
        if (!action || !action->isEnabled()) {
            opened->hide();
            QCoreApplication::processEvents();
            return false;
        }
        QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(action).center());
        QCoreApplication::processEvents();
        if (focused && !QApplication::focusWidget())
            focused->setFocus();  // the offscreen platform does not give the focus back
        return true;
    }
    // The click goes to the tool button's own widget and not to the action, so a disabled button
    // does nothing here, as for a user.
    void button(const QString& caption)
    {
        QToolBar* toolbar = form->findChild<QToolBar*>();
        for (QAction* action : toolbar->actions()) {
            if (action->text() == caption) {
                QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // The key goes to the widget with the focus, so a test must set the focus first. Ctrl is the
    // default; a plain key needs Qt::NoModifier.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    // A failed ASSERT leaves only this helper; the test itself goes on with the failure recorded.
    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    // This reads the file on disk, so a change made in the window shows only after a save.
    Lines stored() const { return storedProjects(path); }
    // Ctrl+S has to reach the database window, so that window gets the focus and is made active
    // first. The earlier focus is put back afterwards, which lets a test continue with the next
    // shortcut directly.
    void saveWithShortcut()
    {
        QWidget* focused = QApplication::focusWidget();
        window().SubWindow()->widget()->setFocus();
        form->MdiArea()->setActiveSubWindow(window().SubWindow());
        key(Qt::Key_S);
        if (focused)
            focused->setFocus();
    }
    // The file name is queued before the command runs, as the file dialog takes its answer from
    // there. The counter gives each export a file of its own, so text from an earlier export
    // cannot be read by mistake.
    std::string exportedWith(const std::function<void()>& command)
    {
        const std::string file = folder / ("export" + std::to_string(++exports) + ".txt");
        prompts.files = {chosen(file)};
        command();
        const std::vector<uint8_t> bytes = readBytes(file);
        return std::string(bytes.begin(), bytes.end());
    }
    // The tab and the line break are part of the search, so a project whose name merely begins
    // with the wanted one does not match.
    static bool describes(const std::string& text, const std::string& name)
    {
        return text.find("\tProject Name:" + name + "\n") != std::string::npos;
    }

    std::string path;
    int exports = 0;
};

const Lines kAll{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
}

TEST_F(FocusedCommands, TheDetailsGridAndTheChartCopyWhatTheyShow)
{
    TFDatabase& details = page(TFDatabase::TabDetails);
    QTest::mouseClick(details.DbGrid->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_EQ(QApplication::focusWidget(), details.DbGrid);
    // The direct call supplies the reference text for the comparisons. The check of its first line
    // makes sure that it is not empty or from another grid.
    CopyGridToClipboard(*details.DbGrid);
    const QString grid = ClipboardText();
    ASSERT_TRUE(grid.startsWith("Test\tAlpha\tBravo\tCharlie\tDelta\tEcho")) << grid.toStdString();

    for (const auto& copy : std::vector<std::function<void()>>{[this] { key(Qt::Key_C); },
                                                               [this] { EXPECT_TRUE(click("&Edit", "&Copy")); },
                                                               [this] { button("&Copy"); }}) {
        // The marker text shows up a command that copies nothing, which would otherwise pass on
        // the text left by the one before.
        SetClipboardText("before");
        copy();
        EXPECT_EQ(ClipboardText(), grid);
    }
    // The page copies its grid from the menu wherever the focus is.
    form->MainTree()->clearSelection();
    // With the focus in the tree and nothing selected there, only the open page can tell what to
    // copy.
    focus(form->MainTree());
    SetClipboardText("before");
    EXPECT_TRUE(click("&Edit", "&Copy"));
    EXPECT_EQ(ClipboardText(), grid);

    TFDatabase& results = page(TFDatabase::TabGraph);
    QTest::mouseClick(results.chart, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), results.chart);
    for (const auto& copy : std::vector<std::function<void()>>{[this] { key(Qt::Key_C); },
                                                               [this] { EXPECT_TRUE(click("&Edit", "&Copy")); }}) {
        SetClipboardText("before");
        copy();
        // The chart arrives as an image, and only its size is compared with a fresh rendering.
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), results.chart->ToImage().size());
    }
    // Neither a chart nor a grid is a document to print without its window: the window's
    // database is exported.
    const std::string text = exportedWith([this] { click("&File", "Export.."); });
    // rfind with position 0 tests whether the text begins with this line. That header shows that
    // the database was exported and not a single project.
    EXPECT_EQ(text.rfind("Quarzel Database\n", 0), 0u) << text << (prompts.messages.empty() ? "" : prompts.messages.back());
    EXPECT_EQ(stored(), kAll);
}

TEST_F(FocusedCommands, ThePictureGridCopiesThePictureOfItsSelectedCell)
{
    TFDatabase& images = page(TFDatabase::TabImages);
    TStringGrid& grid = *images.ImageGrid;
    // Column 2 holds Alpha's pictures. The first row with one is searched for, as other rows may
    // have none.
    int row = TFDatabase::kFirstPictureRow;
    while (row < grid.RowCount() && images.PictureAt(2, row) == nullptr)
        ++row;
    ASSERT_LT(row, grid.RowCount());
    // A click on Alpha's picture selects its cell.
    QPoint cell;
    // The grid is probed every 4 pixels until a point falls in the wanted cell. The click then
    // goes 6 pixels further in, away from the cell's edge, and that offset also keeps a hit from
    // being the null point that ends neither loop.
    for (int y = 0; y < grid.viewport()->height() && cell.isNull(); y += 4) {
        for (int x = 0; x < grid.viewport()->width() && cell.isNull(); x += 4) {
            int col = 0, at = 0;
            if (grid.MouseToCell(QPoint(x, y), col, at) && col == 2 && at == row)
                cell = QPoint(x + 6, y + 6);
        }
    }
    ASSERT_FALSE(cell.isNull());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    for (const auto& copy : std::vector<std::function<void()>>{[this] { key(Qt::Key_C); },
                                                               [this] { EXPECT_TRUE(click("&Edit", "&Copy")); }}) {
        SetClipboardText("before");
        copy();
        // This is the size of the full picture; the thumbnail would give 48 by 36.
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(96, 72));
    }
}

TEST_F(FocusedCommands, TheProjectsListActsOnItsSelectedRows)
{
    TFDatabase& list = page(TFDatabase::TabProjects);
    focus(list.ProjectList);
    // Rows count from 0, so 1 and 3 are Bravo and Delta, with unselected rows before, between and
    // behind them.
    list.ProjectList->topLevelItem(1)->setSelected(true);
    list.ProjectList->topLevelItem(3)->setSelected(true);

    const std::string text = exportedWith([this] { click("&File", "Export.."); });
    EXPECT_TRUE(describes(text, "Bravo") && describes(text, "Delta")) << text;
    EXPECT_FALSE(describes(text, "Alpha") || describes(text, "Charlie") || describes(text, "Echo"));

    EXPECT_TRUE(enabled("&Project", "Hidden"));
    EXPECT_TRUE(click("&Project", "Hidden"));
    saveWithShortcut();
    // The minus sign marks a hidden project. Both selected rows change with one command.
    EXPECT_EQ(stored(), (Lines{"Alpha", "-Bravo", "Charlie", "-Delta", "Echo"}));

    key(Qt::Key_C);
    ASSERT_TRUE(form->ClipboardDrag);
    // The list has the focus again after the save, so Ctrl+C takes both selected projects and not
    // the database.
    EXPECT_EQ(form->ClipboardDrag->projects.size(), 2u);
    EXPECT_EQ(stored().size(), 5u);

    // Delete from the list asks for each selected project.
    prompts.answers = {DialogResult::Yes, DialogResult::No};
    focus(list.ProjectList);
    EXPECT_TRUE(click("&Edit", "&Delete"));
    saveWithShortcut();
    // Yes removes Bravo, No keeps Delta, which is still hidden from the step before.
    EXPECT_EQ(stored(), (Lines{"Alpha", "Charlie", "-Delta", "Echo"}));
}

TEST_F(FocusedCommands, AProjectWindowIsItsProject)
{
    // The first child of the root is the database, and its child 2 is the third project, Charlie.
    select({form->RootNode()->child(0)->child(2)});
    focus(form->MainTree());
    EXPECT_TRUE(click("&Project", "Open"));
    TFProject* project = window().projectWindow;
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->project->GetName(), "Charlie");

    // It opens at its working size over the database window, which stays maximised.
    const QSize size = project->SubWindow()->size();
    const QSize area = form->MdiArea()->viewport()->size();
    // The working size is 640 by 560, but a smaller area limits it, hence the minimum.
    EXPECT_GE(size.width(), std::min(640, area.width()));
    EXPECT_GE(size.height(), std::min(560, area.height()));
    EXPECT_LE(size.width(), area.width());
    EXPECT_LE(size.height(), area.height());
    EXPECT_TRUE(window().SubWindow()->isMaximized());
    EXPECT_TRUE(project->SubWindow()->isVisible());
    EXPECT_EQ(form->MdiArea()->activeSubWindow(), project->SubWindow());

    // With the tree's selection cleared, only the project window can name Charlie.
    form->MainTree()->clearSelection();
    focus(project->PageControl->tabBar());
    const std::string text = exportedWith([this] { click("&File", "Export.."); });
    EXPECT_TRUE(describes(text, "Charlie")) << text;
    EXPECT_FALSE(describes(text, "Alpha"));
    EXPECT_TRUE(prompts.messages.empty());

    EXPECT_TRUE(click("&File", "Print Pre&view"));
    const QList<TFPreview*> previews = form->findChildren<TFPreview*>();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_FALSE(previews.front()->Pages().pages.empty());
    EXPECT_TRUE(prompts.messages.empty());
    // The preview took the activation from the main window, so the form must be active again
    // before focus can be set for the next commands.
    previews.front()->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    focus(project->PageControl->tabBar());
    EXPECT_TRUE(enabled("&Project", "Hidden"));
    EXPECT_TRUE(click("&Project", "Hidden"));
    saveWithShortcut();
    EXPECT_EQ(stored(), (Lines{"Alpha", "Bravo", "-Charlie", "Delta", "Echo"}));

    focus(project->PageControl->tabBar());
    key(Qt::Key_C);
    ASSERT_TRUE(form->ClipboardDrag);
    EXPECT_EQ(form->ClipboardDrag->FirstProject()->GetName(), "Charlie");

    // Peerscope takes the window's project although the tree names none.
    select({form->RootNode()->child(0)});
    focus(project->PageControl->tabBar());
    // The dialog is modal and the click does not return while it is open. The timer therefore has
    // to run beforehand; every 20 ms it looks for a modal window, notes its title and closes it.
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->windowTitle();
            modal->close();
        }
    });
    closer.start(20);
    EXPECT_TRUE(click("&Internet Services", "&Peerscope"));
    closer.stop();
    EXPECT_EQ(shown.toStdString(), "Peerscope");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
}

TEST_F(FocusedCommands, NoCommandKeepsTheStateOfAMenuOpenedElsewhere)
{
    // The Edit menu opened on the database node greys Cut; the shortcut and the button still
    // cut the project of the window the user then goes to.
    QTreeWidgetItem* databaseNode = form->RootNode()->child(0);
    select({databaseNode});
    focus(form->MainTree());
    EXPECT_FALSE(enabled("&Edit", "Cu&t"));
    TFDatabase& list = page(TFDatabase::TabProjects);
    // Row 4 is Echo, the last of the five.
    list.ProjectList->topLevelItem(4)->setSelected(true);
    focus(list.ProjectList);
    key(Qt::Key_X);
    ASSERT_TRUE(form->ClipboardDrag);
    EXPECT_EQ(form->ClipboardDrag->FirstProject()->GetName(), "Echo");

    // Emptied so that the button has to fill it again; otherwise the shortcut's result would
    // satisfy the check.
    form->ClipboardDrag.reset();
    focus(list.ProjectList);
    button("Cu&t");
    ASSERT_TRUE(form->ClipboardDrag);

    // Opened on a project, the menu leaves nothing live for the database node: Delete there
    // asks about the database, not the project.
    focus(list.ProjectList);
    EXPECT_TRUE(enabled("&Edit", "&Delete"));
    select({databaseNode});
    focus(form->MainTree());
    prompts.answers = {DialogResult::No};
    // A plain Delete is sent without opening the Edit menu again, so the command must work out its
    // target from the present focus. The answer No leaves the database in place.
    key(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back(), "Warning: Delete Database : \"Five\" ?");
    EXPECT_EQ(stored(), kAll);

    // The Project and View menus compute their items when they open.
    select({databaseNode});
    focus(form->MainTree());
    EXPECT_FALSE(enabled("&Project", "Hidden"));
    EXPECT_FALSE(enabled("&Project", "Open"));
    focus(list.ProjectList);
    EXPECT_TRUE(enabled("&Project", "Hidden"));
    EXPECT_TRUE(enabled("&Project", "Open"));
    EXPECT_TRUE(enabled("&View", "Lar&ge Icons"));
    EXPECT_TRUE(click("&View", "Lar&ge Icons"));
    EXPECT_TRUE(list.ListIconStyle());
    // open leaves the menu up without choosing anything, so the check marks can be read. The two
    // styles exclude each other: large icons is checked and details is not.
    QAction* details = open(menu("&View"), "&Details");
    EXPECT_FALSE(details->isChecked());
    EXPECT_TRUE(open(menu("&View"), "Lar&ge Icons")->isChecked());
    menu("&View")->hide();
    EXPECT_TRUE(click("&View", "&Details"));
    EXPECT_FALSE(list.ListIconStyle());
}
