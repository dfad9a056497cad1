// Screen-space objects rendered by a scene on the Direct3D driver: solid sprites with every
// blending value over a cleared frame, placed in 640 x 480 units at two display sizes, their
// layers, bitmaps at the point of the world they stand for, textured sprites and bitmap-font
// text, and a render-target map filled from the rendered frame.
#include <qe_drv_d3d/P_D3D.h>

#include <qe_core/P_Bitmap.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Font.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Sprite.h>
#include <qe_core/P_Text.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>

#include <gtest/gtest.h>

#include <yr_core/R_Exception.h>

#include <cmath>
#include <cstdlib>
#include <memory>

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

namespace {

const G_Color kQuadrants[4] = {G_Color(255, 0, 0), G_Color(0, 255, 0), G_Color(0, 0, 255), G_Color(255, 255, 0)};

// 16 x 16 texels, one colour per quadrant (upper left, upper right, lower left, lower right);
// its alpha picture is white on the left half and black on the right.
struct QuadrantMap {
    QuadrantMap()
    {
        G_Image colour(16, 16), alpha(16, 16);
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x) {
                colour.pixel(x, y) = kQuadrants[(y / 8) * 2 + x / 8];
                alpha.pixel(x, y) = x < 8 ? G_Color(255, 255, 255) : G_Color(0, 0, 0);
            }
        map = std::make_unique<P_Map>(&colour, &alpha);
        map->setBitsPerTexel(P_Map::BITS_32);
    }
    std::unique_ptr<P_Map> map;
};

void textured(P_Material& material, uint32_t blending, P_Map* map)
{
    material.init(1, 1, 0);
    material.addTextureLayer(0, 0, blending, P_Material::FILTER_POINT, P_Map::BITS_32, 0);
    material.setTexture(0, map);
}

}  // namespace

TEST_P(SceneRenderTest, TexturedSpritesShowTheirMapAndItsAlpha)
{
    QuadrantMap quadrants;
    struct Case {
        uint32_t blending;
        bool rightHalfMasked;
    } cases[] = {{P_Material::BLEND_COPY, false}, {P_Material::BLEND_TEXTURE_ALPHA, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blending 0x" << std::hex << c.blending);
        P_Material material;
        textured(material, c.blending, quadrants.map.get());
        P_Sprite sprite(&material, 100, 100, P_Sprite::REFERENCE_TOP_LEFT);
        sprite.setSize(200, 200);
        sprite.addTo(&scene);
        const unsigned usesBefore = quadrants.map->getUseCount();
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        sprite.remove();

        EXPECT_TRUE(quadrants.map->isInTextureMemory()) << "uploaded when first drawn";
        EXPECT_GT(quadrants.map->getUseCount(), usesBefore);
        const float at[4][2] = {{150, 150}, {250, 150}, {150, 250}, {250, 250}};
        for (int q = 0; q < 4; ++q) {
            const G_Color want = c.rightHalfMasked && q % 2 ? G_Color(100, 50, 200) : kQuadrants[q];
            expectNear(pixel(at[q][0], at[q][1]), want.r, want.g, want.b, "quadrant");
        }
        expectNear(pixel(90, 150), 100, 50, 200, "left of it");
    }
}

TEST_P(SceneRenderTest, BitmapFontTextShowsItsGlyphsInTheTextColour)
{
    // 8-pixel cells; the glyph of 'A' is ink in columns 1 to 6 and rows 1 to 5 of its cell,
    // white with full alpha; every other pixel of the sheet is coloured but transparent.
    G_Image colour(128, 128), alpha(128, 128);
    for (unsigned y = 0; y < 128; ++y)
        for (unsigned x = 0; x < 128; ++x)
            colour.pixel(x, y) = G_Color(0, 255, 255);
    const unsigned left = ('A' % 16) * 8, top = ('A' / 16) * 8;
    for (unsigned y = 1; y <= 5; ++y)
        for (unsigned x = 1; x <= 6; ++x) {
            colour.pixel(left + x, top + y) = G_Color(255, 255, 255);
            alpha.pixel(left + x, top + y) = G_Color(255, 255, 255);
        }
    P_Font font(colour, alpha);
    font.getMaterial().validate();
    P_Text text(&font, P_Sprite::REFERENCE_TOP_LEFT);
    text.setPosition(100, 100, 0);
    text.setGlyphScale(8, 8);  // a font pixel is 8 x 8 units
    text.setColor(G_Color(255, 160, 0));
    text.printf("A");
    text.addTo(&scene);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    text.remove();

    const M_Vector2Template<float> box = text.getViewportSize("A");
    EXPECT_FLOAT_EQ(box.y, 64.0f);
    // Ink is drawn in the text colour; the rest of the cell keeps the frame.
    expectNear(pixel(100 + 4 * 8, 100 + 3 * 8), 255, 160, 0, "glyph ink");
    expectNear(pixel(100 + 4 * 8, 100 + 6.5f * 8), 100, 50, 200, "cell below the ink");
    expectNear(pixel(100 + 4 * 8, 100 + 0.5f * 8), 100, 50, 200, "cell above the ink");
}

TEST_P(SceneRenderTest, RenderTargetMapTakesTheRenderedFrame)
{
    // Frame 1: red over the left half of the screen.
    P_Material red;
    red.init(0, 0, 1);
    red.addSolidLayer(0, P_Material::BLEND_COPY);
    red.setSolid(0, G_Color(255, 0, 0));
    P_Sprite half(&red, 0, 0, P_Sprite::REFERENCE_TOP_LEFT);
    half.setSize(320, 480);
    half.addTo(&scene);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    half.remove();

    P_Map target(64, 64);
    target.setKind(P_Map::KIND_RENDER_TARGET);
    target.validate();
    target.update(&camera);
    EXPECT_TRUE(target.isInTextureMemory());

    // Frame 2: the map on a sprite shows frame 1 scaled into it.
    P_Material shows;
    textured(shows, P_Material::BLEND_COPY, &target);
    P_Sprite sprite(&shows, 200, 100, P_Sprite::REFERENCE_TOP_LEFT);
    sprite.setSize(200, 200);
    sprite.addTo(&scene);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    sprite.remove();
    expectNear(pixel(250, 200), 255, 0, 0, "left half of the map");
    expectNear(pixel(350, 200), 100, 50, 200, "right half of the map");
    expectNear(pixel(100, 200), 100, 50, 200, "outside the sprite");

    // Only render targets take the rendered frame.
    QuadrantMap still;
    EXPECT_THROW(still.map->update(&camera), R_Exception*);
}

INSTANTIATE_TEST_SUITE_P(Modes, SceneRenderTest, ::testing::Values(Size{640, 480}, Size{1024, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
