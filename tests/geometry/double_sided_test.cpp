// Double-sided materials through every geometry pipeline: a quad seen from behind is drawn when
// its material is double-sided, whatever facing test the caller asks for, and culled otherwise.

#include "GeometryHarness.h"
#include "PluginPipelines.h"
#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three units above or below the quad in the y = 0 plane (facing +y), looking at its middle.
Matrix lookingAtTheQuadFrom(float y)
{
    const float down = y > 0 ? 1.0f : -1.0f;
    return Matrix(1, 0, 0,  // right
                  0, 0, down,  // up
                  0, -down, 0,  // forward
                  0, y, 0);
}

class DoubleSided : public ::testing::TestWithParam<PluginPipeline> {};

TEST_P(DoubleSided, TheBackOfADoubleSidedQuadIsDrawn)
{
    const auto [plugin, pipeline] = GetParam();
    GeometryHarness harness(plugin);
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(100, 150, 200, 255));
    auto quad = makeGrid(1.0f, 1, material.get());

    struct Case {
        bool doubleSided;
        float eyeY;
        unsigned cullMode;  // asked of the single-pass pipeline
        size_t triangles;
    };
    const Case cases[] = {
        {false, 3.0f, 0, 2},  {false, -3.0f, 0, 0}, {false, -3.0f, 2, 0},
        {true, 3.0f, 0, 2},   {true, -3.0f, 0, 2},  {true, -3.0f, 2, 2},
    };
    for (const Case& c : cases) {
        if (pipeline == Pipeline::Multi && c.cullMode != 0)
            continue;
        SCOPED_TRACE(std::string(c.doubleSided ? "double" : "single") + "-sided, eye y " + std::to_string(c.eyeY)
                     + ", cull mode " + std::to_string(c.cullMode));
        material->setDoubleSided(c.doubleSided);
        View view;
        view.cameraToWorld = lookingAtTheQuadFrom(c.eyeY);
        harness.setView(view);
        RecordingExecuteBuffer& buffer = harness.buffer();
        buffer.triangles.clear();
        if (pipeline == Pipeline::Multi)
            harness.drawMultiPass(*quad, *material);
        else
            harness.drawSinglePass(*quad, *material, c.cullMode);
        EXPECT_EQ(buffer.triangles.size(), c.triangles);
        EXPECT_EQ(harness.reference(*quad, *material).size(), c.triangles);
        for (const DeviceTriangle& t : buffer.triangles)
            for (const DeviceVertex& v : t.corner)
                EXPECT_GT(v.rhw, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(, DoubleSided, everyPluginPipeline(), pluginPipelineName);

}
