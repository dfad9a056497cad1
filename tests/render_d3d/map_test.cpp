// The Direct3D driver's texture maps: the six chosen formats, allocation sizes, uploading
// through the map path and sampling back, refusals, and render-target maps.
#include "TestLog.h"

#include <qe_drv_d3d/P_D3D.h>

#include <qe_core/P_DeviceMaterialInfo.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_ExecuteBuffer.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>
#include <px_display/G_DisplayDriver.h>
#include <px_display/G_DisplayDriverException.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

class MapTest : public testing::Test {
protected:
    void SetUp() override
    {
        driver.init();
        P_ZBufferFormat* z = driver.getD3DCaps()->getZBufferFormats().first()[0];
        driver.setFullscreenMode(nullptr, 640, 480, 32, 2, 0, z, 0);
    }
    void TearDown() override { driver.deinit(); }

    // Draws the map's unit-0 texture over [0,size)^2 with point sampling and reads it back.
    G_Image drawAndRead(P_D3DMap& map, unsigned size)
    {
        IDirect3DDevice3* d = driver.getD3DDevice();
        d->SetTexture(0, map.m_textures[0]);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        const float s = static_cast<float>(size);
        TLVertex quad[4] = {{0, 0, 0.5f, 1, ~0u, 0, 0, 0},
                            {s, 0, 0.5f, 1, ~0u, 0, 1, 0},
                            {0, s, 0.5f, 1, ~0u, 0, 0, 1},
                            {s, s, 0.5f, 1, ~0u, 0, 1, 1}};
        driver.DRV_beginScene();
        EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_DONOTCLIP), D3D_OK);
        driver.DRV_endScene();
        d->SetTexture(0, nullptr);
        G_Image shot(size, size);
        RECT area{0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size)};
        driver.getScreenShot(&shot, area);
        return shot;
    }

    P_D3D driver{"test adapter", "test driver", "1.00.00.0000", P_Driver::Direct3DOnboard};
};

TEST_F(MapTest, ChoosesTheSixFormatsFromTheDevicesFormats)
{
    P_D3DTextureCaps* caps = driver.getD3DTextureCaps();
    ASSERT_NE(caps, nullptr);
    struct Case {
        const char* name;
        P_TextureFormat* format;
        unsigned bits, alphaBits;
    };
    for (const Case& c : {Case{"normal", caps->normalFormat, 16, 0}, Case{"normal alpha", caps->normalAlphaFormat, 16, 4},
                          Case{"minimum", caps->minimumFormat, 16, 0}, Case{"minimum alpha", caps->minimumAlphaFormat, 16, 4},
                          Case{"maximum", caps->maximumFormat, 32, 0}, Case{"maximum alpha", caps->maximumAlphaFormat, 32, 8}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.format, nullptr);
        EXPECT_EQ(c.format->getBitsPerPixel(), c.bits);
        EXPECT_EQ(c.format->getAlphaBits(), c.alphaBits);
    }
    EXPECT_EQ(caps->normalFormat->getRedMask(), 0xF800u);
    EXPECT_EQ(caps->getFormats().count(), 6u);  // every RGB format of the device, nothing else
    EXPECT_EQ(caps->renderToTexture, 1);        // the XRGB back buffer matches a texture format
    EXPECT_EQ(caps->minWidth, 1u);
}

// Every chosen format takes a picture through allocation and conversion and gives the same
// colours back when drawn with point sampling.
TEST_F(MapTest, EachChosenFormatUploadsAndSamplesBack)
{
    P_D3DTextureCaps* caps = driver.getD3DTextureCaps();
    ASSERT_NE(caps, nullptr);
    // Colours every format holds exactly: one 2x2 block each of red, green, blue and white.
    const G_Color colours[4] = {G_Color(255, 0, 0), G_Color(0, 255, 0), G_Color(0, 0, 255), G_Color(255, 255, 255)};
    G_Image picture(8, 8 + 4 + 2 + 1);  // four levels, full size first
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            picture.pixel(x, y) = colours[(y / 4) * 2 + x / 4];
    for (P_TextureFormat* format : {caps->normalFormat, caps->normalAlphaFormat, caps->minimumFormat,
                                    caps->minimumAlphaFormat, caps->maximumFormat, caps->maximumAlphaFormat}) {
        SCOPED_TRACE(testing::Message() << format->getBitsPerPixel() << " bits, alpha " << format->getAlphaBits());
        P_D3DMap map;
        map.m_format = format;
        const P_D3DMapShape shape{8, 8, 4, 0};
        EXPECT_EQ(driver.allocateMap(map, shape),
                  static_cast<int>((64 + 16 + 4 + 1) * format->getBytesPerPixel()));
        ASSERT_NE(map.m_surfaces[3][0], nullptr);
        EXPECT_EQ(map.m_surfaces[4][0], nullptr);
        driver.convertMap(map, shape, picture);

        RECT all{0, 0, 640, 480};
        driver.DRV_clearBuffer(G_Color(0, 0, 0), all, P_Scene::CLEAR_ALL);
        const G_Image shot = drawAndRead(map, 64);
        for (unsigned block = 0; block < 4; ++block) {
            const G_Color& seen = shot.pixel((block % 2) * 32 + 16, (block / 2) * 32 + 16);
            EXPECT_EQ(G_Color(seen.r, seen.g, seen.b), colours[block]) << "block " << block;
        }
        driver.deallocateMap(map);
        EXPECT_EQ(map.m_surfaces[0][0], nullptr);
        EXPECT_EQ(map.m_textures[0], nullptr);
    }
}

// An engine map through the driver's map slots: fitted to a texture size, every level counted,
// refilled after its picture changes, freed again.
TEST_F(MapTest, EngineMapsUploadThroughTheDriverSlots)
{
    const G_Color colours[4] = {G_Color(255, 0, 0), G_Color(0, 255, 0), G_Color(0, 0, 255), G_Color(255, 255, 255)};
    G_Image picture(14, 14);  // the device copy is 16 x 16
    for (unsigned y = 0; y < 14; ++y)
        for (unsigned x = 0; x < 14; ++x)
            picture.pixel(x, y) = colours[(y / 7) * 2 + x / 7];
    P_Map map(&picture);
    map.setMipLevelCount(3);
    EXPECT_THROW(driver.DRV_allocateMap(&map), R_Exception*) << "no driver map before validate";
    driver.DRV_deallocateMap(&map);  // nothing to free

    map.addToTextureMemory();
    EXPECT_EQ(map.getTextureWidth(), 16u);
    EXPECT_EQ(map.getAllocatedBytes(), (256 + 64 + 16) * 2);
    auto* driverMap = dynamic_cast<P_D3DMap*>(map.getDriverMap());
    ASSERT_NE(driverMap, nullptr);
    EXPECT_EQ(driverMap->m_format, driver.getD3DTextureCaps()->normalFormat);
    ASSERT_NE(driverMap->m_surfaces[2][0], nullptr);

    auto expectBlocks = [&](const G_Color* want) {
        RECT all{0, 0, 640, 480};
        driver.DRV_clearBuffer(G_Color(0, 0, 0), all, P_Scene::CLEAR_ALL);
        const G_Image shot = drawAndRead(*driverMap, 64);
        for (unsigned block = 0; block < 4; ++block) {
            const G_Color& seen = shot.pixel((block % 2) * 32 + 16, (block / 2) * 32 + 16);
            EXPECT_EQ(G_Color(seen.r, seen.g, seen.b), want[block]) << "block " << block;
        }
    };
    expectBlocks(colours);

    // A changed picture is refilled into the same surfaces at the next upload.
    IDirectDrawSurface4* surface = driverMap->m_surfaces[0][0];
    G_Image& image = map.accessImage();
    for (unsigned y = 0; y < 14; ++y)
        for (unsigned x = 0; x < 14; ++x)
            image.pixel(x, y) = colours[3 - ((y / 7) * 2 + x / 7)];
    map.addToTextureMemory();
    EXPECT_EQ(driverMap->m_surfaces[0][0], surface);
    const G_Color reversed[4] = {colours[3], colours[2], colours[1], colours[0]};
    expectBlocks(reversed);

    map.removeFromTextureMemory();
    EXPECT_FALSE(map.isInTextureMemory());
    EXPECT_EQ(driverMap->m_surfaces[0][0], nullptr);
}

TEST_F(MapTest, AllocationCountsEveryLevelAndRefusesWhatItCannotMake)
{
    P_D3DMap map;
    map.m_format = driver.getD3DTextureCaps()->normalFormat;
    EXPECT_EQ(driver.allocateMap(map, P_D3DMapShape{256, 256, 3, 0}), 131072 + 32768 + 8192);
    driver.deallocateMap(map);

    // A format the device did not offer ("none") is refused before it is used, leaving nothing.
    TestLog log;
    P_D3DMap none;
    EXPECT_THROW(driver.allocateMap(none, P_D3DMapShape{64, 64, 1, 0}), R_Exception*);
    EXPECT_EQ(none.m_surfaces[0][0], nullptr);
    EXPECT_NE(log.text().find("P_D3D::allocateMap - the map has no texture format"), std::string::npos);

    // More levels than the chain has: the device refuses and the map is left deallocated.
    P_D3DMap deep;
    deep.m_format = map.m_format;
    EXPECT_THROW(driver.allocateMap(deep, P_D3DMapShape{4, 4, 9, 0}), G_DisplayException*);
    EXPECT_EQ(deep.m_surfaces[0][0], nullptr);

    // A picture smaller than the levels it should fill is refused before anything is written.
    P_D3DMap small;
    small.m_format = map.m_format;
    driver.allocateMap(small, P_D3DMapShape{8, 8, 2, 0});
    EXPECT_THROW(driver.convertMap(small, P_D3DMapShape{8, 8, 2, 0}, G_Image(8, 8)), G_DisplayException*);
    driver.deallocateMap(small);
    driver.deallocateMap(small);  // deallocating twice does nothing
}

// A render-target map takes the back buffer's format and, updated, the rendered picture.
TEST_F(MapTest, RenderTargetMapsCopyTheBackBuffer)
{
    P_D3DMap map;
    const P_D3DMapShape shape{64, 32, 5, 2};
    EXPECT_EQ(driver.allocateMap(map, shape), 64 * 32 * 4);
    EXPECT_EQ(map.m_surfaces[1][0], nullptr);  // always a single level
    RECT left{0, 0, 320, 480}, right{320, 0, 640, 480};
    driver.DRV_clearBuffer(G_Color(0x10, 0x80, 0xF0), left, P_Scene::CLEAR_ALL);
    driver.DRV_clearBuffer(G_Color(0xF0, 0x80, 0x10), right, P_Scene::CLEAR_ALL);
    driver.updateRenderTarget(map, shape, RECT{0, 0, 640, 480});

    G_DisplayDriver& display = *driver.getDisplayDriver();
    std::vector<uint32_t> texels(64 * 32);
    display.convert(texels.data(), 64 * 4, 32, RECT{0, 0, 64, 32}, map.m_surfaces[0][0], RECT{0, 0, 64, 32});
    EXPECT_EQ(texels[5 * 64 + 10] & 0xFFFFFF, 0x1080F0u);
    EXPECT_EQ(texels[5 * 64 + 50] & 0xFFFFFF, 0xF08010u);
    driver.deallocateMap(map);
}

// With separate texture memories a render-target map is copied only into the units of the
// stages that bind it.
TEST_F(MapTest, RenderTargetsFillTheUnitsOfTheStagesThatBindThem)
{
    P_D3DDriverCaps* caps = driver.getD3DCaps();
    caps->separateTextureMemories = 1;
    caps->blendStages = 2;
    P_Map base(8, 8), target(64, 32);
    target.setKind(P_Map::KIND_RENDER_TARGET);
    P_Material material;
    material.init(2, 2, 0);
    material.addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_POINT, P_Map::BITS_16, 0);
    material.addTextureLayer(1, 1, P_Material::BLEND_MULTIPLY, P_Material::FILTER_POINT, P_Map::BITS_16, 0);
    material.setTexture(0, &base);
    material.setTexture(1, &target);
    material.validate();
    ASSERT_EQ(material.getMaterialInfo().passCount, 1);

    RECT all{0, 0, 640, 480};
    driver.DRV_clearBuffer(G_Color(0x10, 0x80, 0xF0), all, P_Scene::CLEAR_ALL);
    P_Camera camera;
    target.update(&camera);
    const auto* driverMap = dynamic_cast<P_D3DMap*>(target.getDriverMap());
    ASSERT_NE(driverMap, nullptr);
    ASSERT_NE(driverMap->m_surfaces[0][1], nullptr);
    G_DisplayDriver& display = *driver.getDisplayDriver();
    std::vector<uint32_t> texels(64 * 32);
    for (unsigned unit : {0u, 1u}) {
        SCOPED_TRACE(unit);
        display.convert(texels.data(), 64 * 4, 32, RECT{0, 0, 64, 32}, driverMap->m_surfaces[0][unit],
                        RECT{0, 0, 64, 32});
        EXPECT_EQ((texels[5 * 64 + 10] & 0xFFFFFF) == 0x1080F0u, unit == 1);
    }
}

// The engine's factories give the Direct3D driver's own objects; a new driver map holds nothing.
TEST_F(MapTest, FactoriesMakeTheDriversObjects)
{
    std::unique_ptr<P_DriverMap> made(driver.DRV_createDriverMap());
    auto* map = dynamic_cast<P_D3DMap*>(made.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_format, nullptr);
    EXPECT_EQ(map->m_surfaces[0][0], nullptr);
    EXPECT_EQ(map->m_textures[7], nullptr);
    std::unique_ptr<P_ExecuteBuffer> buffer(driver.DRV_createExecuteBuffer());
    EXPECT_NE(buffer, nullptr);
    std::unique_ptr<P_DeviceMaterialInfo> info(driver.DRV_createDeviceMaterialInfo());
    EXPECT_NE(info, nullptr);
}

// An external driver renders on the device it was registered for; when that device is gone it
// has no display at all rather than borrowing another device.
TEST(ExternalDriver, WithoutItsDeviceItHasNoDisplay)
{
    TestLog log;
    const GUID absent = {0x12345678, 0x6D78, 0x0006, {'q', 'z', 'd', 'x', '6', 'd', 'e', 'v'}};
    P_D3D external("absent adapter", "absent driver", "N/A", P_Driver::Direct3DExternal, &absent);
    external.init();
    EXPECT_EQ(external.getDisplayDriver(), nullptr);
    EXPECT_FALSE(external.passedTests());
    const std::string text = log.text();
    EXPECT_NE(text.find("testing driver:absent driver adapter:absent adapter version:N/A\n"), std::string::npos);
    EXPECT_NE(text.find("failed: no display driver\n"), std::string::npos);
    EXPECT_NE(text.find("driver didn't pass tests\n\n"), std::string::npos);
    EXPECT_THROW(external.setFullscreenMode(nullptr, 640, 480, 32, 2, 0, nullptr, 0), G_DisplayDriverException*);
    EXPECT_THROW(external.setWindowMode(nullptr, 640, 480, nullptr), G_DisplayDriverException*);
    external.deinit();
}

}  // namespace
