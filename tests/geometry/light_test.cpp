// The light records and formulas both pipelines share: frame and object preparation, each light
// kind's contribution at its boundaries, and the specular factor.

#include "LightFormulas.h"
#include "LightPreparation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geometry_common;

namespace {

const G_FColor white(255, 255, 255, 255);

struct Lit {
    Vec3 position, normal, diffuse, specular;
    LitVertex view() { return {position, normal, diffuse, specular}; }
};

LightHeader header(float brightness, float exponent = 8.0f)
{
    LightHeader h{};
    h.colour = white;
    h.materialColour = white;
    h.brightness = brightness;
    h.exponent = exponent;
    return h;
}

PointRecord pointAt(const Vec3& position, float hotspot, float falloff, float brightness = 1.0f)
{
    PointRecord r{};
    r.h = header(brightness);
    prepareFramePoint(r, {falloff, hotspot, 0.0f, 1.0f});
    r.position = position;
    return r;
}

TEST(LightFormulas, DirectionalDiffuseFollowsTheNormalAndSaturates)
{
    DirectionalRecord light{header(1.5f), Vec3(0, 1, 0)};
    struct Case {
        const char* what;
        Vec3 normal;
        unsigned flags;
        float expected;
    } cases[] = {
        {"facing, brightness above 1", {0, 1, 0}, LIGHT_DIFFUSE | LIGHT_NORMALS, 255.0f},
        {"at 60 degrees", {0, 0.5f, 0.8660254f}, LIGHT_DIFFUSE | LIGHT_NORMALS, 255.0f * 0.75f},
        {"perpendicular", {1, 0, 0}, LIGHT_DIFFUSE | LIGHT_NORMALS, 0.0f},
        {"facing away, no normals used", {0, -1, 0}, LIGHT_DIFFUSE, 255.0f},
        {"specular only", {0, 1, 0}, LIGHT_SPECULAR | LIGHT_NORMALS, 0.0f},
    };
    for (const Case& c : cases) {
        Lit v{{0, 0, 0}, c.normal, {}, {}};
        lightDirectional(light, c.flags, Vec3(0, 5, 0), v.view());
        EXPECT_NEAR(v.diffuse.x, c.expected, 0.01f) << c.what;
    }
}

TEST(LightFormulas, PointLightAttenuatesBetweenHotspotAndFalloff)
{
    // Light 3 above the vertex; hotspot 3 gives full light, falloff 3 none.
    struct Case {
        const char* what;
        float hotspot, falloff;
        float expected;
    } cases[] = {
        {"within the hotspot", 4, 10, 255.0f},
        {"exactly at the hotspot", 3, 10, 255.0f},
        {"exactly at the falloff", 1, 3, 0.0f},
        {"half way through the band of squares", 0, std::sqrt(18.0f), 127.5f},
    };
    for (const Case& c : cases) {
        const PointRecord light = pointAt({0, 3, 0}, c.hotspot, c.falloff);
        Lit v{{0, 0, 0}, {0, 1, 0}, {}, {}};
        lightPoint(light, LIGHT_DIFFUSE | LIGHT_NORMALS, Vec3(0, 10, 0), v.view());
        // The table estimate of 1/|D| carries up to about 0.4 %.
        EXPECT_NEAR(v.diffuse.x, c.expected, 1.1f) << c.what;
    }
}

TEST(LightFormulas, EqualPointRangesGiveNoReciprocal)
{
    EXPECT_EQ(pointAt({0, 0, 0}, 5, 5).reciprocal, 0.0f);
}

TEST(LightFormulas, SpotLightLightsOnlyInsideItsConeAndRanges)
{
    SpotRecord light{};
    light.h = header(1.0f);
    prepareFrameSpot(light, {20.0f, 10.0f, 2.0f, 1.0f}, {1.0f, 0.5f});
    light.position = Vec3(0, 5, 0);
    light.direction = Vec3(0, -1, 0);
    struct Case {
        const char* what;
        Vec3 position;
        bool lit;
    } cases[] = {
        {"on the axis", {0, 0, 0}, true},
        {"nearer than the no-light range", {0, 4, 0}, false},
        {"outside the falloff cone", {5, 0, 0}, false},
        {"between hotspot and falloff cone", {1.8f, 0, 0}, true},
    };
    for (const Case& c : cases) {
        Lit v{c.position, {0, 1, 0}, {}, {}};
        lightSpot(light, LIGHT_DIFFUSE | LIGHT_NORMALS, Vec3(0, 10, 0), v.view());
        EXPECT_EQ(v.diffuse.x > 0.0f, c.lit) << c.what;
    }
    // On the axis within the hotspot: full light.
    Lit v{{0, 0, 0}, {0, 1, 0}, {}, {}};
    lightSpot(light, LIGHT_DIFFUSE | LIGHT_NORMALS, Vec3(0, 10, 0), v.view());
    EXPECT_NEAR(v.diffuse.x, 255.0f, 1.1f);
}

TEST(LightFormulas, SpecularFactorStaysWithinZeroAndOneNearItsPole)
{
    EXPECT_FLOAT_EQ(specularFactor(1.0f, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(specularFactor(0.0f, 40.0f), 0.0f);
    EXPECT_NEAR(specularFactor(0.5f, 1.0f), 0.5f, 1e-6f);
    // A table-normalised cosine a little above 1 with a high exponent would pass the pole
    // c = e / (e - 1) and turn the highlight negative.
    for (float c : {1.001f, 1.003f, 1.01f})
        for (float e : {100.0f, 400.0f, 1000.0f}) {
            const float k = specularFactor(c, e);
            EXPECT_GE(k, 0.0f) << c << " " << e;
            EXPECT_LE(k, 1.0f) << c << " " << e;
        }
}

TEST(LightFormulas, HighlightOfAMirrorDirectionIsTheFullSpecularColour)
{
    // Light and camera straight above: the half vector is the normal. The table estimate of the
    // cosine's normalisation (about 8 bits) costs the exponent times its error.
    DirectionalRecord light{header(1.0f, 8.0f), Vec3(0, 1, 0)};
    Lit v{{0, 0, 0}, {0, 1, 0}, {}, {}};
    lightDirectional(light, LIGHT_SPECULAR | LIGHT_NORMALS, Vec3(0, 7, 0), v.view());
    EXPECT_NEAR(v.specular.x, 255.0f, 8.0f);
    // The vertex at the camera: no view direction, the half vector is L / 2.
    Lit atCamera{{0, 7, 0}, {0, 1, 0}, {}, {}};
    lightDirectional(light, LIGHT_SPECULAR | LIGHT_NORMALS, Vec3(0, 7, 0), atCamera.view());
    EXPECT_NEAR(atCamera.specular.x, 255.0f, 8.0f);
}

TEST(LightFormulas, MaterialPreparationOnlyForSpecular)
{
    LightHeader h = header(1.0f, 3.0f);
    h.colour = G_FColor(200, 100, 50, 255);
    h.materialColour = G_FColor(1, 2, 3, 4);
    prepareMaterialLight(h, white, 20.0f, LIGHT_DIFFUSE);
    EXPECT_EQ(h.exponent, 3.0f);
    EXPECT_EQ(h.materialColour, G_FColor(1, 2, 3, 4));
    prepareMaterialLight(h, white, 20.0f, LIGHT_DIFFUSE | LIGHT_SPECULAR);
    EXPECT_EQ(h.exponent, 20.0f);
    EXPECT_NEAR(h.materialColour.r, 200.0f, 1e-3f);
    EXPECT_NEAR(h.materialColour.b, 50.0f, 1e-3f);
}

TEST(LightFormulas, FastSpotAddsItsIntensityWithoutNormals)
{
    FastSpotRecord light{};
    light.h = header(3.0f);
    light.diffuseIntensity = 0.25f;
    light.lightVector = Vec3(0, 10, 0);
    light.diffuseScale = 0.3f;
    Lit flat{{0, 0, 0}, {0, -1, 0}, {}, {}};
    lightFastSpot(light, LIGHT_DIFFUSE, flat.view());
    EXPECT_NEAR(flat.diffuse.x, 0.25f * 255.0f, 1e-3f);
    Lit facing{{0, 0, 0}, {0, 1, 0}, {}, {}};
    lightFastSpot(light, LIGHT_DIFFUSE | LIGHT_NORMALS, facing.view());
    EXPECT_NEAR(facing.diffuse.x, 255.0f, 1e-3f);  // 10 x 0.3 clamped to 1
}

TEST(LightPreparation, DirectionsArePlacedAndNormalised)
{
    const Matrix identity = Matrix::identity();
    EXPECT_EQ(placeDirection(Vec3(0, 0, 0), {identity, nullptr}), Vec3(0, 0, 0));
    Matrix turn(0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7);  // x -> y, y -> -x, then moved
    const Vec3 d = placeDirection(Vec3(2, 0, 0), {turn, nullptr});
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    // World space: the position is the light's translation whatever the object.
    EXPECT_EQ(placePosition({turn, nullptr}), Vec3(5, 6, 7));
    Matrix worldToObject = identity;
    worldToObject.translation = Vec3(-5, -6, -7);
    EXPECT_EQ(placePosition({turn, &worldToObject}), Vec3(0, 0, 0));
}

TEST(LightPreparation, FastSpotReachesTheObjectOnlyWithinItsRangesAndCone)
{
    // Light 4 above the object's origin pointing down; cone 90 degrees, hotspot cone 60.
    auto prepare = [](float y, float noLight, float falloff, const Vec3& direction, float& a) {
        FastSpotRecord r{};
        r.h = header(1.0f);
        Matrix light = Matrix::identity();
        light.translation = Vec3(0, y, 0);
        const bool reaches = prepareObjectFastSpot(r, direction, {light, nullptr}, {falloff, 1.0f, noLight, 1.0f},
                                                   {1.5707964f, 1.0471976f}, Vec3(0, 0, -10));
        a = r.diffuseIntensity;
        return reaches;
    };
    float a = 0;
    EXPECT_TRUE(prepare(4, 1, 10, {0, -1, 0}, a));
    EXPECT_NEAR(a, 1.0f - (16.0f - 1.0f) / (100.0f - 1.0f), 1e-5f);
    EXPECT_FALSE(prepare(4, 4, 10, {0, -1, 0}, a));  // exactly at the no-light range
    EXPECT_FALSE(prepare(4, 1, 4, {0, -1, 0}, a));   // exactly at the falloff range
    EXPECT_FALSE(prepare(4, 1, 10, {1, 0, 0}, a));   // origin outside the cone
}

}
