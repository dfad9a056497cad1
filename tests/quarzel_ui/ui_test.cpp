// The windows and dialogs of quarzel on Qt's offscreen platform.

#include "afx/CWinApp.h"
#include "afx/MessageBox.h"
#include "os/ProfileStore.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/UnbuiltTest.h"
#include "quarzel_ui/CAboutDlg.h"
#include "quarzel_ui/OpeningScreen.h"
#include "quarzel_ui/OverallScore.h"
#include "quarzel_ui/TipReader.h"
#include "quarzel_ui/ViewSummary.h"
#include "quarzel_windows/CMainFrame.h"
#include "quarzel_windows/CSplashWnd.h"
#include "quarzel_windows/SplashFrames.h"
#include "quarzel_windows/TitleTextsGdi.h"
#include "afx_widgets/CDC.h"
#include "quarzel/BaseElement.h"

#include <QPainter>

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The application with a memory profile, the data archive of the program folder reachable, and
// a Qt application on the offscreen platform.
class UiTest : public testing::Test {
protected:
    // Runs once for the whole suite, so what it sets up is shared by the tests, while SetUp gives
    // each of them its own application object.
    static void SetUpTestSuite()
    {
        // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
        // these are static and not locals that would end with this function.
        static int argc = 1;
        static char name[] = "quarzel_ui_tests";
        static char* argv[] = {name, nullptr};
        // A process may hold only one QApplication, and widgets cannot be created before it. The
        // object is not deleted here and stays until the process ends.
        if (!QApplication::instance())
            new QApplication(argc, argv);
        installUnbuiltTestFactories();
        std::filesystem::current_path(QZ_DIST_DIR);
    }
    void SetUp() override
    {
        // A new application with an empty profile for each test: values written by one test, such
        // as the frame placement, must not reach the next, since several tests expect the results
        // of a first start.
        app = std::make_unique<CQuarzelApp>();
        app->setProfileStore(std::make_unique<MemoryProfileStore>());
    }

    std::unique_ptr<CQuarzelApp> app;
};

TEST_F(UiTest, ProjectSummaryCountsTestGroupsByCodeAndNamesTheLooping)
{
    CQuarzelDoc document;
    document.OnNewDocument();
    app->setActiveDocument(&document);
    // A reference into the document, so each change made below is seen by the next
    // summarizeProject without being handed over.
    Struct_Template& settings = document.project->templateFile.settings;

    ViewSummary all = summarizeProject(document, *app);
    EXPECT_EQ(all.projectName, "My Project");
    EXPECT_EQ(all.polygons, "Yes (10 of 10)");
    EXPECT_EQ(all.fillRate, "Yes (2 of 2)");
    EXPECT_EQ(all.textures, "Yes (5 of 5)");
    EXPECT_EQ(all.game1, "Yes");
    EXPECT_EQ(all.looping, "No");
    EXPECT_EQ(all.titles, "Yes");
    EXPECT_EQ(all.sounds, "Enabled");

    // Only the first selectedCount entries count. With the single code 10 the polygon group has 1
    // of its 10 tests, while a group without a selected test reads "No (0 of 2)".
    settings.selectedCount = 1;
    settings.selectedTests[0] = 10;  // 6P/I
    const ViewSummary one = summarizeProject(document, *app);
    EXPECT_EQ(one.polygons, "Custom (1 of 10)");
    EXPECT_EQ(one.quality, "No (0 of 2)");
    EXPECT_EQ(one.game1, "No");

    // The four combinations of the two flags; when both are set, the benchmark is named first.
    const struct {
        uint32_t benchmark, demo;
        const char* text;
    } loopings[] = {{0, 0, "No"}, {1, 0, "Yes (Benchmark)"}, {0, 1, "Yes (Demo)"}, {1, 1, "Yes (Benchmark, Demo)"}};
    for (const auto& looping : loopings) {
        settings.benchmarkLooping = looping.benchmark;
        settings.demoLooping = looping.demo;
        EXPECT_EQ(summarizeProject(document, *app).looping, looping.text);
    }
    settings.frameBuffers = 2;
    settings.zBits = 24;
    settings.width = 1024;
    settings.height = 768;
    settings.colorBits = 32;
    const ViewSummary display = summarizeProject(document, *app);
    EXPECT_EQ(display.frameBuffer, "Double Frame Buffer");
    EXPECT_EQ(display.zBuffer, "24-bit");
    EXPECT_EQ(display.mode, "1024 * 768, 32 bit color");
    // The application belongs to the fixture and outlives the local document, so it has to let go
    // of the pointer before the document is destroyed.
    app->setActiveDocument(nullptr);
}

TEST_F(UiTest, TipsAreLinesCutIntoPiecesOfAThousandAndWrapAtTheEnd)
{
    // The text has 5 + 2500 + 1 + 4 = 2510 characters. The offset goes 5, 1005, 2005, then 2506
    // after the last 500 and their line feed; "last" ends at 2510, which wraps to 0. Only the line
    // feed ends a tip, so the carriage return stays in "one\r".
    const std::string text = "one\r\n" + std::string(2500, 'x') + "\nlast";
    TipReader tips(text, 0);
    EXPECT_EQ(tips.next(), "one\r");
    EXPECT_EQ(tips.next(), std::string(1000, 'x'));
    EXPECT_EQ(tips.next(), std::string(1000, 'x'));
    EXPECT_EQ(tips.next(), std::string(500, 'x'));
    EXPECT_EQ(tips.next(), "last");
    EXPECT_EQ(tips.offset(), 0u) << "the last line without a line feed wraps";
    EXPECT_EQ(tips.next(), "one\r");

    // A stored offset can be larger than the text, for instance when the text has become shorter;
    // reading then starts at the beginning. An empty text gives an empty tip for any such offset.
    TipReader pastTheEnd(text, text.size() + 7);
    EXPECT_EQ(pastTheEnd.next(), "one\r");
    TipReader empty("", 3);
    EXPECT_EQ(empty.next(), "");
}

TEST_F(UiTest, OpeningScreenShowsTheNextTipOnTheNextStartAndCancelGivesOk)
{
    // Kept outside the block, because the first screen has to be gone before the second one is
    // made and compared with it.
    std::string firstTip;
    {
        OpeningScreen screen(*app, false);
        firstTip = screen.tipText().toStdString();
        EXPECT_FALSE(firstTip.empty());
        EXPECT_FALSE(screen.findChild<QPushButton*>("button1062")->isEnabled()) << "no last benchmark yet";
        // The click is queued, so it is delivered by the event loop that DoModal runs. A direct
        // click would come before the dialog is waiting, and DoModal would then have nothing to
        // end it.
        QMetaObject::invokeMethod(screen.findChild<QPushButton*>("button1"), "click", Qt::QueuedConnection);
        EXPECT_EQ(screen.DoModal(), IDOK);
    }
    // The profile now holds the position after the first tip, and this is where the second screen
    // continues. It is above 0 because the reader has moved on without wrapping.
    EXPECT_GT(app->GetProfileInt("Tip", "Index", 0), 0u);
    OpeningScreen again(*app, true);
    EXPECT_NE(again.tipText().toStdString(), firstTip);
    std::filesystem::create_directories(std::string(QZ_TEST_OUTPUT) + "/pictures");
    again.grab().save(QString(QZ_TEST_OUTPUT) + "/pictures/opening_screen.png");
    EXPECT_TRUE(again.findChild<QPushButton*>("button1062")->isEnabled());
}

TEST_F(UiTest, ScoresAreRoundedAndAScoreOfNothingIsNotAvailable)
{
    // The amount is tested before it is rounded: 0.4 is above zero and gives "0", while 0.0 itself
    // gives "N/A". The half in 1234.5 is rounded up.
    const struct {
        double amount;
        const char* text;
    } cases[] = {{1234.5, "1235"}, {0.4, "0"}, {0.0, "N/A"}, {-3.0, "N/A"}};
    for (const auto& c : cases)
        EXPECT_EQ(scoreText(c.amount), c.text) << c.amount;

    CQuarzelDoc document;
    document.OnNewDocument();
    // 1234.5 can be held exactly by a float, so the dialog rounds the same value as the table
    // above.
    document.project->results.overallScore.value = 1234.5f;
    document.project->results.cpuScore.value = 0.0f;
    OverallScore dialog(document, nullptr);
    EXPECT_EQ(dialog.overallText().toStdString(), "1235");
    EXPECT_EQ(dialog.cpuText().toStdString(), "N/A");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("button1131")->isEnabled()) << "nothing to save with";
}

TEST_F(UiTest, AboutBoxNamesTheBuildAndItsPictureStandsStillBeforeItTurns)
{
    CAboutDlg about;
    about.OnInitDialog();
    EXPECT_EQ(about.buildText().toStdString(), "Quarzel 99 Vela - Build 200");
    EXPECT_EQ(about.windowTitle().toStdString(), "About Quarzel 99 Vela");
    ASSERT_NE(about.frames(), nullptr) << "aboutpic.pcx is in the data archive";

    // A separate set of frames, stepped by hand, so the result does not depend on the time the
    // dialog has been open.
    AboutFrames frames(G_Image("aboutpic.pcx"));
    const G_Image original("aboutpic.pcx");
    frames.step(1.0f);
    EXPECT_EQ(frames.twistAmount(), 0.0f);
    EXPECT_TRUE(std::equal(original.getPixels(), original.getPixels() + original.getWidth() * original.getHeight(),
                           frames.frame().getPixels(), [](const G_Color& a, const G_Color& b) {
                               // Only red, green and blue are compared; a difference in any other
                               // part of the pixel does not count.
                               return a.r == b.r && a.g == b.g && a.b == b.b;
                           }));
    // Thirty steps of 0.1 after the first 1.0 bring the total to about 4.0, by which time the
    // twist has begun.
    for (int i = 0; i < 30; ++i)
        frames.step(0.1f);
    EXPECT_GT(frames.twistAmount(), 0.0f);
    const G_Image& turned = frames.frame();
    std::filesystem::create_directories(std::string(QZ_TEST_OUTPUT) + "/pictures");
    // QImage uses the given pixels in place and does not copy them, so it is saved while frames
    // still owns them. The row length is four bytes for each pixel.
    QImage(reinterpret_cast<const uchar*>(turned.getPixels()), static_cast<int>(turned.getWidth()),
           static_cast<int>(turned.getHeight()), static_cast<int>(turned.getWidth() * 4), QImage::Format_RGB32)
        .save(QString(QZ_TEST_OUTPUT) + "/pictures/about_turning.png");
    EXPECT_FALSE(std::equal(original.getPixels(), original.getPixels() + original.getWidth() * original.getHeight(),
                            frames.frame().getPixels(), [](const G_Color& a, const G_Color& b) {
                                return a.r == b.r && a.g == b.g && a.b == b.b;
                            }));
}

TEST_F(UiTest, MainFramePlacementIsKeptAndAStoredOneOffEveryScreenIsDropped)
{
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024)};
    const QRect workArea(0, 0, 1280, 1024);
    {
        // The frame lives in its own block, so the placement read afterwards can come only from
        // the profile.
        CMainFrame frame(*app);
        ASSERT_TRUE(frame.create(QRect(0, 0, 1280, 1024)));
        EXPECT_EQ(frame.placement().showCommand, 3) << "a first start opens maximised";
        EXPECT_EQ(frame.placement().normal, QRect(0, 0, 640, 480));
        frame.setGeometry(100, 120, 700, 500);
        frame.savePlacement();
    }
    CMainFrame::Placement kept = CMainFrame::readPlacement(*app, workArea, screens);
    EXPECT_EQ(kept.showCommand, 1);
    EXPECT_EQ(kept.normal, QRect(100, 120, 700, 500));

    // The columns are in the order top, left, bottom, right, unlike QRect with its x, y, width and
    // height. The last row would be a usable rectangle reaching onto the screen, so it is the -1
    // alone that rejects it.
    const struct {
        int status, top, left, bottom, right;
        const char* why;
    } dropped[] = {
        {1, -5000, -5000, -4600, -4400, "off every screen"},
        {1, 100, 100, 100, 300, "no height"},
        {1, -1, 100, 400, 300, "the reading stops at the first -1"},
    };
    // All five values are written for each row, so nothing is left over from the row before. A
    // dropped placement gives the same result as a first start: maximised, with a normal size of
    // 640 by 480.
    for (const auto& stored : dropped) {
        app->WriteProfileInt("Frame", "Status", stored.status);
        app->WriteProfileInt("Frame", "Top", stored.top);
        app->WriteProfileInt("Frame", "Left", stored.left);
        app->WriteProfileInt("Frame", "Bottom", stored.bottom);
        app->WriteProfileInt("Frame", "Right", stored.right);
        const CMainFrame::Placement placement = CMainFrame::readPlacement(*app, workArea, screens);
        EXPECT_EQ(placement.showCommand, 3) << stored.why;
        EXPECT_EQ(placement.normal, QRect(0, 0, 640, 480)) << stored.why;
    }
}

TEST_F(UiTest, NoBarsOnASmallDesktopAndADamagedBarStateIsIgnored)
{
    // Stored before either frame is created, so both meet the damaged text. The large frame shows
    // its bars in spite of it, and the small one hides them because of the desktop size.
    app->WriteProfileString("Toolbar", "Toolbar", "not a bar state at all");
    CMainFrame small(*app);
    ASSERT_TRUE(small.create(QRect(0, 0, 640, 480)));
    // isHidden tells about the bar itself, while isVisible would also depend on whether the frame
    // is shown.
    EXPECT_TRUE(small.toolBar()->isHidden());
    EXPECT_TRUE(small.statusBar()->isHidden());
    CMainFrame large(*app);
    ASSERT_TRUE(large.create(QRect(0, 0, 1024, 768)));
    EXPECT_FALSE(large.toolBar()->isHidden());
    EXPECT_FALSE(large.statusBar()->isHidden());
}

TEST_F(UiTest, TitleTextsDrawnInAWindowStartOnePixelAboveTheEngineLines)
{
    CQuarzelDoc document;
    document.OnNewDocument();
    app->setActiveDocument(&document);
    // The elements have an active document of their own besides the application's. Both are set
    // here and both are cleared at the end, before the local document goes.
    BaseElement::setActiveDocument(&document);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The block ends the painter before the pixels of the picture are read.
        QPainter painter(&picture);
        CDC dc(painter);
        drawTitleTextsGdi(*document.findElementById(1), dc, 0, 0, "Synthetic CPU 3D Speed");
    }
    // Rows with white ink: five lines (no batch counter outside a batch run).
    std::vector<int> lineTops;
    // A text line is a run of neighbouring rows with ink, and only its first row is kept: rows 212
    // to 220 would add just 212. A row without ink ends the run.
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = qRed(picture.pixel(x, y)) > 128;
        if (ink && !inLine)
            lineTops.push_back(y);
        inLine = ink;
    }
    ASSERT_EQ(lineTops.size(), 5u);
    EXPECT_GE(lineTops[0], 210);
    EXPECT_LT(lineTops[0], 220);
    EXPECT_GE(lineTops[4], 426);
    // Columns 0 to 219 must stay black over the height of the text, so no line starts further
    // left.
    for (int x = 0; x < 220; ++x)
        for (int y = 200; y < 450; ++y)
            ASSERT_LT(qRed(picture.pixel(x, y)), 128) << "ink left of column 220";
    BaseElement::setActiveDocument(nullptr);
    app->setActiveDocument(nullptr);
}

TEST_F(UiTest, SplashFadesInOverTheBlurringScreenAndLogosStayInsideIt)
{
    const G_Image splash("splash.tga");
    G_Image screen(splash.getWidth(), splash.getHeight());
    // A pattern of squares 20 pixels wide, dark at (0, 0) and light at (20, 0), gives the blur
    // sharp edges to work on.
    for (unsigned y = 0; y < screen.getHeight(); ++y)
        for (unsigned x = 0; x < screen.getWidth(); ++x)
            screen.pixel(x, y) = (x / 20 + y / 20) % 2 ? G_Color(230, 230, 230) : G_Color(40, 90, 160);
    SplashFrames frames(splash, screen);
    frames.pasteLogo(G_Image("data\\splash\\p3.tga"));
    G_Image wide(splash.getWidth() * 2, 10);
    frames.pasteLogo(wide);  // wider than the splash: the outside part is dropped

    frames.drawFrame(0.5f);
    // Taken as an object of its own, since the frames drawn next are compared with it.
    const G_Image early = frames.frame();
    // The times rise from 0.65 to 2.3, so the frames are drawn in order as in a running splash.
    for (int i = 1; i <= 12; ++i)
        frames.drawFrame(0.5f + i * 0.15f);
    const G_Image& late = frames.frame();
    const QImage picture(reinterpret_cast<const uchar*>(late.getPixels()), static_cast<int>(late.getWidth()),
                         static_cast<int>(late.getHeight()), static_cast<int>(late.getWidth() * 4),
                         QImage::Format_RGB32);
    std::filesystem::create_directories(std::string(QZ_TEST_OUTPUT) + "/pictures");
    EXPECT_TRUE(picture.save(QString(QZ_TEST_OUTPUT) + "/pictures/splash_frame.png"));

    // The border row is never drawn; the fade goes on.
    EXPECT_EQ(late.pixel(0, 0).b, screen.pixel(0, 0).b);
    EXPECT_NE(early.pixel(200, 150).r, late.pixel(200, 150).r);
    // The window is centred: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    EXPECT_EQ(CSplashWnd::positionOn(QRect(0, 0, 1024, 768), QSize(400, 300)), QPoint(312, 234));
    // A number without a logo gives a null pointer, so a caller has to test the result before
    // loading it.
    EXPECT_EQ(SplashFrames::logoFile(9), nullptr);
    EXPECT_STREQ(SplashFrames::logoFile(4), "data\\splash\\p3.tga");
}

}  // namespace
