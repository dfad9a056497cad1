// The picture cache, the project and reference lists, and the viewer offscreen: zoom limits,
// viewers following one another, Swap, the combinations and the window arrangement.
#include "GuiFixtures.h"
#include "TallyviewFixtures.h"

#include "ProjectImages.h"
#include "TFPictures.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"

#include "os/ShellOpen.h"
#include "px_core/G_Image.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// A program folder with the reference set, and projects with pictures in their quality folder.
class Pictures : public ::testing::Test {
protected:
    // Qt needs its application object before the widgets and pixmaps these tests make, so it is
    // started once, ahead of the first fixture.
    static void SetUpTestSuite() { StartTestApplication(); }

    // The nine reference pairs are on disk before the store is built on the same folder, so they
    // are found whether it reads them at once or on demand.
    Pictures()
    {
        for (int n = 1; n <= 9; ++n) {
            // The name has room for one digit after "IQ0": n = 3 gives IQ03T_Reference.BMP for the
            // thumbnail and IQ03I_Reference.BMP for the full picture.
            const std::string base = program / ("Quality/Reference/IQ0" + std::to_string(n));
            writePicture(base + "T_Reference.BMP", 64, 64, n);
            writePicture(base + "I_Reference.BMP", 256, 320, n);
        }
        SetProgramFolder(program.path());
        store = std::make_unique<TPictureStore>(program.path());
    }
    // The order matters: viewers were given pointers to projects and a database, and projects use
    // entries of the store's cache. So viewers go first, then databases and projects, and the
    // store last.
    ~Pictures() override
    {
        // The loop walks a copy, so it stays valid when a deleted viewer drops out of the list.
        for (TFPictures* viewer : std::vector<TFPictures*>(PictureWindows()))
            delete viewer;
        // No event loop runs here, so objects handed to deleteLater would wait on. Sending this
        // event type by hand ends them while the projects and the store still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeAllDatabases();
        FreeAllProjects();
        store.reset();
    }

    // A project of the database naming, in its first list, pictures of the given ids.
    CProject* addProject(CDatabase& database, const std::string& name, const std::vector<int>& ids, int width = 256,
                         int height = 320)
    {
        auto* project = new CProject(makeProject({name}), &database);
        // The names below are relative to this folder. It is shared by the projects of a test, so
        // the project's name is part of each file name and keeps their pictures apart.
        project->folder = projects.path();
        Struct_Results& results = project->File().results;
        results.pictureCount1 = 0;
        for (int id : ids) {
            const std::string picture = "IQ0" + std::to_string(id) + "I_" + name + ".bmp";
            const std::string thumbnail = "IQ0" + std::to_string(id) + "T_" + name + ".bmp";
            writePicture(projects / ("quality/" + picture), width, height, id + 40);
            writePicture(projects / ("quality/" + thumbnail), 64, 64, id + 40);
            // Id n sits in slot n - 1, so id 3 fills slot 2. The stored name has a backslash
            // although the file was written with a slash; the loader has to bridge that.
            results.pictures1[static_cast<size_t>(id - 1)] = "quality\\" + picture;
            results.thumbnails1[static_cast<size_t>(id - 1)] = "quality\\" + thumbnail;
            // The count is the highest id, not the number of ids: {3, 4} gives 4, and slots 0 and
            // 1 stay as makeProject left them.
            results.pictureCount1 = std::max<uint32_t>(results.pictureCount1, static_cast<uint32_t>(id));
        }
        database.AddProject(project);
        // Loading comes last because it needs both the files and the names in place.
        LoadProjectImages(*project);
        return project;
    }

    TallyviewModel model;
    TempFolder program;
    TempFolder projects;
    std::unique_ptr<TPictureStore> store;
};

// recordOpen is a plain function with no state of its own, so what it was asked to open is kept
// here. The test clears the list before each part.
std::vector<std::string> g_opened;
bool recordOpen(const std::string& url)
{
    g_opened.push_back(url);
    return true;
}

// The mask leaves out alpha, so opaque black, 0xFF000000, counts as black. An image without pixels
// would pass too, which is why the caller first asserts the size.
bool allBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
        }
    }
    return true;
}
}

TEST_F(Pictures, ReferenceSetAndSharedEntries)
{
    ASSERT_TRUE(ReferenceImages()->complete);
    ASSERT_EQ(ReferenceImages()->entries.size(), 9u);
    const TThumbPicture* third = FindPicture(ReferenceImages(), 3);
    ASSERT_NE(third, nullptr);
    // The entry holds the 64 x 64 thumbnail in memory, while PicturePath leads to the full
    // picture's file.
    EXPECT_EQ(third->picture.size(), QSize(64, 64));
    EXPECT_EQ(PicturePath(*third), program / "Quality/Reference/IQ03I_Reference.BMP");
    // Rows do not follow the ids: picture 8 is in row 0 and picture 7 in row 8. An unknown id also
    // gives 0, so row 0 alone does not prove that the id exists.
    EXPECT_EQ(PictureTestRow(8), 0);
    EXPECT_EQ(PictureTestRow(7), 8);
    EXPECT_EQ(PictureTestRow(42), 0);

    CDatabase database;
    CProject* a = addProject(database, "A", {1, 2});
    // Nine reference entries and the two of A make 11 here.
    const size_t cached = store->Cache.Count();
    // A second project naming the same files shares their entries.
    auto* b = new CProject(makeProject({"B"}), &database);
    // Both the folder and the results are copied, since only together do they name the same files.
    b->folder = a->folder;
    b->File().results = a->File().results;
    database.AddProject(b);
    EXPECT_TRUE(LoadProjectImages(*b));
    EXPECT_EQ(store->Cache.Count(), cached);
    // This compares addresses: both projects must hold the very same entry, not two equal ones.
    EXPECT_EQ(FindPicture(ProjectImages(*b), 2), FindPicture(ProjectImages(*a), 2));
    EXPECT_EQ(FindPicture(ProjectImages(*a), 2)->useCount, 2);
    // Deleting one user lowers the count from 2 to 1 and must leave the entry to the other. When
    // the last user goes, the entry goes too, and the nine reference entries remain.
    delete b;
    EXPECT_EQ(FindPicture(ProjectImages(*a), 2)->useCount, 1);
    delete a;
    EXPECT_EQ(store->Cache.Count(), 9u);
}

TEST_F(Pictures, BadPictureNamesAndFilesGiveNoEntry)
{
    CDatabase database;
    CProject* project = addProject(database, "P", {1});
    Struct_Results& results = project->File().results;
    // The second list's pictures take ids from 8 on; names are found without regard to case.
    writePicture(projects / "quality/IQ08I_P.bmp", 320, 240, 8);
    // This thumbnail is 80 x 60, so a size other than the usual 64 x 64 square is accepted as
    // well.
    writePicture(projects / "quality/IQ08T_P.bmp", 80, 60, 8);
    results.pictureCount2 = 1;
    // Slot 0 of the second list becomes id 8. Case and slashes differ from the file on purpose,
    // and the path checked below has the spelling found on disk.
    results.pictures2[0] = "QUALITY/iq08i_p.BMP";
    results.thumbnails2[0] = "Quality\\iq08t_p.bmp";
    EXPECT_TRUE(LoadProjectImages(*project));
    const TThumbPicture* game = FindPicture(ProjectImages(*project), 8);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(PicturePath(*game), projects / "quality/IQ08I_P.bmp");

    writeText(projects / "quality/garbage.bmp", "BM not a picture at all");
    writePicture(projects / "quality/huge_t.bmp", 300, 300, 1);
    // The width is one pixel above 4096, with a tiny height, so only the width can be the reason
    // for a refusal.
    writePicture(projects / "quality/wide_i.bmp", 4097, 2, 1);
    // A sound 64 x 64 bitmap, so the entries naming it can only fail because of where it lies.
    writePicture(projects / "outside.bmp", 64, 64, 1);
    writePicture(projects / "quality/fresh_t.bmp", 64, 64, 1);  // a thumbnail no entry holds yet
    const struct {
        const char* picture;
        const char* thumbnail;
    } bad[] = {
        {"quality\\IQ01I_P.bmp", "quality\\missing.bmp"},
        {"quality\\IQ01I_P.bmp", "quality\\garbage.bmp"},
        {"quality\\IQ01I_P.bmp", "quality\\huge_t.bmp"},
        {"quality\\wide_i.bmp", "quality\\fresh_t.bmp"},
        {"quality\\missing.bmp", "quality\\fresh_t.bmp"},
        {"quality\\IQ01I_P.bmp", "quality\\..\\outside.bmp"},
        {"..\\outside.bmp", "quality\\fresh_t.bmp"},
        {"quality\\IQ01I_P.bmp", "outside.bmp"},
    };
    // The rounds reload the same project. The first also shows that the good entry 8 from above is
    // dropped, and picture 1 must survive each time: one bad pair does not spoil the rest.
    for (const auto& names : bad) {
        SCOPED_TRACE(std::string(names.picture) + " " + names.thumbnail);
        results.pictures2[0] = names.picture;
        results.thumbnails2[0] = names.thumbnail;
        EXPECT_FALSE(LoadProjectImages(*project));
        EXPECT_EQ(FindPicture(ProjectImages(*project), 8), nullptr);
        EXPECT_NE(FindPicture(ProjectImages(*project), 1), nullptr);
    }
}

TEST_F(Pictures, OnlyBitmapsOfTheQualityFolderOpenInTheDesktopsViewer)
{
    ScriptedPrompts prompts;
    SetPromptService(&prompts);
    setShellOpener(recordOpen);
    g_opened.clear();
    CDatabase database;
    CProject* project = addProject(database, "P", {1, 2});
    OpenPictureFile(nullptr, FindPicture(ProjectImages(*project), 1));
    EXPECT_EQ(g_opened, std::vector<std::string>{"file://" + (projects / "quality/IQ01I_P.bmp")});
    OpenPictureFile(nullptr, FindPicture(ReferenceImages(), 4));
    // The reference files end in .BMP, so the check for a bitmap's name must not depend on case.
    EXPECT_EQ(g_opened.back(), "file://" + (program / "Quality/Reference/IQ04I_Reference.BMP"));

    // A picture that is no bitmap by name, and one that leads out of the folder.
    std::filesystem::rename(projects / "quality/IQ01I_P.bmp", projects / "quality/IQ01I_P.desktop");
    writePicture(projects / "elsewhere.bmp", 8, 8, 1);
    std::filesystem::remove(projects / "quality/IQ02I_P.bmp");
    // The link's own name is a proper bitmap name inside the quality folder; only following it
    // shows that the file lies outside.
    std::filesystem::create_symlink(projects / "elsewhere.bmp", projects / "quality/IQ02I_P.bmp");
    Struct_Results& results = project->File().results;
    // Only the full picture's name changes. The content is still a bitmap and the thumbnail is
    // untouched, so the entry loads and the refusal has to come on opening.
    results.pictures1[0] = "quality\\IQ01I_P.desktop";
    LoadProjectImages(*project);
    g_opened.clear();
    for (int id : {1, 2}) {
        const TThumbPicture* entry = FindPicture(ProjectImages(*project), id);
        ASSERT_NE(entry, nullptr);
        OpenPictureFile(nullptr, entry);
        EXPECT_EQ(prompts.messages.back(), "tallyview_gui_tests: Error Opening File " + PicturePath(*entry) + ". (13)");
    }
    // The message alone would not prove that nothing was started; the empty list does.
    EXPECT_TRUE(g_opened.empty());
    // The opener and the prompt service outlast this test, and prompts is a local object, so both
    // are reset before it goes out of scope.
    setShellOpener(nullptr);
    SetPromptService(nullptr);
}

TEST_F(Pictures, XorWithItselfIsBlackAndRestoreBringsItBack)
{
    CDatabase database;
    CProject* project = addProject(database, "P", {2});
    TFPictures viewer(nullptr, 2, project, &database);
    const QImage original = viewer.Displayed();
    ASSERT_EQ(original.size(), QSize(256, 320));
    // True asks for XOR, and a value XORed with itself is 0 in every bit. False, further down,
    // asks for the OR.
    viewer.Combine(original, true);
    EXPECT_TRUE(allBlack(viewer.Displayed()));
    viewer.RestoreImage();
    EXPECT_EQ(viewer.Displayed(), original);

    // "And" ORs; another size is stretched onto the shown picture, every row and column.
    QImage white(10, 10, QImage::Format_RGB32);
    // White ORed with anything is white. The 10 x 10 image reaches pixel (255, 319), the last of
    // the 256 x 320 picture, only if it is stretched over the whole.
    white.fill(Qt::white);
    viewer.Combine(white, false);
    EXPECT_EQ(model.site.prompts.back(), "Tallyview: Warning!Images are of different size.");
    EXPECT_EQ(viewer.Displayed().pixel(255, 319), 0xFFFFFFFFu);
    EXPECT_EQ(viewer.Displayed().pixel(0, 0), 0xFFFFFFFFu);

    // Save As writes the picture as shown, combination included.
    ScriptedPrompts prompts;
    SetPromptService(&prompts);
    // The chosen name has no extension; the file is read back as saved.bmp, so SaveAs has to add
    // it.
    prompts.files = {chosen(projects / "saved")};
    viewer.SaveAs();
    SetPromptService(nullptr);
    EXPECT_EQ(LoadPicture(projects / "saved.bmp"), viewer.Displayed());

    // Against the reference: the XOR of the two pictures.
    viewer.RestoreImage();
    viewer.CombineWithReference(true);
    const QImage reference = LoadPicture(program / "Quality/Reference/IQ02I_Reference.BMP");
    // XOR clears the alpha of two opaque pixels (0xFF ^ 0xFF = 0), so the expected value masks it
    // off and sets it again: 0xFF102030 and 0xFF010203 give 0xFF112233.
    EXPECT_EQ(viewer.Displayed().pixel(17, 33), 0xFF000000u | ((original.pixel(17, 33) ^ reference.pixel(17, 33)) & 0xFFFFFF));
}

TEST_F(Pictures, EveryMenuShowsInTheDefaultSize)
{
    CDatabase database;
    CProject* project = addProject(database, "P", {2});
    TFPictures viewer(nullptr, 2, project, &database);
    viewer.show();
    // The menu bar places its menus while events are handled; their rectangles mean nothing before
    // that.
    QCoreApplication::processEvents();
    viewer.grab().save(QZ_TEST_OUTPUT_DIR "/tallyview_picture_viewer.png");
    QMenuBar* bar = viewer.menuBar();
    ASSERT_EQ(bar->actions().size(), 8);
    for (QAction* menu : bar->actions()) {
        const QRect at = bar->actionGeometry(menu);
        // Qt moves menus that do not fit into an extension popup, so a valid rectangle inside the
        // bar shows that the menu is really visible.
        EXPECT_TRUE(at.isValid() && bar->rect().contains(at)) << menu->text().toStdString();
    }
}

TEST_F(Pictures, ZoomIsLimitedByThePictureWidth)
{
    CDatabase database;
    CProject* project = addProject(database, "Wide", {1}, 1024, 832);
    TFPictures viewer(nullptr, 1, project, &database);
    viewer.show();
    viewer.ApplyZoom(7);
    // Index 7 is cut down to 5, which is 300 % (1024 * 3 = 3072, 832 * 3 = 2496). Index 0 is a
    // quarter: 256 x 208. The narrower 256 pixel pictures of the next test do take index 6.
    EXPECT_EQ(viewer.ZoomIndex(), 5);
    EXPECT_EQ(viewer.DisplayedSize(), QSize(3072, 2496));
    EXPECT_EQ(model.site.prompts.back(), "Tallyview: Maximum zoom for this picture size is 300 %");
    viewer.ApplyZoom(0);
    EXPECT_EQ(viewer.DisplayedSize(), QSize(256, 208));
    EXPECT_EQ(viewer.windowTitle().toStdString(), "Wide:Subpixel Accuracy[" + project->ResolutionText() + "," +
                                                      project->ColorDepthText(true) + "]");
}

TEST_F(Pictures, ViewersOfOnePictureFollowEachOther)
{
    CDatabase database;
    CProject* a = addProject(database, "A", {3, 4});
    CProject* b = addProject(database, "B", {3, 4});
    TFPictures first(nullptr, 3, a, &database);
    TFPictures second(nullptr, 3, b, &database);
    // It shares project A with the first viewer but shows picture 4: the picture, not the project,
    // decides who follows.
    TFPictures other(nullptr, 4, a, &database);
    for (TFPictures* viewer : {&first, &second, &other})
        viewer->show();

    first.ApplyZoom(6);
    EXPECT_EQ(second.ZoomIndex(), 6);
    EXPECT_EQ(other.ZoomIndex(), TFPictures::kFirstZoom);
    first.PanTo({300, 500});
    EXPECT_EQ(second.ScrollPosition(), first.ScrollPosition());
    // Without this check the comparison above would also pass if neither viewer had moved.
    EXPECT_NE(first.ScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(other.ScrollPosition(), QPoint(0, 0));
    EXPECT_TRUE(first.FrameVisible());

    // The argument is a row of the test list, not a picture id, hence the conversion.
    first.SelectTestRow(PictureTestRow(4));
    EXPECT_EQ(second.PictureId(), 4);
    EXPECT_EQ(other.PictureId(), 4);
    // Following changes the picture only; the second viewer stays with its own project.
    EXPECT_EQ(second.Project(), b);
}

TEST_F(Pictures, HiddenProjectsAndSwapFallBackToTheReference)
{
    CDatabase database;
    CProject* a = addProject(database, "A", {5});
    CProject* b = addProject(database, "B", {5});
    TFPictures viewer(nullptr, 5, b, &database);
    // The reference is item 0, followed by A and B.
    ASSERT_EQ(viewer.ProjectCombo()->count(), 3);
    const QImage projectPicture = viewer.Displayed();

    viewer.Swap();
    EXPECT_EQ(viewer.Project(), nullptr);
    EXPECT_EQ(viewer.Displayed(), LoadPicture(program / "Quality/Reference/IQ05I_Reference.BMP"));
    viewer.Swap();
    EXPECT_EQ(viewer.Project(), b);
    EXPECT_EQ(viewer.Displayed(), projectPicture);

    b->SetHidden(true);
    // Viewers learn of the hidden project through this call. The one showing B must then fall back
    // to the reference, and its list shrinks to the reference and A.
    PicturesDatabaseChanged(database);
    EXPECT_EQ(viewer.Project(), nullptr);
    EXPECT_EQ(viewer.ProjectCombo()->count(), 2);
    EXPECT_EQ(viewer.ProjectCombo()->itemText(1).toStdString(), a->GetName());
    EXPECT_EQ(viewer.windowTitle(), "Reference Image:Alpha Blending");
    // Space on the reference does nothing.
    viewer.Swap();
    // Before, a second Swap returned to B. Now B is hidden, so the viewer must no longer go back
    // to it.
    EXPECT_EQ(viewer.Project(), nullptr);
    EXPECT_EQ(viewer.ProjectCombo()->currentIndex(), 0);
}

TEST_F(Pictures, ClosingTheDatabaseClosesItsViewers)
{
    auto* database = new CDatabase;
    CProject* project = addProject(*database, "P", {1});
    OpenPicturesWindow(nullptr, project, database, 1);
    // This viewer has no project, so it can only be closed through its database.
    OpenPicturesWindow(nullptr, nullptr, database, 1);
    EXPECT_EQ(PictureWindows().size(), 2u);
    // What the database's end tells the main window.
    database->closing = 1;
    // The closing mark is set before the call, so the viewers close instead of refreshing, and
    // they do so while the database still exists.
    PicturesDatabaseChanged(*database);
    delete database;
    EXPECT_TRUE(PictureWindows().empty());
}

TEST_F(Pictures, TileAndCascade)
{
    // The grid does not always have a cell for each window: 6 windows get 2 x 2 = 4 cells and 16
    // get 4 x 3 = 12.
    const struct {
        int count;
        std::pair<int, int> grid;
    } cases[] = {{1, {1, 1}}, {2, {2, 1}}, {3, {1, 3}}, {4, {2, 2}}, {6, {2, 2}}, {8, {4, 2}}, {16, {4, 3}}};
    for (const auto& c : cases)
        EXPECT_EQ(TileGrid(c.count), c.grid) << c.count;

    CDatabase database;
    for (int i = 0; i < 4; ++i)
        OpenPicturesWindow(nullptr, nullptr, &database, 1);
    // Four windows on 2 x 2 cells get 1200 / 2 = 600 by 900 / 2 = 450 each, filled row by row from
    // the top left.
    const QRect area(0, 0, 1200, 900);
    TilePictureWindows(area);
    std::vector<QPoint> corners;
    for (TFPictures* viewer : PictureWindows())
        corners.push_back(viewer->geometry().topLeft());
    EXPECT_EQ(corners, (std::vector<QPoint>{{0, 0}, {600, 0}, {0, 450}, {600, 450}}));
    CascadePictureWindows(area);
    // Window i starts at 20 * (i + 1) in both directions, so the first is already one step in.
    EXPECT_EQ(PictureWindows()[0]->frameGeometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(PictureWindows()[1]->frameGeometry().topLeft(), QPoint(40, 40));
}

// Two viewers of one test side by side, saved for a look.
TEST_F(Pictures, ScreenshotOfTwoViewers)
{
    CDatabase database;
    CProject* project = addProject(database, "Shot", {8}, 640, 544);
    TFPictures left(nullptr, 8, project, &database);
    // Without a project the viewer shows the reference. Both viewers are on picture 8, so the zoom
    // and pan given to the left one reach this one too.
    TFPictures right(nullptr, 8, nullptr, &database);
    left.show();
    right.show();
    left.ApplyZoom(4);
    left.PanTo({200, 150});
    QImage shot(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
    shot.fill(Qt::gray);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, left.grab());
    painter.drawPixmap(left.width(), 0, right.grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(shot.save(QString(QZ_TEST_OUTPUT_DIR) + "/picture_viewers.png"));
}
