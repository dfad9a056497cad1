// What an object and its material decide about their lighting in both pipelines of every
// plug-in: the object's lighting flags switch the specular highlight on, the material's specular
// colour and power shape it, and an object's single-pass effects and its material's vertex
// hooks change each vertex before it is drawn.

#include "GeometryHarness.h"
#include "PluginPipelines.h"
#include "P_ScalarSinglePassPipeline.h"
#include "MeshFixtures.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_MappingObject.h"

#include <gtest/gtest.h>

namespace {

// A cube before the camera, lit from the camera.
class HeadlitCube : public ::testing::Test {
protected:
    GeometryHarness harness;
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(100, 150, 200, 255));
    P_DirectionalLight headlight{255, 255, 255, 1.0f};

    explicit HeadlitCube(GeometryPlugin plugin = GeometryPlugin::Scalar) : harness(plugin)
    {
        View view;
        view.cameraToWorld = Matrix::identity();  // looking along +z from the origin
        view.cameraToWorld.translation = Vec3(0, 0, -6);
        harness.setView(view);
        headlight.setDirection({0, 0, 1});  // from the camera onto the cube's near face
        harness.addLight(&headlight);
    }
};

class ObjectLighting : public HeadlitCube, public ::testing::WithParamInterface<PluginPipeline> {
protected:
    ObjectLighting() : HeadlitCube(GetParam().plugin) {}

    const std::vector<DeviceTriangle>& draw(P_Mesh& mesh)
    {
        harness.buffer().triangles.clear();
        if (GetParam().pipeline == Pipeline::Multi)
            harness.drawMultiPass(mesh, *material);
        else
            harness.drawSinglePass(mesh, *material);
        return harness.buffer().triangles;
    }
};

TEST_P(ObjectLighting, SpecularNeedsTheObjectsFlagAndTheMaterialsColour)
{
    constexpr unsigned diffuseOnly = P_BasePipeline::LIGHT_DIFFUSE | P_BasePipeline::LIGHT_NORMALS;
    constexpr unsigned withSpecular = diffuseOnly | P_BasePipeline::LIGHT_SPECULAR;
    struct Case {
        const char* what;
        unsigned flags;
        G_FColor specular;
        bool highlight;
    };
    const Case cases[] = {
        {"object without the specular flag", diffuseOnly, G_FColor(255, 255, 255, 255), false},
        {"material without a specular colour", withSpecular, G_FColor(0, 0, 0, 0), false},
        {"both", withSpecular, G_FColor(255, 255, 255, 255), true},
    };
    auto cube = makeCube(1.0f, material.get());
    material->setSpecularPower(8.0f);
    for (const Case& c : cases) {
        cube->setMaterialLightingFlags(c.flags);
        material->setSpecularColor(c.specular);
        const std::vector<DeviceTriangle>& triangles = draw(*cube);
        ASSERT_EQ(triangles.size(), 2u) << c.what;
        for (const DeviceTriangle& t : triangles)
            for (const DeviceVertex& v : t.corner) {
                // The near face's corners see the light almost along their normal: about 0.92
                // of the full highlight with power 8.
                const uint32_t red = (v.specular >> 16) & 0xFF;
                if (c.highlight)
                    EXPECT_GT(red, 200u) << c.what;
                else
                    EXPECT_EQ(v.specular & 0xFFFFFF, 0u) << c.what;
            }
    }
}

// Hooks that write what they are: a red diffuse colour, fog 200, and texture coordinates
// (0.25, 0.75) in the coordinate set of the layer they map.
class RedDiffuse : public P_LightingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override
    {
        for (int i = first; i < end; ++i)
            pipeline.setVertexDiffuse(i, Vec3(255, 0, 0));
    }
};
class ThickFog : public P_FogObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override
    {
        for (int i = first; i < end; ++i)
            pipeline.setVertexFog(i, 200.0f);
    }
};
class FixedMapping : public P_MappingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override
    {
        for (int i = first; i < end; ++i)
            pipeline.getVertexUVPointer(i)[m_coordinateSet] = P_VertexBuffer::UV(0.25f, 0.75f);
    }
};

TEST_P(ObjectLighting, MaterialHooksReachTheDeviceVertices)
{
    RedDiffuse diffuse;
    ThickFog fog;
    FixedMapping mapping;
    material->init(1, 1, 0);
    material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_POINT, 1, 0);
    material->setMappingObject(0, &mapping);
    material->setDiffuseObject(&diffuse);
    material->setVertexFogObject(&fog);
    auto cube = makeCube(1.0f, material.get());
    for (bool fogging : {false, true}) {
        material->enableFogging(fogging);
        const std::vector<DeviceTriangle>& triangles = draw(*cube);
        ASSERT_EQ(triangles.size(), 2u);
        for (const DeviceTriangle& t : triangles)
            for (const DeviceVertex& v : t.corner) {
                EXPECT_EQ(v.diffuse & 0xFFFFFF, 0xFF0000u) << std::hex << v.diffuse;
                EXPECT_EQ(v.specular >> 24, fogging ? 200u : 0u) << std::hex << v.specular;
                EXPECT_EQ(v.u, 0.25f);
                EXPECT_EQ(v.v, 0.75f);
            }
    }
    EXPECT_EQ(mapping.m_object, cube.get());
}

INSTANTIATE_TEST_SUITE_P(, ObjectLighting, everyPluginPipeline(), pluginPipelineName);

// The single-pass lights take the object's flags as they are: with LIGHT_NORMALS and no normal
// from the fill flags they read the normal the vertex record holds, here one set through the
// pipeline at right angles to the light, which then adds nothing to the material colour.
TEST_F(HeadlitCube, SinglePassLightsTakeTheObjectsFlagsAsGiven)
{
    auto cube = makeCube(1.0f, material.get());
    cube->setMaterialLightingFlags(P_BasePipeline::LIGHT_DIFFUSE | P_BasePipeline::LIGHT_NORMALS);
    harness.setUpObject(*cube);
    P_CPUDriver::DirectionalLightData light{};
    harness.driver().prepareFrameDirectionalLight(&light, &headlight);
    ASSERT_NE(harness.driver().prepareObjectDirectionalLight(&light, &headlight, cube.get(), 1), 0);

    P_ScalarSinglePassPipeline& sp = static_cast<P_ScalarSinglePassPipeline&>(harness.single());
    RecordingExecuteBuffer& buffer = harness.buffer();
    sp.resetLights();
    sp.addDirectionalLight(&light);
    sp.startObject(6, 24);
    sp.setVertexNormal(0, Vec3(1, 0, 0));
    sp.startMaterial(true, material->getColor(), 1, GeometryHarness::FILL & ~unsigned(P_BasePipeline::FILL_NORMAL),
                     GeometryHarness::CLIP);
    buffer.setAppendMaterial(material.get());
    buffer.triangles.clear();
    P_PolygonBuffer::Polygon* p = cube->getSourceData()->getPolygonBuffer().getFirst();
    while (p)
        sp.appendPolygons(&p, cube.get(), &buffer, 0);
    buffer.end();

    ASSERT_EQ(buffer.triangles.size(), 2u);
    for (const DeviceTriangle& t : buffer.triangles)
        for (const DeviceVertex& v : t.corner)
            EXPECT_EQ(v.diffuse & 0xFFFFFF, 0x6496C8u) << std::hex << v.diffuse;
}

// Paints every vertex it is given green, through the pipeline's accessors.
class GreenMesh : public P_Mesh {
public:
    explicit GreenMesh(const P_Mesh& mesh) : P_Mesh(mesh) {}
    void singlePassEffects(P_BasePipeline& pipeline) override
    {
        for (int i = pipeline.getFirstIndex(); i < pipeline.getCurrentIndex(); ++i)
            pipeline.setVertexDiffuse(i, Vec3(0, 255, 0));
        ++calls;
    }
    int calls = 0;
};

using SinglePassEffects = HeadlitCube;

TEST_F(SinglePassEffects, RunOnEveryVertexOnlyWhileEnabled)
{
    GreenMesh cube(*makeCube(1.0f, material.get()));
    for (bool enabled : {false, true}) {
        cube.enableSinglePassEffects(enabled);
        cube.calls = 0;
        harness.buffer().triangles.clear();
        harness.drawSinglePass(cube, *material);
        ASSERT_EQ(harness.buffer().triangles.size(), 2u);
        EXPECT_EQ(cube.calls > 0, enabled);
        for (const DeviceTriangle& t : harness.buffer().triangles)
            for (const DeviceVertex& v : t.corner)
                EXPECT_EQ((v.diffuse & 0xFFFFFF) == 0x00FF00, enabled) << std::hex << v.diffuse;
    }
}

}
