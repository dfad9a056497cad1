// The texture coordinate set a pass reads, through every geometry pipeline: a set the vertices
// hold reaches the device vertices (those clipping makes included), a set past the records a
// vertex holds is 0 rather than whatever lies after the vertex's records.

#include "GeometryHarness.h"
#include "MeshFixtures.h"
#include "PluginPipelines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TextureSets : public ::testing::TestWithParam<PluginPipeline> {};

TEST_P(TextureSets, APassReadsItsSetOrZeroPastTheVertexRecords)
{
    const auto [plugin, pipeline] = GetParam();
    GeometryHarness harness(plugin);
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(200, 200, 200, 255));
    // Larger than the view from three units above: its edge polygons are clipped.
    auto grid = makeGrid(6.0f, 6, material.get());
    P_VertexBuffer& vertices = grid->getSourceData()->getVertexBuffer();
    const int count = grid->getSourceData()->getVertexCount();
    // Every record set, so that reading past a vertex's own records shows.
    for (int i = 0; i < count; ++i)
        for (int set = 0; set < P_VertexBuffer::MAX_UV_SETS; ++set)
            vertices.setUV(i, set, set == 2 ? P_VertexBuffer::UV(0.25f, 0.75f) : P_VertexBuffer::UV(9.0f, 9.0f));
    View view;
    view.cameraToWorld = Matrix(1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 3, 0);  // looking down at the grid
    harness.setView(view);

    struct Case {
        int set;
        float u, v;
    };
    for (const Case c : {Case{2, 0.25f, 0.75f}, Case{P_VertexBuffer::MAX_UV_SETS + 1, 0.0f, 0.0f}}) {
        SCOPED_TRACE("coordinate set " + std::to_string(c.set));
        material->getMaterialInfo().passes[0].uvIndex[0] = c.set;
        RecordingExecuteBuffer& buffer = harness.buffer();
        buffer.triangles.clear();
        if (pipeline == Pipeline::Multi)
            harness.drawMultiPass(*grid, *material);
        else
            harness.drawSinglePass(*grid, *material, 0);
        ASSERT_FALSE(buffer.triangles.empty());
        for (const DeviceTriangle& t : buffer.triangles)
            for (const DeviceVertex& v : t.corner) {
                EXPECT_EQ(v.u, c.u);
                EXPECT_EQ(v.v, c.v);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(, TextureSets, everyPluginPipeline(), pluginPipelineName);

}
