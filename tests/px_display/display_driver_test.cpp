// The display devices over the dx6 layer, headless: enumeration and modes, full-screen modes,
// locks, conversions, surfaces and their failures.
#include <px_display/G_Display.h>
#include <px_display/G_DisplayDriverException.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class DisplayDriverTest : public testing::Test {
protected:
    G_Display display{1};
    G_DisplayDriver& driver() { return *display.getFirstDriver(); }
};

TEST_F(DisplayDriverTest, EnumeratesThePrimaryDisplayWithItsModes)
{
    G_DisplayDriver* first = display.getFirstDriver();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPrimary());
    EXPECT_EQ(first->getGuid(), nullptr);
    EXPECT_EQ(display.getNextDriver(first) != nullptr, display.getDriverCount() > 1);
    EXPECT_TRUE(first->getCaps() & DDCAPS_3D);
    EXPECT_TRUE(first->getSurfaceCaps() & DDSCAPS_ZBUFFER);
    EXPECT_NE(first->getDirect3D(), nullptr);

    bool found16 = false, found32 = false;
    for (const G_DisplayMode& mode : first->getModes()) {
        EXPECT_GE(mode.width, 640u);
        EXPECT_FALSE(mode.refreshRates.empty());
        if (mode.width == 640 && mode.height == 480 && mode.bitsPerPixel == 16) {
            found16 = true;
            EXPECT_EQ(mode.depth, 2u);
            EXPECT_EQ(mode.redMask, 0xF800u);
            EXPECT_EQ(mode.greenMask, 0x07E0u);
            EXPECT_EQ(mode.blueMask, 0x001Fu);
        }
        if (mode.width == 640 && mode.height == 480 && mode.bitsPerPixel == 32) {
            found32 = true;
            EXPECT_EQ(mode.depth, 4u);
        }
    }
    EXPECT_TRUE(found16);
    EXPECT_TRUE(found32);
    EXPECT_EQ(G_Display(0).getFirstDriver(), nullptr);
}

// A picture written through a lock of the back buffer reads back through convert as 32-bit
// colours with full alpha, in either mode depth, and the memory-to-format conversion agrees.
TEST_F(DisplayDriverTest, WrittenPixelsConvertBackTo32Bit)
{
    struct Case {
        unsigned bits, depth;
        uint32_t red, white;  // in the mode's pixel format
    };
    for (const Case& c : {Case{16, 2, 0xF800, 0xFFFF}, Case{32, 4, 0xFF0000, 0xFFFFFF}}) {
        SCOPED_TRACE(c.bits);
        driver().setFullscreen(nullptr, 640, 480, c.bits, 2, 0);
        IDirectDrawSurface4* back = driver().getDrawBuffer();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(driver().getBPP(back), c.bits);
        EXPECT_EQ(driver().getDepth(back), c.depth);
        EXPECT_EQ(driver().getWidth(back), 640u);
        const int pitch = driver().getModulo(back);
        const unsigned bytes = c.bits / 8;

        // Two pixels made by the memory conversion from G_Color words (blue, green, red, alpha).
        const uint32_t colours[2] = {0xFFFF0000u, 0xFFFFFFFFu};
        uint8_t converted[8] = {};
        driver().convert(converted, back, colours, 8, 32, 2, 1);
        uint32_t red = 0, white = 0;
        std::memcpy(&red, converted, bytes);
        std::memcpy(&white, converted + bytes, bytes);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(white, c.white);

        auto* memory = static_cast<uint8_t*>(driver().lock(back, G_DisplayDriver::WAIT, G_DisplayDriver::WRITE_ONLY));
        ASSERT_NE(memory, nullptr);
        for (unsigned y = 0; y < 480; ++y)
            for (unsigned x = 0; x < 640; ++x)
                std::memcpy(memory + y * pitch + x * bytes, x < 320 ? &red : &white, bytes);
        driver().unlock(back);

        // A wait-only lock hands out memory without the picture, and nothing written there
        // reaches the surface.
        auto* scratch = static_cast<uint8_t*>(driver().lock(back, G_DisplayDriver::WAIT, G_DisplayDriver::SYNC_ONLY));
        ASSERT_NE(scratch, nullptr);
        std::memset(scratch, 0, static_cast<size_t>(pitch) * 480);
        driver().unlock(back);

        // The screenshot path: a rectangle straddling both halves, into 32-bit memory.
        std::vector<uint32_t> shot(4 * 2);
        driver().convert(shot.data(), 4 * 4, 32, RECT{0, 0, 4, 2}, back, RECT{318, 100, 322, 102});
        EXPECT_EQ(shot[0], 0xFFFF0000u);
        EXPECT_EQ(shot[1], 0xFFFF0000u);
        EXPECT_EQ(shot[2], 0xFFFFFFFFu);
        EXPECT_EQ(shot[7], 0xFFFFFFFFu);
        // Kept in the surface's own depth, the copy holds the surface's words.
        std::vector<uint8_t> raw(4 * bytes);
        driver().convert(raw.data(), static_cast<int>(4 * bytes), c.bits, RECT{0, 0, 4, 1}, back,
                         RECT{318, 0, 322, 1});
        uint32_t last = 0;
        std::memcpy(&last, raw.data() + 3 * bytes, bytes);
        EXPECT_EQ(last & 0xFFFFFF, c.white);  // the unused byte of XRGB is undefined
    }
    driver().restoreDisplayMode();
}

TEST_F(DisplayDriverTest, ModesTheDeviceDoesNotOfferAreRefused)
{
    struct Case {
        unsigned width, height, bits;
    };
    for (const Case& c : {Case{640, 480, 24}, Case{641, 480, 32}, Case{640, 480, 8}}) {
        try {
            driver().setFullscreen(nullptr, c.width, c.height, c.bits, 2, 0);
            ADD_FAILURE() << c.width << "x" << c.height << "x" << c.bits << " was accepted";
        } catch (G_DisplayDriverException_WrongMode* e) {
            EXPECT_NE(std::strstr(e->getErrorMessage(), "no mode"), nullptr);
        }
    }
    EXPECT_EQ(driver().getDrawBuffer(), nullptr);
}

// A mode change loses the surfaces made before it; copying from one restores it (a bounded
// number of times) instead of failing.
TEST_F(DisplayDriverTest, SurfacesLostByAModeChangeAreRestoredForACopy)
{
    driver().setFullscreen(nullptr, 640, 480, 32, 2, 0);
    IDirectDrawSurface4* title = driver().allocate(640, 480, G_DisplayDriver::SYSTEM_MEMORY, "Title screen");
    ASSERT_NE(title, nullptr);
    driver().setFullscreen(nullptr, 640, 480, 32, 2, 0);
    EXPECT_EQ(title->IsLost(), DDERR_SURFACELOST);
    driver().blit(driver().getDrawBuffer(), title, G_DisplayDriver::WAIT);
    EXPECT_TRUE(driver().isBlitDone(driver().getDrawBuffer(), title));
    EXPECT_NE(driver().lock(title), nullptr);
    driver().unlock(title);
    driver().free(title);
    driver().free(title);  // no longer ours: only logged
    driver().flip(G_DisplayDriver::WAIT);
    driver().restoreDisplayMode();
}

TEST_F(DisplayDriverTest, WindowModeDrawsIntoThePrimarySurface)
{
    driver().setWindow(nullptr, 320, 240);
    EXPECT_FALSE(driver().isFullscreen());
    EXPECT_EQ(driver().getDrawBuffer(), driver().getPrimary());
    EXPECT_EQ(driver().getWidth(), 320u);
    IDirectDrawSurface4* buffer = driver().allocate(320, 240, G_DisplayDriver::VIDEO_MEMORY, "render buffer");
    driver().blit(driver().getDrawBuffer(), buffer, G_DisplayDriver::NO_WAIT);  // presents
    try {
        driver().flip(G_DisplayDriver::WAIT);
        ADD_FAILURE() << "a window has nothing to flip";
    } catch (G_DisplayDriverException_DirectDrawError* e) {
        EXPECT_EQ(e->getResult(), DDERR_INVALIDOBJECT);
    }
    driver().free(buffer);
    driver().restoreDisplayMode();
}

TEST(DisplayDriverException, MessageNamesTheCallAndTheResult)
{
    struct Case {
        const char* call;
        HRESULT result;
        const char* message;
    };
    for (const Case& c : {Case{"Direct3D3->FindDevice", DDERR_NOTFOUND, "Direct3D3->FindDevice DDERR_NOTFOUND"},
                          Case{"texture:Lock ", DDERR_SURFACELOST, "texture:Lock DDERR_SURFACELOST"},
                          Case{"ValidateDevice ", static_cast<HRESULT>(0x80001234),
                               "ValidateDevice unknown error 0x80001234"}}) {
        try {
            G_throwDirectDrawError(c.call, c.result);
        } catch (G_DisplayException* e) {
            auto* error = dynamic_cast<G_DisplayDriverException_DirectDrawError*>(e);
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error->getErrorMessage(), c.message);
            EXPECT_EQ(error->getResult(), c.result);
        }
    }
}

}  // namespace
