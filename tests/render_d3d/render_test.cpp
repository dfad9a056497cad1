// Screen-space objects rendered by a scene on the Direct3D driver: solid sprites with every
// blending value over a cleared frame, placed in 640 x 480 units at two display sizes, their
// layers, and bitmaps at the point of the world they stand for.
#include <qe_drv_d3d/P_D3D.h>

#include <qe_core/P_Bitmap.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Sprite.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

struct Size {
    unsigned width, height;
};

class SceneRenderTest : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override
    {
        driver.init();
        P_ZBufferFormat* z = driver.getD3DCaps()->getZBufferFormats().first()[0];
        driver.setFullscreenMode(nullptr, GetParam().width, GetParam().height, 32, 2, 0, z, 0);
        scene.setClearingColor(G_FColor(100, 50, 200, 255));
        camera.addTo(&scene);
    }
    void TearDown() override
    {
        camera.remove();
        driver.deinit();
    }

    G_Color pixel(float x640, float y480)
    {
        const float sx = static_cast<float>(GetParam().width) / 640.0f;
        const float sy = static_cast<float>(GetParam().height) / 480.0f;
        const int32_t x = static_cast<int32_t>(x640 * sx), y = static_cast<int32_t>(y480 * sy);
        G_Image shot(1, 1);
        RECT at{x, y, x + 1, y + 1};
        driver.getScreenShot(&shot, at);
        return shot.getPixels()[0];
    }

    P_D3D driver{"test adapter", "test driver", "1.00.00.0000", P_Driver::Direct3DOnboard};
    P_Scene scene;
    P_Camera camera;
};

void expectNear(const G_Color& got, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(got.r, r, 2) << what;
    EXPECT_NEAR(got.g, g, 2) << what;
    EXPECT_NEAR(got.b, b, 2) << what;
}

}  // namespace

TEST_P(SceneRenderTest, SolidSpritesBlendOntoTheClearedFrame)
{
    // Sprite colour (60, 120, 40), its vertex alpha 128 (0.502); background (100, 50, 200).
    const double a = 128.0 / 255.0;
    auto mix = [a](int s, int d) { return static_cast<int>(std::lround(s * a + d * (1.0 - a))); };
    struct Case {
        uint32_t blending;
        int r, g, b;
    } cases[] = {
        {P_Material::BLEND_COPY, 60, 120, 40},
        {P_Material::BLEND_ADD, 160, 170, 240},
        {P_Material::BLEND_MULTIPLY, 24, 24, 31},
        {P_Material::BLEND_VERTEX_ALPHA, mix(60, 100), mix(120, 50), mix(40, 200)},
        // The alpha modes that read a texture's alpha: without a texture the alpha is 0, and a
        // solid layer with vertex and texture alpha has no stage combination at all.
        {P_Material::BLEND_TEXTURE_ALPHA, 100, 50, 200},
        {P_Material::BLEND_VERTEX_AND_TEXTURE_ALPHA, 100, 50, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blending 0x" << std::hex << c.blending);
        P_Material material;
        material.init(0, 0, 1);
        material.addSolidLayer(0, c.blending);
        material.setSolid(0, G_Color(60, 120, 40, 255));
        material.setColor(G_FColor(255, 255, 255, 128));
        P_Sprite sprite(&material, 100, 50, P_Sprite::REFERENCE_TOP_LEFT);
        sprite.setSize(200, 100);
        sprite.addTo(&scene);
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        sprite.remove();

        expectNear(pixel(200, 100), c.r, c.g, c.b, "inside");
        expectNear(pixel(90, 100), 100, 50, 200, "left of it");
        expectNear(pixel(310, 100), 100, 50, 200, "right of it");
        expectNear(pixel(200, 160), 100, 50, 200, "below it");
    }
}

TEST_P(SceneRenderTest, HigherLayersAreDrawnOverLowerOnes)
{
    P_Material red, green;
    for (P_Material* m : {&red, &green}) {
        m->init(0, 0, 1);
        m->addSolidLayer(0, P_Material::BLEND_COPY);
    }
    red.setSolid(0, G_Color(255, 0, 0));
    green.setSolid(0, G_Color(0, 255, 0));
    P_Sprite top(&green, 320, 240, P_Sprite::REFERENCE_CENTRE), bottom(&red, 320, 240, P_Sprite::REFERENCE_CENTRE);
    top.setSize(100, 100);
    bottom.setSize(200, 200);
    top.setLayer(2);
    bottom.setLayer(1);
    top.addTo(&scene);  // added first, drawn last
    bottom.addTo(&scene);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    expectNear(pixel(320, 240), 0, 255, 0, "centre");
    expectNear(pixel(240, 240), 255, 0, 0, "rim");

    // A sprite that is not drawn leaves the frame to the others.
    top.setDrawn(false);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    expectNear(pixel(320, 240), 255, 0, 0, "centre without the top sprite");
    top.remove();
    bottom.remove();
}

TEST_P(SceneRenderTest, BitmapsStandWhereTheirPointProjects)
{
    P_Material blue;
    blue.init(0, 0, 1);
    blue.addSolidLayer(0, P_Material::BLEND_COPY);
    blue.setSolid(0, G_Color(0, 0, 255));
    P_Bitmap bitmap(&blue, P_Sprite::REFERENCE_CENTRE);
    bitmap.setSize(1, 1);
    bitmap.addTo(&scene);
    const M_Vector3Template<float> world(2, 1, 10);
    bitmap.setPosition(world);
    const M_Vector3Template<float> at = camera.getViewportCoordinate(world);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    expectNear(pixel(at.x, at.y), 0, 0, 255, "at its point");
    expectNear(pixel(at.x + 100, at.y), 100, 50, 200, "beside it");

    // Behind the camera it is not drawn.
    bitmap.setPosition(M_Vector3Template<float>(2, 1, -10));
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    expectNear(pixel(at.x, at.y), 100, 50, 200, "behind the camera");
    bitmap.remove();
}

INSTANTIATE_TEST_SUITE_P(Modes, SceneRenderTest, ::testing::Values(Size{640, 480}, Size{1024, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
