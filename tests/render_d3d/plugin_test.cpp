// The Direct3D plug-in as the engine loads it: registration, the capability tests and record
// under each capability profile, display modes with clearing and read-back, and the typed
// accessors the application uses.
#include "TestLog.h"

#include <qe_drv_d3d/P_D3DDriverCaps.h>

#include <px_core/G_Color.h>
#include <px_display/G_DisplayDriver.h>
#include <px_core/G_Image.h>
#include <qe_core/P_Device.h>

#include <dx6/Direct3D.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Shares one P_Device among the tests of the suite: it is built from the qedriver directory before
// the first test and deleted after the last. Each test looks up its driver by id, initialises it,
// and then checks the capability record, the Direct3D device or pixels read back. Because the
// device and its drivers outlive a single test, TearDown() has to put back the state that a test
// changed.
class PluginTest : public testing::Test {
protected:
    static void SetUpTestSuite() { device = new P_Device(std::string(QZ_DIST_DIR) + "/qedriver"); }
    static void TearDownTestSuite()
    {
        delete device;
        device = nullptr;
    }
    void TearDown() override
    {
        // Some tests end with their driver still initialised, and a failed ASSERT returns early
        // from the others, so whatever driver is still active is shut down here before the next
        // test starts.
        if (P_Driver::m_initializedDriver)
            P_Driver::m_initializedDriver->deinit();
        // The environment belongs to the whole process; a profile left set here would shape the
        // capability record of later tests.
        unsetenv("DX6_PROFILE");
    }

    // Walks the device's driver list and returns the first entry with this id, or null when there
    // is none. Callers check for null before they use the result.
    static P_Driver* driver(P_Driver::DriverID id)
    {
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == id)
                return d;
        return nullptr;
    }
    // The cast is unchecked: d must not be null and its caps object must really be a
    // P_D3DDriverCaps.
    static P_D3DDriverCaps& capsOf(P_Driver* d) { return *static_cast<P_D3DDriverCaps*>(d->getCaps()); }

    static P_Device* device;
};
P_Device* PluginTest::device = nullptr;

TEST_F(PluginTest, RegistersTheSoftwareAndOnboardDriversOfThePrimaryDisplay)
{
    P_Driver* software = driver(P_Driver::Direct3DSoftware);
    P_Driver* onboard = driver(P_Driver::Direct3DOnboard);
    ASSERT_NE(software, nullptr);
    ASSERT_NE(onboard, nullptr);
    EXPECT_STREQ(software->getTypeName(), "Direct3D Software");
    EXPECT_STREQ(software->getAdapterDescription(), "Direct3D Software");
    EXPECT_STREQ(software->getDriverName(), "Software");
    EXPECT_STREQ(software->getVersionText(), "N/A");
    EXPECT_STREQ(onboard->getTypeName(), "Direct3D Onboard");
    // The onboard driver carries the GL device's texts; its version has the four-part form.
    EXPECT_STRNE(onboard->getAdapterDescription(), "N/A");
    // sscanf returns how many numbers it converted, so 4 means that all four dotted parts were
    // there; a text such as "N/A" would give 0.
    unsigned parts[4];
    EXPECT_EQ(std::sscanf(onboard->getVersionText(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 4);
    // Nothing of the display exists before the driver is initialised.
    EXPECT_EQ(onboard->getDisplayDriver(), nullptr);
}

TEST_F(PluginTest, InitLogsTheCapabilityTestsAndFillsTheRecord)
{
    TestLog log;
    P_Driver* onboard = driver(P_Driver::Direct3DOnboard);
    ASSERT_NE(onboard, nullptr);
    onboard->init();
    const std::string text = log.text();
    // Each text is looked for on its own, so the order of the messages is not tested. The line
    // ends inside the texts matter: "stages 8\n" does not match a count of 80.
    for (const char* expected :
         {"\ntesting driver:", "driver not certified\n", "no gamma control\n", "PCI\n", "max texture blend stages 8\n",
          "D3DTEXOPCAPS_ADD\n", "D3DTEXOPCAPS_BLENDTEXTUREALPHA\n", "3d clipping\n", "16 bit rendering\n",
          "32 bit rendering\n", "backface cull none (preferred)\n", "z compare lessequal\n", "z buffer\n",
          "no w buffer\n", "no fog table\n", "vertex fog\n", "additive\n", "alphablend\n",
          "FILTER_MAGFLINEAR         FILTER_MINFLINEAR\n", "texture address clamp\n", "driver passed tests\n\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    P_D3DDriverCaps& caps = capsOf(onboard);
    EXPECT_EQ(caps.valid, 1);
    EXPECT_EQ(caps.hardwareDevice, 1);
    EXPECT_EQ(caps.primaryDisplay, 1);
    EXPECT_EQ(caps.displayWord, 0);
    // Copying the array into a vector makes its length part of the comparison and lets a failure
    // print the elements.
    EXPECT_EQ(std::vector<int>(std::begin(caps.modeWords), std::end(caps.modeWords)), (std::vector<int>{4, 4}));
    EXPECT_EQ(std::vector<int>(std::begin(caps.shadingWords), std::end(caps.shadingWords)),
              (std::vector<int>{1, 1, 1, 0, 1, 1}));
    EXPECT_FLOAT_EQ(caps.xOffset, -0.5f);
    EXPECT_EQ(caps.simultaneousTextures, 4u);
    EXPECT_EQ(caps.blendStages, 8u);
    EXPECT_EQ(caps.depthBuffering, 1);
    EXPECT_EQ(caps.zCompareFunction, static_cast<unsigned>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(caps.cullMode, D3DCULL_NONE);
    EXPECT_EQ(caps.wBuffer, 0);
    // One sum covers three fog flags: it is 0 when none of them is set.
    EXPECT_EQ(caps.fogTable + caps.rangeFog + caps.wFog, 0);
    EXPECT_EQ(caps.multiplicativeSourceBlend, static_cast<unsigned>(D3DBLEND_DESTCOLOR));
    EXPECT_EQ(caps.alphaDestinationBlend, static_cast<unsigned>(D3DBLEND_INVSRCALPHA));
    EXPECT_TRUE(caps.canRenderToThisBPP(16));
    EXPECT_FALSE(caps.canRenderToThisBPP(8));
    EXPECT_GE(caps.largestModeWidth, 640u);
    EXPECT_FALSE(caps.getModes().isEmpty());
    EXPECT_EQ(caps.getZBufferFormats().count(), 3u);  // 16, 24 and 32 bits

    // Initialising again keeps the record.
    onboard->init();
    // Compares addresses, not contents: a reference taken before the second init(), such as caps,
    // must still refer to the driver's current record.
    EXPECT_EQ(&capsOf(onboard), &caps);
}

// Each capability profile shows in the record, and ValidateDevice answers the stage set-up that
// the record says the device cannot run as the profile says.
TEST_F(PluginTest, EachProfileChangesTheRecordAndValidation)
{
    struct Case {
        const char* profile;
        unsigned textures;
        int anisotropic, bilinearMipPoint;
        HRESULT twoStages, anisotropicFilter, bilinearWithMipPoint;
    };
    // Each row after "full" takes away one capability and changes one validation result. With
    // "one-texture" the two-stage set-up fails, while both filter checks still pass because they
    // use a single stage.
    const Case cases[] = {
        {"full", 4, 1, 1, D3D_OK, D3D_OK, D3D_OK},
        {"one-texture", 1, 1, 1, D3DERR_TOOMANYOPERATIONS, D3D_OK, D3D_OK},
        {"no-anisotropy", 4, 0, 1, D3D_OK, D3DERR_UNSUPPORTEDTEXTUREFILTER, D3D_OK},
        {"no-bilinear-mip", 4, 1, 0, D3D_OK, D3D_OK, D3DERR_UNSUPPORTEDTEXTUREFILTER},
    };
    P_Driver* software = driver(P_Driver::Direct3DSoftware);
    ASSERT_NE(software, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // Has to come before DRV_init(), which builds the record under the profile. The last
        // argument, 1, overwrites the value left by the previous case.
        setenv("DX6_PROFILE", c.profile, 1);
        // A first initialisation builds the record; the mode set-up below finds the device again.
        software->DRV_init(0);
        P_D3DDriverCaps& caps = capsOf(software);
        EXPECT_EQ(caps.simultaneousTextures, c.textures);
        EXPECT_EQ(caps.filterAnisotropic, c.anisotropic);
        EXPECT_EQ(caps.filterBilinearMipPoint, c.bilinearMipPoint);
        EXPECT_EQ(caps.hardwareDevice, 0);
        software->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, capsOf(software).getZBufferFormats().first()[0], 0);
        IDirect3DDevice3* d3d = software->getD3DDevice();
        ASSERT_NE(d3d, nullptr);
        G_DisplayDriver* display = software->getDisplayDriver();
        DDSURFACEDESC2 t{};
        // DirectDraw requires the structure's size to be filled in, and dwFlags names the fields
        // that hold values; the rest stay zero from the initialiser.
        t.dwSize = sizeof(t);
        t.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        t.dwWidth = t.dwHeight = 8;
        t.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        IDirectDrawSurface4* surface = display->allocateEx(t, "validation texture");
        IDirect3DTexture2* texture = nullptr;
        // QueryInterface adds a reference of its own, so the texture interface is released
        // separately from the surface at the end of the case.
        ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), DD_OK);

        const auto validate = [&]() {
            DWORD passes = 0;
            return d3d->ValidateDevice(&passes);
        };
        // Both stages multiply their texture by an input and use point filtering without mipmaps,
        // so the first validation depends on the number of stages and not on a filter capability.
        for (DWORD stage = 0; stage < 2; ++stage) {
            d3d->SetTexture(stage, texture);
            d3d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d3d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            // Stage 0 has no earlier result to build on and takes the diffuse colour; stage 1
            // takes the output of stage 0.
            d3d->SetTextureStageState(stage, D3DTSS_COLORARG2, stage ? D3DTA_CURRENT : D3DTA_DIFFUSE);
            d3d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d3d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d3d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTFG_POINT);
            d3d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTFN_POINT);
            d3d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTFP_NONE);
        }
        // The first disabled stage ends the chain, so exactly stages 0 and 1 are active in the
        // next validation.
        d3d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        EXPECT_EQ(validate(), c.twoStages);
        // Back to one stage with one texture, so that a device limited to a single texture passes
        // the two filter checks below.
        d3d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d3d->SetTexture(1, nullptr);
        d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_ANISOTROPIC);
        d3d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
        // Linear mip filtering keeps this check apart from the next one, which needs bilinear
        // filtering together with point mip selection.
        d3d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
        EXPECT_EQ(validate(), c.anisotropicFilter);
        d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        d3d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        d3d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
        EXPECT_EQ(validate(), c.bilinearWithMipPoint);

        // Undone in reverse: the device lets go of the texture, then the interface is released,
        // then the display frees the surface. The driver goes last, so the next case initialises
        // it afresh under its own profile.
        d3d->SetTexture(0, nullptr);
        texture->Release();
        display->free(surface);
        software->deinit();
    }
}

// Full-screen modes of either depth clear to exactly the colour asked for, and a screenshot
// comes back as 32-bit colours with full alpha.
TEST_F(PluginTest, ClearedModesReadBackTheClearColour)
{
    struct Case {
        P_Driver::DriverID id;
        unsigned width, height, bits;
        G_Color colour;  // exact in the mode's format
    };
    // The 16-bit colours lie on levels that a 5-6-5 format can hold, scaled to 255 and rounded:
    // red 8 * 255 / 31 gives 66, green 16 * 255 / 63 gives 65, blue 24 * 255 / 31 gives 197. Other
    // values would come back changed and fail the exact comparison.
    const Case cases[] = {
        {P_Driver::Direct3DOnboard, 640, 480, 16, G_Color(66, 65, 197)},
        {P_Driver::Direct3DOnboard, 800, 600, 32, G_Color(0x10, 0x20, 0x30)},
        {P_Driver::Direct3DSoftware, 640, 480, 16, G_Color(255, 0, 66)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits << " driver " << c.id);
        P_Driver* d = driver(c.id);
        ASSERT_NE(d, nullptr);
        d->init();
        P_ZBufferFormat* z = capsOf(d).getZBufferFormats().first()[0];
        // The device has no w-buffer: the request is dropped and the z-buffer used.
        d->setFullscreenMode(nullptr, c.width, c.height, c.bits, 2, 0, z, 1);
        EXPECT_EQ(d->getWBuffer(), 0);
        IDirect3DDevice3* d3d = d->getD3DDevice();
        ASSERT_NE(d3d, nullptr);
        const auto state = [d3d](D3DRENDERSTATETYPE type) {
            // Starts at a value that none of the checks expects, so a query that writes nothing
            // cannot pass for a correct state.
            DWORD value = ~0u;
            d3d->GetRenderState(type, &value);
            return value;
        };
        EXPECT_EQ(state(D3DRENDERSTATE_ZENABLE), D3DZB_TRUE);
        EXPECT_EQ(state(D3DRENDERSTATE_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
        EXPECT_EQ(state(D3DRENDERSTATE_CULLMODE), D3DCULL_NONE);
        EXPECT_EQ(state(D3DRENDERSTATE_DITHERENABLE), c.bits == 16 ? 1u : 0u);
        EXPECT_EQ(d->getBitsPerPixel(), c.bits);
        // Matches the bytes per pixel in both depths: 16 / 8 = 2 and 32 / 8 = 4.
        EXPECT_EQ(d->getDepthClass(), c.bits == 16 ? 2u : 4u);
        EXPECT_EQ(d->DRV_getZBufferFormat(), z);
        ASSERT_NE(d->getBackBuffer(), nullptr);
        EXPECT_EQ(d->getDisplayDriver()->getWidth(d->getBackBuffer()), c.width);

        d->clearScreenBuffers(c.colour);
        d->swapScreen();
        G_Image shot(c.width, c.height);
        // Right and bottom are exclusive, so this covers the whole image. The casts are needed
        // because braces do not allow narrowing from unsigned.
        RECT all{0, 0, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)};
        d->getScreenShot(&shot, all);
        const G_Color expected(c.colour.r, c.colour.g, c.colour.b, 255);
        // Mismatches are counted and checked once; an expectation per pixel could report 307200
        // failures for a 640 x 480 frame.
        unsigned wrong = 0;
        for (unsigned i = 0; i < c.width * c.height; ++i)
            wrong += shot.getPixels()[i] == expected ? 0 : 1;
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(shot.pixel(c.width - 1, c.height - 1), expected);

        // Leaving the mode must already drop the back buffer and the Direct3D device, so both are
        // checked before deinit() could hide the difference.
        d->restoreDisplayMode();
        EXPECT_EQ(d->getBackBuffer(), nullptr);
        EXPECT_EQ(d->getD3DDevice(), nullptr);
        d->deinit();
    }
}

TEST_F(PluginTest, ModeFailuresLeaveNoModeBehind)
{
    P_Driver* onboard = driver(P_Driver::Direct3DOnboard);
    ASSERT_NE(onboard, nullptr);
    onboard->init();
    TestLog log;
    try {
        // The width of 641 is what makes the request invalid. The error arrives as a thrown
        // pointer, hence the catch by R_Exception*, and ADD_FAILURE is reached only if nothing was
        // thrown.
        onboard->setFullscreenMode(nullptr, 641, 480, 32, 2, 0, nullptr, 0);
        ADD_FAILURE() << "a mode the display does not offer was set";
    } catch (R_Exception* e) {
        EXPECT_NE(log.text().find("P_D3D::setDisplayMode - "), std::string::npos);
    }
    EXPECT_FALSE(onboard->isModeSet());
    EXPECT_EQ(onboard->getBackBuffer(), nullptr);
    // The device still sets a valid mode afterwards.
    onboard->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, nullptr, 0);
    EXPECT_NE(onboard->getD3DDevice(), nullptr);
}

// A mode change behind the driver's back loses its surfaces: the clear restores them and clears,
// and a scene begun on lost surfaces restores them instead of failing.
TEST_F(PluginTest, LostSurfacesAreRestoredByClearAndBeginScene)
{
    P_Driver* onboard = driver(P_Driver::Direct3DOnboard);
    ASSERT_NE(onboard, nullptr);
    onboard->init();
    onboard->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, capsOf(onboard).getZBufferFormats().first()[0], 0);
    IDirectDraw4* directDraw = onboard->getDisplayDriver()->getDirectDraw();
    const auto loseSurfaces = [&]() {
        // Goes straight to DirectDraw, so the driver is not told. Setting even the same mode again
        // loses the surfaces, and the IsLost check confirms that before the recovery is tried.
        ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
        ASSERT_EQ(onboard->getBackBuffer()->IsLost(), DDERR_SURFACELOST);
    };
    loseSurfaces();
    onboard->DRV_beginScene();
    EXPECT_EQ(onboard->getBackBuffer()->IsLost(), DD_OK);
    onboard->DRV_endScene();

    // Lost a second time, because the scene above has already restored the surfaces and the clear
    // must be seen to do so by itself.
    loseSurfaces();
    RECT all{0, 0, 640, 480};
    onboard->DRV_clearBuffer(G_Color(0x10, 0x20, 0x30), all, P_Scene::CLEAR_ALL);
    G_Image shot(640, 480);
    onboard->getScreenShot(&shot, all);
    EXPECT_EQ(shot.pixel(0, 0), G_Color(0x10, 0x20, 0x30, 255));
    // Clearing nothing touches nothing; clearing depth keeps the colour.
    onboard->DRV_clearBuffer(G_Color(0xFF, 0, 0), all, P_Scene::CLEAR_NONE);
    // Red is passed on purpose: without the colour flag it must be ignored, so one read-back after
    // both calls still finds the earlier colour.
    onboard->DRV_clearBuffer(G_Color(0xFF, 0, 0), all, P_Scene::CLEAR_DEPTH);
    onboard->getScreenShot(&shot, all);
    EXPECT_EQ(shot.pixel(100, 100), G_Color(0x10, 0x20, 0x30, 255));

    // Losing and regaining the focus: activation takes the mode again and restores the surfaces.
    onboard->DRV_deactivate();
    onboard->DRV_activate();
    EXPECT_EQ(onboard->getBackBuffer()->IsLost(), DD_OK);
    onboard->swapScreen();
}

}  // namespace
