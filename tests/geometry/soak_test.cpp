// Long runs through both pipelines of both plug-ins, meant for the sanitizer build: thousands
// of frames and tens of thousands of objects (the single-pass object stamps wrap on the way),
// objects of more than 65536 vertices, clipped geometry on every frame, and an object at every
// limit at once. Every frame must stay equal to the first.

#include "GeometryHarness.h"
#include "MeshFixtures.h"
#include "P_SIMDSinglePassPipeline.h"
#include "P_ScalarSinglePassPipeline.h"

#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_SourceData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Matrix orbit(float angle)
{
    Matrix m = Matrix::identity();
    m.row[0] = Vec3(std::cos(angle), 0, -std::sin(angle));
    m.row[2] = Vec3(std::sin(angle), 0, std::cos(angle));
    m.translation = Vec3(-6 * std::sin(angle), 1.0f, -6 * std::cos(angle));
    return m;
}

class GeometrySoak : public ::testing::TestWithParam<GeometryPlugin> {
protected:
    // The single-pass stamp `before` objects short of its wrap.
    void nearStampWrap(GeometryHarness& harness, unsigned before)
    {
        if (GetParam() == GeometryPlugin::SSE)
            static_cast<P_SIMDSinglePassPipeline&>(harness.single()).setObjectStamp(uint16_t(0xFFFF - before));
        else
            static_cast<P_ScalarSinglePassPipeline&>(harness.single()).setObjectStamp(0xFFFFFFFFu - before);
    }
};

TEST_P(GeometrySoak, ThousandsOfFramesStayAlike)
{
    GeometryHarness harness(GetParam());
    auto material = makeLitMaterial(G_FColor(80, 90, 100, 255));
    auto cube = makeCube(1.0f, material.get());
    auto sphere = makeSphere(0.8f, 6, 8, material.get());
    sphere->setPosition(0.0f, 0.5f, 2.0f);
    P_PointLight light(255, 255, 255, 1.0f);
    light.setPosition(0, 4, -3);
    harness.addLight(&light);
    // The stamp comes round within the run.
    nearStampWrap(harness, 1500);

    // Per pipeline: the facing tests round differently near edge-on polygons.
    std::vector<std::pair<size_t, size_t>> firstCounts;
    for (int frame = 0; frame < 3000; ++frame) {
        View view;
        view.cameraToWorld = orbit(float(frame % 4) * 1.5707964f + 0.3f);
        harness.setView(view);
        harness.buffer().triangles.clear();
        harness.drawMultiPass(*cube, *material);
        harness.drawMultiPass(*sphere, *material);
        const size_t multi = harness.buffer().triangles.size();
        harness.drawSinglePass(*cube, *material);
        harness.drawSinglePass(*sphere, *material);
        const size_t single = harness.buffer().triangles.size() - multi;
        ASSERT_GT(single, 0u);
        if (frame < 4)
            firstCounts.emplace_back(multi, single);
        else
            ASSERT_EQ(std::make_pair(multi, single), firstCounts[size_t(frame % 4)]) << "frame " << frame;
    }
}

TEST_P(GeometrySoak, ObjectsOfMoreThanSixteenBitIndices)
{
    GeometryHarness harness(GetParam());
    auto material = makeLitMaterial(G_FColor(80, 90, 100, 255));
    // 251001 vertices; the camera low over one corner sees a part of it.
    auto grid = makeGrid(100.0f, 500, material.get());
    View view;
    view.cameraToWorld = Matrix::identity();
    view.cameraToWorld.translation = Vec3(-95.0f, 0.8f, -99.0f);
    view.farZ = 40.0f;
    harness.setView(view);
    for (int frame = 0; frame < 3; ++frame) {
        harness.buffer().triangles.clear();
        harness.drawMultiPass(*grid, *material);
        const size_t multi = harness.buffer().triangles.size();
        harness.drawSinglePass(*grid, *material);
        EXPECT_GT(multi, 1000u);
        ScreenImage a(640, 480), b(640, 480);
        a.draw({harness.buffer().triangles.begin(), harness.buffer().triangles.begin() + long(multi)});
        b.draw({harness.buffer().triangles.begin() + long(multi), harness.buffer().triangles.end()});
        EXPECT_LT(a.countDifferences(b, 1.0f, 1e-6f), 640 * 480 / 500);
    }
}

// More objects than the 16-bit stamp counts, each its own single-pass run: every one drawn
// alike.
TEST_P(GeometrySoak, SeventyThousandObjectsDrawAlike)
{
    GeometryHarness harness(GetParam());
    auto material = makeLitMaterial(G_FColor(80, 90, 100, 255));
    auto cube = makeCube(1.0f, material.get());
    cube->setPosition(0, 0, 8);
    View view;
    view.cameraToWorld = Matrix::identity();
    harness.setView(view);
    harness.drawSinglePass(*cube, *material);
    const std::vector<DeviceTriangle> first = harness.buffer().triangles;
    ASSERT_FALSE(first.empty());
    for (int object = 0; object < 70000; ++object) {
        harness.buffer().triangles.clear();
        harness.drawSinglePass(*cube, *material);
        ASSERT_EQ(harness.buffer().triangles.size(), first.size()) << "object " << object;
    }
    for (size_t t = 0; t < first.size(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(harness.buffer().triangles[t].corner[k].x, first[t].corner[k].x);
}

// One object at every limit at once: 16 clipping planes, a 255-corner polygon crossing them
// (more than 100 vertices made by clipping in its batch), and 100 lights of each kind; both
// pipelines draw the same picture, every drawn corner a written vertex.
TEST_P(GeometrySoak, AnObjectAtEveryLimit)
{
    GeometryHarness harness(GetParam());
    auto material = makeLitMaterial(G_FColor(30, 30, 30, 255));
    auto mesh = std::make_unique<P_Mesh>();
    P_VertexBuffer& vb = mesh->getSourceData()->getVertexBuffer();
    for (int ring = 0; ring < 4; ++ring) {
        P_PolygonBuffer::Polygon* p = mesh->allocatePolygon(255, material.get(), 1);
        for (int k = 0; k < 255; ++k) {
            const float a = -6.2831853f * float(k) / 255.0f;
            const float r = 9.0f + 3.0f * float(ring) + std::sin(float(k));
            const int i = mesh->allocateVertex(1);
            vb.getVertexStructure(i).position = Vec3(r * std::cos(a), r * std::sin(a), 12.0f + float(ring));
            vb.setUV(i, 0, P_VertexBuffer::UV(float(k) / 255.0f, float(ring)));
            p->vertices[k] = i;
        }
    }
    mesh->getSourceData()->calculateNormals();
    mesh->calculateBoundingVolumes();

    std::vector<std::unique_ptr<P_VirtualLight>> lights;
    for (int k = 0; k < 100; ++k) {
        const float a = float(k) * 0.7f;
        auto sun = std::make_unique<P_DirectionalLight>(1, 1, 1, 0.5f);
        sun->setDirection({std::cos(a), std::sin(a), 1.0f});
        auto point = std::make_unique<P_PointLight>(4, 1, 1, 1.0f);
        point->setPosition(std::cos(a) * 5, std::sin(a) * 5, 6);
        point->setFalloffRange(12.0f);
        auto spot = std::make_unique<P_SpotLight>(1, 4, 1, 1.0f);
        spot->setPosition(std::cos(a) * 3, std::sin(a) * 3, 2);
        spot->setDirection({0, 0, 1});
        spot->setFalloffAngle(1.2f);
        spot->setHotspotAngle(0.6f);
        spot->setFalloffRange(30.0f);
        auto fast = std::make_unique<P_FastSpotLight>(1, 1, 4, 1.0f);
        fast->setPosition(std::cos(a), std::sin(a), 0);
        fast->setDirection({0, 0, 1});
        fast->setFalloffAngle(1.5f);
        fast->setHotspotAngle(1.0f);
        fast->setFalloffRange(40.0f);
        for (auto* light : {static_cast<P_VirtualLight*>(sun.get()), static_cast<P_VirtualLight*>(point.get()),
                            static_cast<P_VirtualLight*>(spot.get()), static_cast<P_VirtualLight*>(fast.get())})
            harness.addLight(light);
        lights.push_back(std::move(sun));
        lights.push_back(std::move(point));
        lights.push_back(std::move(spot));
        lights.push_back(std::move(fast));
    }
    View view;
    view.cameraToWorld = Matrix::identity();
    // Ten more planes about the view axis, cutting a decagonal window out of the polygons.
    for (int k = 0; k < 10; ++k) {
        const float a = 0.3f + 0.6283185f * float(k);
        view.userPlanes.emplace_back(Vec3(std::cos(a), std::sin(a), 0), Vec3(6 * std::cos(a), 6 * std::sin(a), 0));
    }
    harness.setView(view);
    ASSERT_EQ(harness.driver().getViewPlaneNormal().getCurrentSize(), 16);

    RecordingExecuteBuffer& buffer = harness.buffer();
    harness.drawSinglePass(*mesh, *material);
    const size_t single = buffer.triangles.size();
    EXPECT_GT(single, 0u);
    // The SSE pipeline writes every queued vertex: the rest were made by clipping.
    if (GetParam() == GeometryPlugin::SSE) {
        EXPECT_GT(buffer.getSlot(0).written, 4 * 255 + 100);
    }
    harness.drawMultiPass(*mesh, *material);
    EXPECT_EQ(buffer.getRefusedPolygonCount(), 0);
    ScreenImage a(640, 480), b(640, 480);
    a.draw({buffer.triangles.begin(), buffer.triangles.begin() + long(single)});
    b.draw({buffer.triangles.begin() + long(single), buffer.triangles.end()});
    a.savePPM(GetParam() == GeometryPlugin::SSE ? "geometry_limits_sse.ppm" : "geometry_limits_scalar.ppm");
    EXPECT_LT(a.countDifferences(b, 4.0f, 1e-4f), 640 * 480 / 500);
}

INSTANTIATE_TEST_SUITE_P(, GeometrySoak, ::testing::Values(GeometryPlugin::Scalar, GeometryPlugin::SSE),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}
