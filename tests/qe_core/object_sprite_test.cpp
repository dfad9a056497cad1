#include "qe_core/P_Bitmap.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectQuad(const P_ScreenQuad& q, float x0, float y0, float x1, float y1)
{
    EXPECT_NEAR(q.x0, x0, 1e-3f);
    EXPECT_NEAR(q.y0, y0, 1e-3f);
    EXPECT_NEAR(q.x1, x1, 1e-3f);
    EXPECT_NEAR(q.y1, y1, 1e-3f);
}

// A font of 8 x 8 cells: 'A' inked in columns 1 to 4, the grave accent over the whole cell,
// everything else empty.
struct TestFont {
    G_Image picture{128, 128};
    G_Image alpha{128, 128};
    TestFont()
    {
        ink('A', 1, 4);
        ink('`', 0, 7);
    }
    void ink(unsigned char c, unsigned from, unsigned to)
    {
        for (unsigned x = from; x <= to; ++x)
            for (unsigned y = 2; y < 7; ++y)
                alpha.pixel((c % 16) * 8 + x, (c / 16) * 8 + y) = G_Color(255, 255, 255, 255);
    }
};

}  // namespace

// Positions and sizes are in the 640 x 480 screen; the reference point says which point of the
// rectangle sits at the position; the mode only scales.
TEST(SpriteLayout, ReferencePointsPlaceTheRectangleAndModesScaleIt)
{
    struct Case {
        int reference;
        float x, y;
        float left, top;  // in 640 x 480 units, for a 200 x 100 sprite
    };
    for (const Case& c : {Case{P_Sprite::REFERENCE_BOTTOM_LEFT, 1, 479, 1, 379},
                          Case{P_Sprite::REFERENCE_TOP_LEFT, 10, 182, 10, 182},
                          Case{P_Sprite::REFERENCE_BOTTOM_RIGHT, 639, 479, 439, 379},
                          Case{P_Sprite::REFERENCE_CENTRE, 320, 240, 220, 190},
                          Case{P_Sprite::REFERENCE_TOP_RIGHT, 640, 0, 440, 0}}) {
        P_Sprite sprite(nullptr, c.x, c.y, c.reference);
        sprite.setSize(200, 100);
        expectQuad(sprite.getScreenQuad(640, 480), c.left, c.top, c.left + 200, c.top + 100);
        expectQuad(sprite.getScreenQuad(1024, 768), c.left * 1.6f, c.top * 1.6f, (c.left + 200) * 1.6f, (c.top + 100) * 1.6f);
    }
    P_Sprite sprite(nullptr, 0, 0, P_Sprite::REFERENCE_TOP_LEFT);
    sprite.setTextureCoordinates(0, 0.21875f, 0.777f, 1.0f);
    P_ScreenQuad q = sprite.getScreenQuad(640, 480);
    EXPECT_EQ(q.v[0], 0.21875f);
    EXPECT_EQ(q.v[1], 0.21875f);
    EXPECT_EQ(q.u[1], 0.777f);
    EXPECT_EQ(q.u[2], 0.777f);
    EXPECT_EQ(q.v[3], 1.0f);
    // Corners of their own: a region turned by a quarter, each corner showing the next one's texel.
    const float u[4] = {1, 1, 0, 0}, v[4] = {0, 1, 1, 0};
    sprite.setCornerTextureCoordinates(u, v);
    q = sprite.getScreenQuad(640, 480);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.u[k], u[k]);
        EXPECT_EQ(q.v[k], v[k]);
    }
    EXPECT_THROW(P_Sprite(nullptr, 0, 0, 9), R_Exception*);
    EXPECT_THROW(sprite.setReferencePoint(-1), R_Exception*);
    EXPECT_EQ(sprite.getReferencePoint(), P_Sprite::REFERENCE_TOP_LEFT);
}

// A bitmap stands at a world point: it follows its container and shrinks with distance.
TEST(SpriteLayout, BitmapProjectsItsWorldPoint)
{
    P_Scene scene;
    P_Camera camera;
    camera.setFOV(static_cast<float>(M_PI / 2));  // focal length 320 units
    camera.addTo(&scene);
    P_PointLight light;
    light.addTo(&scene);
    light.setPosition(0, 0, 100);
    P_Bitmap bitmap(nullptr, P_Sprite::REFERENCE_CENTRE);
    bitmap.addTo(&light);
    bitmap.setSize(10, 10);

    P_ScreenQuad q;
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 640, 480, q));
    expectQuad(q, 304, 224, 336, 256);  // 10 units at 100 away: 32 screen units
    EXPECT_GT(q.z, 0.0f);
    EXPECT_LT(q.z, 1.0f);
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 1024, 768, q));
    expectQuad(q, 304 * 1.6f, 224 * 1.6f, 336 * 1.6f, 256 * 1.6f);

    light.setPosition(0, 0, 200);
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 640, 480, q));
    expectQuad(q, 312, 232, 328, 248);

    light.setPosition(0, 0, -50);
    EXPECT_FALSE(bitmap.getScreenQuad(camera, 640, 480, q));
}

// A bitmap is cut to the camera's viewport, its texture with it: of a glow straddling a letter
// box's upper edge only the part inside the picture is drawn.
TEST(SpriteLayout, BitmapIsCutToTheViewport)
{
    P_Scene scene;
    P_Camera camera;
    camera.setFOV(static_cast<float>(M_PI / 2));
    camera.setViewport(0, 60, 640, 360);  // centre (320, 240), rows 60 to 420
    camera.addTo(&scene);
    P_PointLight light;
    light.addTo(&scene);
    P_Bitmap bitmap(nullptr, P_Sprite::REFERENCE_CENTRE);
    bitmap.addTo(&light);
    bitmap.setSize(10, 10);  // 32 screen units at 100 away
    const float u[4] = {1, 1, 0, 0}, v[4] = {0, 1, 1, 0};  // turned by a quarter
    bitmap.setCornerTextureCoordinates(u, v);

    // Centred on the upper edge: its lower half is left, the texture's half towards u = 0.
    light.setPosition(0, 180.0f / 320.0f * 100.0f, 100);
    P_ScreenQuad q;
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 640, 480, q));
    expectQuad(q, 304, 60, 336, 76);
    const float cutU[4] = {0.5f, 0.5f, 0, 0}, cutV[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(q.u[k], cutU[k], 1e-3f) << k;
        EXPECT_NEAR(q.v[k], cutV[k], 1e-3f) << k;
    }
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 1024, 768, q));
    expectQuad(q, 304 * 1.6f, 60 * 1.6f, 336 * 1.6f, 76 * 1.6f);

    // Wholly in the bar: nothing to draw. Wholly inside: untouched.
    light.setPosition(0, 220.0f / 320.0f * 100.0f, 100);
    EXPECT_FALSE(bitmap.getScreenQuad(camera, 640, 480, q));
    light.setPosition(0, 0, 100);
    ASSERT_TRUE(bitmap.getScreenQuad(camera, 640, 480, q));
    expectQuad(q, 304, 224, 336, 256);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(q.u[k], u[k]);
}

TEST(FontLayout, AdvancesComeFromTheInk)
{
    TestFont pictures;
    P_Font font(pictures.picture, pictures.alpha);
    EXPECT_EQ(font.getCellSize(), 8);
    EXPECT_EQ(font.getAdvance('A'), 5);  // ink to column 4, plus one
    EXPECT_EQ(font.getAdvance('`'), 8);  // a bar segment: exactly one cell
    EXPECT_EQ(font.getAdvance(' '), 2);  // no ink: a quarter of the cell
    EXPECT_EQ(font.getMaterial().getTexture(0), &font.getMap());

    G_Image wide(256, 128);
    EXPECT_THROW(P_Font(wide, wide), R_Exception*);
    G_Image odd(120, 120);
    EXPECT_THROW(P_Font(odd, odd), R_Exception*);
}

TEST(FontLayout, TextLaysOutGlyphsFromItsReferencePoint)
{
    TestFont pictures;
    P_Font font(pictures.picture, pictures.alpha);
    P_Text text(&font);
    text.printf("%c%s", 'A', "` ");
    EXPECT_EQ(text.getString(), "A` ");
    text.setGlyphScale(2.0f, 3.0f);
    const M_Vector2Template<float> size = text.getViewportSize(text.getString().c_str());
    EXPECT_FLOAT_EQ(size.x, (5 + 8 + 2) * 2.0f);
    EXPECT_FLOAT_EQ(size.y, 8 * 3.0f);
    EXPECT_FLOAT_EQ(text.getViewportSize("``").x, 32.0f);

    text.setPosition(100, 50, 0);
    std::vector<P_ScreenQuad> quads = text.getGlyphQuads(640, 480);
    ASSERT_EQ(quads.size(), 3u);
    expectQuad(quads[0], 100, 50, 110, 74);
    expectQuad(quads[1], 110, 50, 126, 74);
    expectQuad(quads[2], 126, 50, 130, 74);
    // 'A' is cell (1, 4) of the 16 x 16 grid; the glyph spans its advance.
    EXPECT_FLOAT_EQ(quads[0].u[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(quads[0].v[0], 4.0f / 16);
    EXPECT_FLOAT_EQ(quads[0].u[2], 1.0f / 16 + 5.0f / 128);
    EXPECT_FLOAT_EQ(quads[0].v[2], 5.0f / 16);

    // Bottom-right reference, at a scaled mode.
    text.setReferencePoint(P_Sprite::REFERENCE_BOTTOM_RIGHT);
    quads = text.getGlyphQuads(1280, 960);
    expectQuad(quads[0], (100 - 30) * 2.0f, (50 - 24) * 2.0f, (100 - 20) * 2.0f, 50 * 2.0f);
}
