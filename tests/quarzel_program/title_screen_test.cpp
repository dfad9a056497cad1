// Title screens drawn by the engine into the Direct3D driver's back buffer (no window), and the
// texts they show.

#include "os/ProfileStore.h"
#include "dx6/Types.h"
#include "px_core/G_FColor.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"
#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/UnbuiltTest.h"

#include "afx_widgets/CDC.h"
#include "quarzel_windows/TitleTextsGdi.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Draws title screens through the app, document and driver, then reads the pixels or labels back.
// SetUp builds a fresh app and document for each test and hooks them into the static state of
// BaseElement and RunParameters; the drawing tests then bring up a device and a display mode.
// Tests choose what runs by editing the document's template through settings(), and look elements
// up by id. The device is a local of the test that needs it, while the app and document belong to
// the fixture.
class TitleScreen : public testing::Test {
protected:
    void SetUp() override
    {
        // The picture name data\title01.jpg is relative, so the working directory has to be the
        // distribution folder before a test loads it.
        std::filesystem::current_path(QZ_DIST_DIR);
        installUnbuiltTestFactories();
        app = std::make_unique<CQuarzelApp>();
        app->setProfileStore(std::make_unique<MemoryProfileStore>());
        document = std::make_unique<CQuarzelDoc>();
        document->OnNewDocument();
        // The app gets a raw pointer while the fixture keeps ownership, which is why TearDown has
        // to clear it.
        app->setActiveDocument(document.get());
        RunParameters::instance() = RunParameters{};
        BaseElement::setActiveDocument(document.get());
    }
    void TearDown() override
    {
        // The test's own P_Device is already destroyed here, so the shared run parameters are
        // reset rather than carried into the next test.
        RunParameters::instance() = RunParameters{};
        app->setActiveDocument(nullptr);
    }

    Struct_Template& settings() { return document->project->templateFile.settings; }

    // The device's on-board driver in a single-buffered 32-bit mode of that size with its first
    // depth format, and the run parameters of that mode; none without the driver.
    static P_Driver* startOnBoard(P_Device& device, unsigned width, unsigned height)
    {
        // Ends with null when the list runs out; the callers turn that into a failed assertion
        // instead of drawing without a driver.
        P_Driver* driver = device.getFirstDriver();
        while (driver && driver->getID() != P_Driver::Direct3DOnboard)
            driver = device.getNextDriver(driver);
        if (!driver)
            return nullptr;
        // init comes first because the depth format passed to the mode is taken from the
        // capabilities read after it.
        driver->init();
        P_ZBufferFormat* z = driver->getCaps()->getZBufferFormats().first()[0];
        // The 32 and the 1 are the colour depth and frame buffer count repeated to BaseElement
        // below. Both sides must agree, since labels are built from BaseElement's values and not
        // from the driver's mode.
        driver->setFullscreenMode(nullptr, width, height, 32, 1, 0, z, 0);
        BaseElement::setDevice(&device);
        BaseElement::setDriver(driver);
        BaseElement::setResolution(width, height);
        BaseElement::setColorDepth(32);
        BaseElement::setFrameBufferCount(1);
        BaseElement::setZBufferFormat(z);
        return driver;
    }

    std::unique_ptr<CQuarzelApp> app;
    std::unique_ptr<CQuarzelDoc> document;
};

TEST_F(TitleScreen, TimeLeftCountsFromThisTestToTheEndOfTheRun)
{
    settings().selectedCount = 3;
    settings().selectedTests[0] = 3;
    settings().selectedTests[1] = 1;
    settings().selectedTests[2] = 2;  // 24, 35 and 50 seconds, run in catalogue order
    // Test 1 runs first and counts all three, 24 + 35 + 50 = 109 seconds, shown as 2min. Test 3
    // runs last and counts only itself. Had the stored order 3, 1, 2 been followed, test 3 would
    // have counted all 109 seconds and shown 2min too.
    EXPECT_STREQ(document->findElementById(1)->remainingTimeLabel(), "0h 2min");
    EXPECT_STREQ(document->findElementById(3)->remainingTimeLabel(), "0h 1min");

    // Minutes round up without carrying into the hours: 3599.5 seconds stay at 0 hours and show
    // 60min, and an exact hour shows 1min, not 0min.
    const struct {
        float seconds;
        const char* label;
    } edges[] = {{120.0f, "0h 2min"}, {3599.5f, "0h 60min"}, {3600.0f, "1h 1min"}};
    // With a single test selected, the label depends on that test's estimate alone.
    settings().selectedCount = 1;
    settings().selectedTests[0] = 1;
    for (const auto& edge : edges) {
        document->findElementById(1)->setEstimatedSeconds(edge.seconds);
        EXPECT_STREQ(document->findElementById(1)->remainingTimeLabel(), edge.label) << edge.seconds;
    }
    // The last edge left an estimate of 3600 seconds in place, so this shows looping replacing a
    // valid time.
    settings().benchmarkLooping = 1;
    EXPECT_STREQ(document->findElementById(1)->remainingTimeLabel(), "Looping infinitely");
}

TEST_F(TitleScreen, At800x600ThePictureIsCentredAndTheTitleStartsAt300By271)
{
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_Driver* driver = startOnBoard(device, 800, 600);
    ASSERT_NE(driver, nullptr);
    P_ZBufferFormat* z = BaseElement::getZBufferFormat();
    settings().cpuOptimization = 3;

    BaseElement& game1 = *document->findElementById(1);
    // The depth is read from the format because startOnBoard takes whichever one the driver lists
    // first; one frame buffer shows as SB.
    EXPECT_STREQ(BaseElement::settingsLabel(), ("800x600x32 Z" + std::to_string(z->getDepth()) + " SB Intel(r) processor").c_str());
    game1.showTitleScreen("data\\title01.jpg", "Game 1 - Race", nullptr, G_FColor(255, 255, 255, 255));
    G_Image shot(800, 600);
    RECT all{0, 0, 800, 600};
    // Taken before any loading bar is drawn, so the pixel checks further down see the plain title
    // screen.
    driver->getScreenShot(&shot, all);

    // The loading bar over the saved title screen: none below 0, 200 pixels from 1 up.
    BaseElement::createTitleSurface(true);
    // Drawn again now that the title surface exists; the first drawing came before it.
    game1.showTitleScreen("data\\title01.jpg", "Game 1 - Race", nullptr, G_FColor(255, 255, 255, 255));
    // Each call draws the bar, takes its own screenshot and counts the lit pixels along screen row
    // 390, from column 300 up to 559.
    const auto barPixels = [&](float fraction) {
        BaseElement::showLoadingProgress(fraction);
        G_Image bar(800, 600);
        driver->getScreenShot(&bar, all);
        unsigned lit = 0;
        // The font draws its bar segments in light blue.
        for (unsigned x = 300; x < 560; ++x)
            lit += bar.pixel(x, 60 + 330).b > 180 && bar.pixel(x, 60 + 330).r < 160 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(barPixels(-0.5f), 0u);
    EXPECT_NEAR(barPixels(2.0f), 200u, 32u);
    // Half comes after full on purpose of the check: if the bar were only painted over the
    // previous one, this would still count about 200.
    EXPECT_NEAR(barPixels(0.5f), 100u, 32u);
    BaseElement::releaseTitleSurface();
    driver->deinit();

    // QImage uses the pixels in place without copying them, so shot has to outlive picture. A row
    // is 800 pixels of 4 bytes.
    const QImage picture(reinterpret_cast<const uchar*>(shot.getPixels()), 800, 600, 800 * 4, QImage::Format_RGB32);
    std::filesystem::create_directories(std::string(QZ_TEST_OUTPUT) + "/pictures");
    EXPECT_TRUE(picture.save(QString(QZ_TEST_OUTPUT) + "/pictures/title_screen_800x600.png"));

    const G_Image title("data\\title01.jpg");
    // Allows a difference of 2 per channel, so slight rounding in the colours does not count;
    // alpha is not compared.
    const auto same = [](const G_Color& a, const G_Color& b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    // The 640x480 picture is centred: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60. The second
    // point, near the opposite corner, would miss if the picture were scaled.
    EXPECT_TRUE(same(shot.pixel(80 + 5, 60 + 5), title.pixel(5, 5))) << "the picture's corner at (80, 60)";
    EXPECT_TRUE(same(shot.pixel(80 + 630, 60 + 470), title.pixel(630, 470)));
    EXPECT_TRUE(same(shot.pixel(79, 300), G_Color(0, 0, 0))) << "black beside the picture";
    // Outside a batch run this area is blank. Every 7th row and 13th column is sampled, and the
    // first mismatch ends the test.
    for (unsigned y = 348; y <= 369; y += 7)
        for (unsigned x = 50; x <= 209; x += 13)
            ASSERT_TRUE(same(shot.pixel(80 + x, 60 + y), G_Color(0, 0, 0))) << "batch area " << x << "," << y;

    // The title's ink: pixels the text changed in the band of the title line.
    unsigned left = UINT_MAX, top = UINT_MAX;
    // Takes the smallest column and row that differ from the picture. With no text at all both
    // stay UINT_MAX and the upper limits below fail.
    for (unsigned y = 250; y < 300; ++y)
        for (unsigned x = 250; x < 700; ++x)
            if (!same(shot.pixel(x, y), title.pixel(x - 80, y - 60))) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_GE(left, 300u);
    EXPECT_LE(left, 304u);
    EXPECT_GE(top, 271u);
    EXPECT_LE(top, 281u);
}

// The lowest row of a band (picture rows top to bottom, columns left to right) in which `inked`
// holds; -1 when none does.
template <typename Inked>
int lowestInkedRow(int top, int bottom, int left, int right, Inked inked)
{
    // Scans upwards, so the first hit is the lowest row. The bottom row is included, the right
    // column is not.
    for (int y = bottom; y >= top; --y)
        for (int x = left; x < right; ++x)
            if (inked(x, y))
                return y;
    return -1;
}

// In a batch run at 1024x768: every engine line stands one pixel below the same line drawn with
// GDI and level with its row label in the picture; the batch counter stays within its row and the
// time left inside the panel.
TEST_F(TitleScreen, EngineLinesStandOnePixelBelowTheGdiLinesAndLevelWithTheirLabels)
{
    // Qt reads the platform when the application object is created, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "title_screen_test";
    char* argv[] = {name, nullptr};
    QGuiApplication gui(argc, argv);
    // The picture's corner on the screen: X = (1024 - 640) / 2 = 192 and Y = (768 - 480) / 2 =
    // 144.
    constexpr int W = 1024, H = 768, X = (W - 640) / 2, Y = (H - 480) / 2;
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_Driver* driver = startOnBoard(device, W, H);
    ASSERT_NE(driver, nullptr);
    settings().selectedCount = 1;
    settings().selectedTests[0] = 1;
    settings().repeatCount = 1;
    // Set before drawing, because the batch counter appears only in a batch run.
    app->runState = CQuarzelApp::BatchRun;
    document->runsSaved = 0;
    document->totalCombinations = 12;

    BaseElement& game1 = *document->findElementById(1);
    game1.showTitleScreen("data\\title01.jpg", "Game 1 - Race", nullptr, G_FColor(255, 255, 255, 255));
    G_Image shot(W, H);
    RECT all{0, 0, W, H};
    driver->getScreenShot(&shot, all);
    driver->deinit();
    QImage gdi(W, H, QImage::Format_RGB32);
    gdi.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is saved and its pixels are read.
        QPainter painter(&gdi);
        CDC dc(painter);
        drawTitleTextsGdi(game1, dc, X, Y, "Game 1 - Race");
    }
    app->runState = CQuarzelApp::Idle;
    const QImage engine(reinterpret_cast<const uchar*>(shot.getPixels()), W, H, W * 4, QImage::Format_RGB32);
    std::filesystem::create_directories(std::string(QZ_TEST_OUTPUT) + "/pictures");
    EXPECT_TRUE(engine.save(QString(QZ_TEST_OUTPUT) + "/pictures/title_screen_1024x768_batch.png"));
    EXPECT_TRUE(gdi.save(QString(QZ_TEST_OUTPUT) + "/pictures/title_texts_gdi_1024x768_batch.png"));

    const G_Image title("data\\title01.jpg");
    // Text is white and bright; the picture's labels are light blue.
    const auto textInk = [&](int x, int y) {
        // Coordinates are those of the picture. Comparing with the picture beneath keeps its own
        // bright spots out: an untouched red of 200 is not above 200 + 60, while white text over a
        // red of 120 is.
        const G_Color& c = shot.pixel(static_cast<unsigned>(X + x), static_cast<unsigned>(Y + y));
        const G_Color& under = title.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return c.r > 160 && c.r > under.r + 60;
    };
    const auto gdiInk = [&](int x, int y) { return qRed(gdi.pixel(X + x, Y + y)) > 160; };
    const auto labelInk = [&](int x, int y) {
        return title.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y)).b > 150;
    };
    // The lowest ink of a line is its baseline where no letter descends: "Display" does, and
    // the batch counter stands lower than its label, where the picture blanks outside batch runs.
    const struct {
        // Row 211 is the 271 of the 800x600 test less the picture's offset of 60.
        const char* line;
        int y;  // the engine line's row in the picture
        bool levelWithLabel;
    } lines[] = {{"title", 211, true},
                 {"settings", 247, false},
                 {"batch counter", 355, false},
                 {"test counter", 391, true},
                 {"time left", 427, true}};
    for (const auto& line : lines) {
        // Each band holds one line: from its own row to the next line's.
        const int top = line.y - 4, bottom = line.y + 26;
        // For the title the band is rows 207 to 237, ending before the settings band starts at
        // 243. Text lies right of column 220, labels left of 205.
        const int engineBase = lowestInkedRow(top, bottom, 220, 620, textInk);
        const int gdiBase = lowestInkedRow(top, bottom, 220, 620, gdiInk);
        // A line that was not drawn gives -1 and stops here, before the comparisons.
        ASSERT_GE(engineBase, 0) << line.line;
        ASSERT_GE(gdiBase, 0) << line.line;
        EXPECT_EQ(engineBase, gdiBase + 1) << line.line;
        if (line.levelWithLabel) {
            const int labelBase = lowestInkedRow(top, bottom, 50, 205, labelInk);
            EXPECT_NEAR(engineBase, labelBase, 2) << line.line;
        }
    }
    // The scan reaches past row 369 to catch an overflow but stops at 380, short of the test
    // counter at 391.
    EXPECT_LE(lowestInkedRow(348, 380, 220, 620, textInk), 369) << "the batch counter leaves its row";
    EXPECT_LT(lowestInkedRow(420, 479, 220, 620, textInk), 452) << "the time left leaves the panel";
}

TEST_F(TitleScreen, PreuploadPutsTheTexturesOfEveryFullyMappedMaterialIntoTheDevice)
{
    ASSERT_TRUE(R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/yr_math_scalar.so"));
    // Makes the Celeron driver the active one before the device is asked for its matching CPU
    // driver.
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            Sys->setActiveCPUDriver(d);
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    ASSERT_EQ(device.initMatchingCPUDriver(), 1);
    P_Driver* driver = device.getFirstDriver();
    // The search is repeated here because startOnBoard fixes the mode at one frame buffer and this
    // test uses two.
    while (driver && driver->getID() != P_Driver::Direct3DOnboard)
        driver = device.getNextDriver(driver);
    ASSERT_NE(driver, nullptr);
    driver->init();
    driver->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, driver->getCaps()->getZBufferFormats().first()[0], 0);
    BaseElement::setDevice(&device);
    BaseElement::setDriver(driver);

    G_Image colour(16, 16), alpha(16, 16);
    // Two maps over the same images, so each must be uploaded in its own right. They are declared
    // before the materials and therefore outlive them.
    P_Map first(&colour, &alpha), second(&colour, &alpha);
    P_Material one, two, missing;
    // The cast gives the third pair the same type as the others, which the braced list needs.
    for (auto [material, map] : {std::pair{&one, &first}, std::pair{&two, &second}, std::pair{&missing, (P_Map*)nullptr}}) {
        material->init(1, 1, 0);
        material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_POINT, P_Map::BITS_32, 0);
        material->setTexture(0, map);
    }
    // Setting a texture uploads nothing yet, so the later checks can be credited to
    // preuploadTextures, which must also get past the material without a map.
    ASSERT_FALSE(first.isInTextureMemory());
    BaseElement::preuploadTextures();
    EXPECT_TRUE(first.isInTextureMemory());
    EXPECT_TRUE(second.isInTextureMemory());

    // Device-side material data is released while the driver is still up.
    P_Material::releaseDeviceMaterialInfos();
    driver->restoreDisplayMode();
    driver->deinit();
}

}  // namespace
