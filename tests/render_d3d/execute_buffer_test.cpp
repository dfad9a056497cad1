// The Direct3D execute buffer: device vertex formats, and a material run drawn through the
// vertex buffers with its validated pass.
#include "TestLog.h"

#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DExecuteBuffer.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include <qe_core/P_Material.h>

#include <dx6/StateChanges.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

TEST(D3DVertexFormat, FollowsTheTextureCoordinateSets)
{
    struct {
        int sets;
        DWORD format;
        unsigned bytes;
    } cases[] = {{1, 0x1C4, 32}, {2, 0x2C4, 40}, {4, 0x4C4, 56}};
    for (const auto& c : cases) {
        EXPECT_EQ(P_D3DExecuteBuffer::vertexFormatFor(c.sets), c.format) << c.sets;
        EXPECT_EQ(P_DeviceVertex::sizeFor(c.sets), c.bytes) << c.sets;
    }
}

namespace {

// A material whose one solid layer must come out as the device's texture factor.
class D3DRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver.init();
        P_ZBufferFormat* z = driver.getD3DCaps()->getZBufferFormats().first()[0];
        driver.setFullscreenMode(nullptr, 640, 480, 32, 2, 0, z, 0);
        driver.clearScreenBuffers(G_Color(0, 0, 0));
    }
    void TearDown() override { driver.deinit(); }

    // Validated on the driver once its mode is set.
    void makeSolidMaterial()
    {
        material.init(0, 0, 1);
        material.addSolidLayer(0, P_Material::BLEND_COPY);
        material.setSolid(0, G_Color(200, 100, 50, 255));
        material.validate(new P_D3DMaterialInfo);
    }

    P_D3D driver{"test adapter", "test driver", "1.00.00.0000", P_Driver::Direct3DOnboard};
    P_Material material;
};

}  // namespace

TEST_F(D3DRunTest, ARunDrawsEveryPassOfItsMaterial)
{
    makeSolidMaterial();
    ASSERT_EQ(material.getMaterialInfo().passCount, 1);
    ASSERT_EQ(material.getMaterialInfo().passes[0].usage & P_MaterialInfo::USE_CONSTANT, P_MaterialInfo::USE_CONSTANT);

    P_D3DExecuteBuffer buffer(&driver);
    float** pointers = nullptr;
    int sets = 0;
    driver.DRV_beginScene();
    buffer.begin(&material, 4, pointers, sets);
    const int stride = P_DeviceVertex::fieldsFor(sets);
    const float corners[4][2] = {{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    for (int v = 0; v < 4; ++v) {
        float* out = pointers[0] + v * stride;
        std::memset(out, 0, static_cast<size_t>(stride) * 4);
        out[0] = corners[v][0];
        out[1] = corners[v][1];
        out[2] = 0.5f;
        out[3] = 1.0f;
    }
    buffer.appendVertices(4);
    const int quad[] = {0, 1, 2, 3};
    buffer.appendPolygon(quad, 4);
    buffer.end();
    driver.DRV_endScene();
    EXPECT_EQ(buffer.getDrawCount(), 1);
    // The device keeps the pass's constant; another device's stays its own.
    const G_Color& kept = driver.textureFactor();
    EXPECT_EQ((std::array<int, 3>{kept.r, kept.g, kept.b}), (std::array<int, 3>{200, 100, 50}));
    P_D3D other{"other adapter", "other driver", "1.00.00.0000", P_Driver::Direct3DOnboard};
    EXPECT_EQ(other.textureFactor(), G_Color(0, 0, 0, 255));

    G_Image shot(1, 1);
    RECT inside{200, 150, 201, 151};
    driver.getScreenShot(&shot, inside);
    const G_Color drawn = shot.getPixels()[0];
    EXPECT_EQ(drawn.r, 200);
    EXPECT_EQ(drawn.g, 100);
    EXPECT_EQ(drawn.b, 50);
    buffer.deallocate();
}

// Applying the pass applied last may be left out only while no state changed: states set on the
// device directly in between are set back. Materials of one kind share their pass's record, which
// is how a draw knows the pass applied last; another kind's is another record.
TEST_F(D3DRunTest, APassAppliedAgainSetsBackStatesChangedOnTheDevice)
{
    makeSolidMaterial();
    P_Material twin, other;
    for (P_Material* m : {&twin, &other}) {
        m->init(0, 0, 1);
        m->addSolidLayer(0, m == &twin ? P_Material::BLEND_COPY : P_Material::BLEND_ADD);
        m->setSolid(0, G_Color(200, 100, 50, 255));
        m->validate(new P_D3DMaterialInfo);
    }
    auto sharedOf = [](const P_Material& m) {
        return dynamic_cast<const P_D3DMaterialInfo&>(*m.getDeviceMaterialInfo()).drawnPass(0);
    };
    const std::shared_ptr<const P_RenderPass> shared = sharedOf(material);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(sharedOf(twin), shared);
    EXPECT_NE(sharedOf(other), shared);
    const auto& own = dynamic_cast<const P_D3DMaterialInfo&>(*material.getDeviceMaterialInfo()).getPass(0);
    EXPECT_EQ(std::memcmp(shared.get(), &own, sizeof own), 0);
    EXPECT_NE(sharedOf(other)->alphaBlend, shared->alphaBlend);

    const P_RenderPass& pass = *shared;
    IDirect3DDevice3* device = driver.getD3DDevice();
    P_D3DMaterialInfo::applyPass(driver, shared);
    for (int round = 0; round < 2; ++round) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
        device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, pass.zWrite ? FALSE : TRUE);
        P_D3DMaterialInfo::applyPass(driver, shared);
        DWORD first = 0, third = 0, zWrite = 0;
        device->GetTextureStageState(0, D3DTSS_COLOROP, &first);
        device->GetTextureStageState(2, D3DTSS_COLOROP, &third);
        device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zWrite);
        EXPECT_EQ(first, static_cast<DWORD>(pass.colorOp[0])) << round;
        EXPECT_EQ(third, static_cast<DWORD>(D3DTOP_DISABLE)) << round;
        EXPECT_EQ(zWrite, static_cast<DWORD>(pass.zWrite)) << round;
    }
    // Another kind's pass after it is applied, and the first one after that again.
    DWORD blending = 0;
    P_D3DMaterialInfo::applyPass(driver, sharedOf(other));
    device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, static_cast<DWORD>(sharedOf(other)->alphaBlend));
    P_D3DMaterialInfo::applyPass(driver, shared);
    device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, static_cast<DWORD>(pass.alphaBlend));
}

// A pass applied right after another kind's sets only the states where the two differ: the device
// must then hold what a whole set-up of the new pass gives it, whatever the pass before it had
// (fewer or more stages, a stage textured or not, other sampling and blending).
TEST_F(D3DRunTest, APassAfterAnotherLeavesTheDeviceAsAWholeSetUpDoes)
{
    const auto stage = [](P_RenderPass& p, int s, int32_t op, int32_t texture, int32_t filter, int32_t address) {
        p.stageCount = std::max(p.stageCount, s + 1);
        p.colorArg1[s] = p.alphaArg1[s] = texture < 0 ? D3DTA_TFACTOR : D3DTA_TEXTURE;
        p.colorArg2[s] = p.alphaArg2[s] = s ? D3DTA_CURRENT : D3DTA_DIFFUSE;
        p.colorOp[s] = op;
        p.alphaOp[s] = D3DTOP_SELECTARG1;
        p.texture[s] = texture;
        p.magFilter[s] = p.minFilter[s] = filter;
        p.mipFilter[s] = filter == D3DTFG_POINT ? D3DTFP_NONE : D3DTFP_LINEAR;
        p.maxMipLevel[s] = s;
        p.coordIndex[s] = s;
        p.address[s] = address;
        p.lodBias[s] = static_cast<float>(s);
        p.maxAnisotropy[s] = 2.0f;
    };
    P_RenderPass empty, textured, twoStages, twoTextured;
    for (P_RenderPass* p : {&empty, &textured, &twoStages, &twoTextured})
        p->reset();
    stage(textured, 0, D3DTOP_MODULATE, 0, D3DTFG_LINEAR, D3DTADDRESS_WRAP);
    textured.alphaBlend = 1;
    stage(twoStages, 0, D3DTOP_MODULATE, 0, D3DTFG_POINT, D3DTADDRESS_CLAMP);
    stage(twoStages, 1, D3DTOP_ADD, -1, D3DTFG_LINEAR, D3DTADDRESS_WRAP);
    twoStages.fog = 1;
    twoStages.zWrite = 1;
    stage(twoTextured, 0, D3DTOP_MODULATE2X, 1, D3DTFG_LINEAR, D3DTADDRESS_MIRROR);
    stage(twoTextured, 1, D3DTOP_MODULATE, 0, D3DTFG_POINT, D3DTADDRESS_CLAMP);
    twoTextured.specular = 1;
    twoTextured.sourceBlend = D3DBLEND_SRCALPHA;
    const std::pair<const char*, std::shared_ptr<const P_RenderPass>> passes[] = {
        {"empty", driver.sharedPass(empty)},
        {"textured", driver.sharedPass(textured)},
        {"two stages", driver.sharedPass(twoStages)},
        {"two textured", driver.sharedPass(twoTextured)},
    };
    for (const auto& [beforeName, before] : passes)
        for (const auto& [afterName, after] : passes) {
            P_D3DMaterialInfo::applyPass(driver, before);
            P_D3DMaterialInfo::applyPass(driver, after);
            const uint64_t changes = dx6::deviceStateChanges();
            P_D3DMaterialInfo::applyPass(driver, *after);
            EXPECT_EQ(dx6::deviceStateChanges(), changes) << beforeName << " then " << afterName;
        }
}

TEST_F(D3DRunTest, RefusedPolygonsAreLoggedOncePerRunWithTheirCount)
{
    makeSolidMaterial();
    P_D3DExecuteBuffer buffer(&driver);
    TestLog log;
    float** pointers = nullptr;
    int sets = 0;
    buffer.begin(&material, 3, pointers, sets);
    buffer.appendVertices(3);
    const int stray[] = {0, 1, 3};
    buffer.appendPolygon(stray, 3);
    buffer.appendPolygon(stray, 3);
    buffer.end();
    buffer.deallocate();
    const std::string line = "P_ExecuteBuffer: 2 polygons not drawn: a corner names no vertex written in the run\n";
    const std::string text = log.text();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("P_ExecuteBuffer"), text.rfind("P_ExecuteBuffer")) << text;
}
