// The engine operations of a rendering driver: initialisation, display modes, clearing,
// presenting and screenshots, and who owns the capability records.

#include "RecordingDriver.h"

#include "px_core/G_Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

using Calls = std::vector<std::string>;

namespace {
// Drivers built here are deleted by the test (no engine device exists to own them).
std::unique_ptr<RecordingDriver> makeDriver(const char* name = "Test Onboard")
{
    // The unique_ptr matters as much for the static m_initializedDriver as for memory: a driver
    // that leaked while initialised would stay registered there for the following tests.
    return std::make_unique<RecordingDriver>(name, "Adapter", P_Driver::Direct3DOnboard);
}

// Sets a 640 x 480 mode, which also initialises the driver when necessary, so most tests below
// never call init themselves.
void setMode(P_Driver& driver, unsigned bits = 16, unsigned buffering = 2)
{
    driver.setFullscreenMode(nullptr, 640, 480, bits, buffering, 0, nullptr, 0);
}
}

TEST(DriverEngine, InitBuildsTheCapsOnceAndKeepsOneDriverInitialised)
{
    auto first = makeDriver("first");
    auto second = makeDriver("second");
    first->init();
    EXPECT_EQ(P_Driver::m_initializedDriver, first.get());
    ASSERT_NE(first->getCaps(), nullptr);
    // Kept to show at the end that switching to another driver and back neither replaced nor
    // rebuilt the record.
    const P_DriverCaps* caps = first->getCaps();

    // Initialising another driver deinitialises the first; initialising the first again starts
    // over on the record it built.
    second->init();
    EXPECT_EQ(P_Driver::m_initializedDriver, second.get());
    first->init();
    EXPECT_EQ(first->calls, (Calls{"init 0", "deinit", "init 1"}));
    // The second driver was taken down by the first one's return, not by a call of its own.
    EXPECT_EQ(second->calls, (Calls{"init 0", "deinit"}));
    EXPECT_EQ(first->getCaps(), caps);

    first->deinit();
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
}

TEST(DriverEngine, FailedInitLeavesNoDriverInitialised)
{
    // One fault raises the engine's own exception, the other a standard one. Callers catch only
    // R_Exception*, so init has to turn bad_alloc into that type with a readable text.
    const struct {
        void (*fault)();
        const char* text;
    } faults[] = {
        {[] { R_raise("no device"); }, "no device"},
        {[] { throw std::bad_alloc(); }, "Out of system memory resources"},
    };
    for (const auto& fault : faults) {
        auto driver = makeDriver();
        driver->initFault = fault.fault;
        try {
            driver->init();
            // Reached only when init returns normally. Without it a missing exception would let
            // the test pass in silence.
            ADD_FAILURE() << "init went through";
        } catch (R_Exception* e) {
            EXPECT_STREQ(e->getErrorMessage(), fault.text);
        }
        EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
        // What DRV_init built before it failed is taken down again.
        EXPECT_EQ(driver->calls, (Calls{"init 0", "deinit"}));
        // The fault is still installed, so the initialisation that a mode change triggers fails
        // again. This comes after the comparison of the calls because it adds further entries to
        // them.
        EXPECT_THROW(setMode(*driver), R_Exception*);
        EXPECT_FALSE(driver->isModeSet());
    }
}

TEST(DriverEngine, FullscreenModeSetsTheModeValuesAndReplacesTheModeBefore)
{
    auto driver = makeDriver();
    // Seven buffers are asked for and the device is given 3, the upper limit visible in the
    // recorded call.
    driver->setFullscreenMode(nullptr, 800, 600, 32, 7, 85, nullptr, 0);
    setMode(*driver, 16, 2);
    // Shows the order that a mode change has to keep: the old mode is freed before the new one is
    // set, while the device is not initialised a second time.
    EXPECT_EQ(driver->calls, (Calls{"init 0", "setFullscreen 0 800x600x32 class 4 buffers 3 present 4", "freeMode",
                                    "setFullscreen 1 640x480x16 class 2 buffers 2 present 4"}));
    EXPECT_EQ(P_Driver::m_initializedDriver, driver.get());
    EXPECT_TRUE(driver->isModeSet());
    ASSERT_NE(driver->getTextureCaps(), nullptr);

    // Leaving the driver frees its mode before the device goes.
    driver->calls.clear();
    driver->deinit();
    EXPECT_EQ(driver->calls, (Calls{"freeMode", "deinit"}));
    EXPECT_FALSE(driver->isModeSet());
    // With no mode left this has to do nothing, so the count of calls stays at the two made by
    // deinit.
    driver->restoreDisplayMode();
    EXPECT_EQ(driver->calls.size(), 2u);
}

TEST(DriverEngine, ColourDepthsMapToDepthClassesAndImpossibleModesAreRefused)
{
    auto driver = makeDriver();
    const struct {
        unsigned bits, depthClass;
    } cases[] = {{16, 2}, {24, 3}, {32, 4}};
    // The same driver goes through all the depths, so each row also replaces the mode set by the
    // one before.
    for (const auto& c : cases) {
        setMode(*driver, c.bits);
        EXPECT_EQ(driver->getDepthClass(), c.depthClass) << c.bits;
        EXPECT_EQ(driver->getBitsPerPixel(), c.bits);
    }
    // An unknown depth or an empty size is refused before the mode in use is touched.
    driver->calls.clear();
    for (unsigned bits : {0u, 8u, 15u, 31u})
        EXPECT_THROW(setMode(*driver, bits), R_Exception*) << bits;
    EXPECT_THROW(driver->setFullscreenMode(nullptr, 0, 480, 16, 2, 0, nullptr, 0), R_Exception*);
    EXPECT_THROW(driver->setWindowMode(nullptr, 640, 0, nullptr), R_Exception*);
    // An empty list means that not even freeMode was called: the arguments are checked before the
    // old mode is given up, and the 32-bit mode from the loop stays in use.
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_TRUE(driver->isModeSet());
}

TEST(DriverEngine, RefusedModeLeavesNoMode)
{
    auto driver = makeDriver();
    // Here the arguments are valid and the device itself refuses, so the failure comes after
    // initialisation, unlike the refusals in the test above.
    driver->failMode = true;
    EXPECT_THROW(setMode(*driver), R_Exception*);
    EXPECT_FALSE(driver->isModeSet());
    const G_Color black(0, 0, 0);
    EXPECT_THROW(driver->swapScreen(), R_Exception*);
    EXPECT_THROW(driver->clearScreenBuffers(black), R_Exception*);
    driver->calls.clear();
    driver->deinit();
    // There is no freeMode before the deinit, because a mode that was never set must not be freed.
    EXPECT_EQ(driver->calls, (Calls{"deinit"}));
}

TEST(DriverEngine, WindowModeCopiesIntoTheWindowAtTheDesktopDepth)
{
    auto driver = makeDriver();
    // A window mode takes no colour depth from the caller. The 32 bits checked below come from the
    // driver's side, and the depth class follows from them as in a fullscreen mode.
    driver->setWindowMode(nullptr, 320, 200, nullptr);
    EXPECT_EQ(driver->getPresentationMode(), P_Driver::PresentWindowCopy);
    EXPECT_EQ(driver->getBitsPerPixel(), 32u);
    EXPECT_EQ(driver->getDepthClass(), 4u);
    EXPECT_EQ(driver->calls, (Calls{"init 0", "setWindow 0"}));
}

// Only the current back buffer can be cleared, so a swap between two clears brings up the next
// one. A chain of n buffers takes n clears and n - 1 swaps, for example three clears and two swaps
// for three buffers.
TEST(DriverEngine, ClearScreenBuffersClearsEveryBufferOfTheChain)
{
    const G_Color red(255, 0, 0);
    const std::string clear = "clear 0,0,640,480 mode 2 red 255";
    const std::string swap = "swap 0,0,640,480";
    const struct {
        unsigned buffering;
        Calls calls;
    } cases[] = {
        {1, {clear}},
        {2, {clear, swap, clear}},
        {3, {clear, swap, clear, swap, clear}},
    };
    auto driver = makeDriver();
    for (const auto& c : cases) {
        setMode(*driver, 16, c.buffering);
        // Drops the entries of the mode change so that only the clearing is compared.
        driver->calls.clear();
        driver->clearScreenBuffers(red);
        EXPECT_EQ(driver->calls, c.calls) << c.buffering;
    }
    driver->calls.clear();
    driver->swapScreen();
    EXPECT_EQ(driver->calls, (Calls{swap}));
}

TEST(DriverEngine, ScreenShotTakesARectangleInsideTheScreenIntoAnImageOfItsSize)
{
    auto driver = makeDriver();
    setMode(*driver);
    driver->calls.clear();
    G_Image image(256, 64);
    // Right and bottom are exclusive: 0 to 256 is 256 pixels wide, which matches the image
    // exactly.
    RECT rect{0, 0, 256, 64};
    driver->getScreenShot(&image, rect);
    EXPECT_EQ(driver->calls, (Calls{"getScreen 0,0,256,64"}));

    const struct {
        RECT rect;
        unsigned width, height;
    } refused[] = {
        {{0, 0, 256, 64}, 256, 32},     // image of another size
        {{600, 0, 700, 64}, 100, 64},   // leaves the screen on the right
        {{0, 450, 256, 514}, 256, 64},  // and at the bottom
        {{-1, 0, 255, 64}, 256, 64},    // starts before it
        {{10, 10, 10, 20}, 0, 10},      // empty
    };
    for (const auto& c : refused) {
        // The empty rectangle has width 0, so its image is made one pixel wide. The other rows
        // differ from a valid request in one respect each.
        G_Image wrong(c.width ? c.width : 1, c.height);
        RECT r = c.rect;
        EXPECT_THROW(driver->getScreenShot(&wrong, r), R_Exception*) << r.left << "," << r.top;
    }
    EXPECT_THROW(driver->getScreenShot(nullptr, rect), R_Exception*);
    // The one entry is the successful shot at the top, so the refused requests never reached the
    // device.
    EXPECT_EQ(driver->calls.size(), 1u);
}

TEST(DriverEngine, GammaReachesTheDeviceOnlyWithAMode)
{
    auto driver = makeDriver();
    driver->setGamma(1.5f);
    EXPECT_TRUE(driver->calls.empty());
    setMode(*driver);
    driver->calls.clear();
    driver->setGamma(0.8f);
    ASSERT_EQ(driver->calls.size(), 1u);
    // Compares only the beginning of the entry, because the number of digits printed after 0.8 is
    // of no interest here.
    EXPECT_EQ(driver->calls[0].rfind("setGamma 0.8", 0), 0u) << driver->calls[0];
}

TEST(DriverEngine, TextureFormatsFollowTheTextureColourMode)
{
    auto driver = makeDriver();
    EXPECT_EQ(driver->getTextureFormat(1, false), nullptr);  // no mode yet, no record
    setMode(*driver);
    const P_TextureCaps* caps = driver->getTextureCaps();
    // The first argument picks the family, 1 for the normal formats and 2 for the maximum ones,
    // and the flag picks the member with alpha.
    EXPECT_EQ(driver->getTextureFormat(1, false), caps->normalFormat);
    EXPECT_EQ(driver->getTextureFormat(1, true), caps->normalAlphaFormat);
    EXPECT_EQ(driver->getTextureFormat(2, false), caps->maximumFormat);
    EXPECT_EQ(driver->getTextureFormat(2, true), caps->maximumAlphaFormat);
    EXPECT_EQ(driver->getTextureFormat(2, true)->getBitsPerPixel(), 32u);
}

TEST(DriverEngine, DriverKeepsItsOwnCopiesOfTheTexts)
{
    char name[32] = "Changing Name";
    RecordingDriver driver(name, "Adapter", P_Driver::Direct3DExternal);
    // Changes the caller's buffer after construction. A driver that had stored only the pointer
    // would now answer "Xhanging Name".
    name[0] = 'X';
    EXPECT_STREQ(driver.getTypeName(), "Changing Name");
    EXPECT_STREQ(driver.getAdapterDescription(), "Adapter");
    EXPECT_STREQ(driver.getDriverName(), "recorder");
    EXPECT_EQ(driver.getID(), P_Driver::Direct3DExternal);
    // Only a Direct3D driver answers the accessors of its device.
    EXPECT_EQ(driver.getDisplayDriver(), nullptr);
    EXPECT_EQ(driver.getBackBuffer(), nullptr);
    EXPECT_EQ(driver.getD3DDevice(), nullptr);
}

TEST(DriverEngine, DriverOwnsItsCapabilityRecords)
{
    // Counts its own destructions in an int that lives outside the driver's scope, so the total
    // can still be read after the driver is gone.
    struct CountedCaps : RecordingCaps {
        explicit CountedCaps(int& deleted) : deleted(deleted) {}
        ~CountedCaps() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    {
        auto driver = makeDriver();
        driver->adoptCaps(new CountedCaps(deleted));
        // Taking a new record deletes the one held before, which brings the count to 1.
        driver->adoptCaps(new CountedCaps(deleted));
        EXPECT_EQ(deleted, 1);
        // Deleting the old record without comparing the pointers first would leave the driver
        // holding freed memory here.
        driver->adoptCaps(driver->getCaps());  // the same record again stays
        EXPECT_EQ(deleted, 1);
    }
    // The second deletion is the driver's destructor releasing the record it still held.
    EXPECT_EQ(deleted, 2);
}

TEST(DriverEngine, DeletedInitialisedDriverIsNoLongerInitialised)
{
    auto driver = makeDriver();
    driver->init();
    // init deinitialises whichever driver m_initializedDriver names, so a pointer left behind here
    // would make the next init call into a deleted object.
    driver.reset();
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
}
