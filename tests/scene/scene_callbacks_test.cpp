/*
 * Checks what the scene callbacks do to vertices and materials, without drawing anything. The fog
 * part runs FogObject over a small vertex pipeline and reads the fog values it leaves there, from
 * 0 for clear to 255 for full. The material part builds materials from layer flags and compares
 * the resulting layers, and ends with the colour depth of a loaded map.
 */
#include "KeyframeFixture.h"
#include "VertexPipeline.h"

#include <scene/SceneCallbacks.h>

#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>

#include <bit>
#include <cmath>
#include <cstdint>

using namespace KF;

namespace {

using Vec3 = M_Vector3Template<float>;

} // namespace

TEST(SceneFog, VerticesFogByDistanceFromTheCamera)
{
    P_Mesh object;
    object.setPosition(0, 0, 10);  // object space is world space moved by 10 along z
    P_Camera camera;
    FogObject fog;
    // The fog object refers to the mesh and camera by pointer, so both must outlive it, and a
    // later setPosition takes effect without setting them again.
    fog.m_object = &object;
    fog.m_camera = &camera;
    fog.farPlane = 100.0f;
    // Fog rises evenly from here to farPlane. The third vertex is 60 away, so it gets (60 - 20) /
    // (100 - 20) * 255 = 127.5.
    fog.fogStart = 20.0f;
    // The camera at the world origin lies at z = -10 in object space.
    VertexPipeline pipeline({{0, 0, 0}, {0, 0, 10}, {0, 0, 50}, {0, 0, 90}, {0, 0, 200}});
    fog.execute(0, 5, pipeline);
    EXPECT_EQ(pipeline.fogs[0], 0.0f);    // 10 away: before fogStart
    EXPECT_EQ(pipeline.fogs[1], 0.0f);    // at fogStart
    EXPECT_NEAR(pipeline.fogs[2], 127.5f, 0.1f);  // halfway
    EXPECT_NEAR(pipeline.fogs[3], 255.0f, 0.1f);  // at far (the distance is the fast one)
    EXPECT_EQ(pipeline.fogs[4], 255.0f);  // beyond

    // Start and far now coincide, so the fog range has no length. The result must be 0 even for
    // the vertex 210 away, beyond the far plane.
    fog.fogStart = 100.0f;  // FogCoeff 1: fog starts at far
    fog.execute(0, 5, pipeline);
    for (float value : pipeline.fogs)
        EXPECT_EQ(value, 0.0f);

    // A range fogs its groups of four four at a time: each vertex as it fogs alone, bit for bit.
    object.setPosition(1.5f, -2, 10);
    fog.farPlane = 300.0f;
    fog.fogStart = 12.0f;
    std::vector<Vec3> positions;
    // 23 vertices make five groups of four and three left over, so both ways of working are
    // covered.
    for (int i = 0; i < 23; ++i)
        positions.push_back({std::sin(i * 1.7f) * 40.0f, std::cos(i * 0.3f) * 90.0f, i * 13.0f - 20.0f});
    // Distance 0, placed inside the second group of four, where it must not disturb its
    // neighbours.
    positions[5] = Vec3(-1.5f, 2.0f, -10.0f);  // at the camera
    VertexPipeline whole(positions), single(positions);
    fog.execute(0, 23, whole);
    for (int i = 0; i < 23; ++i)
        fog.execute(i, i + 1, single);
    // Compares bit patterns, because a float comparison would take 0 and -0 for equal.
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(whole.fogs[i]), std::bit_cast<uint32_t>(single.fogs[i])) << i;
    EXPECT_EQ(fog.fog, single.fogs.back());
    EXPECT_EQ(whole.fogs[5], 0.0f);
}

TEST_F(KeyframeFixture, ForcedTrilinearMaterialsFollowTheLayerFlags)
{
    MAT_TEXTURE* plain = getTexture(nullptr, "textures\\", "paint.tga", nullptr, nullptr, 1);
    ForceTrilinearMaterialCallback& callback = sceneMaterialCallback();
    // Fogging is switched on in just one row: additive alpha and vertex alpha each turn it off
    // although LAYER_FOGGING is set.
    const struct {
        uint32_t flags;
        std::vector<uint32_t> blends;  // per texture or solid layer, in order
        bool fogging;
    } cases[] = {
        {LAYER_PRIMARY_TEXTURE | LAYER_ALPHA_ADDITIVE, {P_Material::BLEND_ADD}, false},
        {LAYER_PRIMARY_TEXTURE | LAYER_ALPHA_TEXTURE, {P_Material::BLEND_COPY}, false},
        {LAYER_PRIMARY_SOLID | LAYER_SECONDARY_ENVIRONMENT | LAYER_COMBINE_ADDITIVE, {P_Material::BLEND_COPY, P_Material::BLEND_ADD}, false},
        {LAYER_PRIMARY_TEXTURE | LAYER_FOGGING | LAYER_ALPHA_ADDITIVE | LAYER_SHADING_GOURAUD, {P_Material::BLEND_ADD}, false},
        {LAYER_PRIMARY_TEXTURE | LAYER_FOGGING | LAYER_SHADING_GOURAUD, {P_Material::BLEND_COPY}, true},
        {LAYER_PRIMARY_TEXTURE | LAYER_FOGGING | LAYER_VERTEX_ALPHA, {P_Material::BLEND_VERTEX_ALPHA}, false},
    };
    for (const auto& c : cases) {
        P_Material material;
        ASSERT_TRUE(callback.buildMaterial(&material, nullptr, "car", c.flags, plain, plain, 255, 0, 0, 255));
        std::vector<uint32_t> blends;
        for (const P_Material::Layer& layer : material.getLayers()) {
            // Shading layers carry no expected blend in the table and would shift the comparison.
            if (layer.kind == P_Material::LAYER_SHADING)
                continue;
            blends.push_back(layer.blending);
            if (layer.kind == P_Material::LAYER_TEXTURE) {
                EXPECT_EQ(layer.filter, P_Material::FILTER_TRILINEAR);
            }
        }
        EXPECT_EQ(blends, c.blends) << std::hex << c.flags;
        EXPECT_EQ(material.isFoggingEnabled(), c.fogging) << std::hex << c.flags;
    }
    P_Material solidEnvironment;
    callback.buildMaterial(&solidEnvironment, nullptr, "car", LAYER_PRIMARY_SOLID | LAYER_SECONDARY_ENVIRONMENT, nullptr,
                           plain, 255, 0, 0, 255);
    // The solid layer takes no mapping slot, so the environment layer, second in the material, has
    // mapping 0.
    EXPECT_EQ(solidEnvironment.getMappingObject(0), P_Material::getEnvironmentMapping());
    EXPECT_EQ(solidEnvironment.getSolid(0).r, 255);

    KFMapCallback& maps = sceneMapCallback();
    maps.mode = 2;
    maps.mapLoaded("", "", plain->map.get());
    EXPECT_EQ(plain->map->getBitsPerTexel(), P_Map::BITS_32);
    // Released last, since the map checks above still read through it.
    releaseTexture(plain);
}
