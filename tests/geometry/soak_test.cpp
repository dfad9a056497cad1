// Long runs through both pipelines, meant for the sanitizer build: thousands of frames (the
// single-pass object stamp wraps on the way), objects of more than 65536 vertices, and clipped
// geometry on every frame. Every frame must stay equal to the first.

#include "GeometryHarness.h"
#include "P_ScalarSinglePassPipeline.h"
#include "MeshFixtures.h"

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

TEST(GeometrySoak, ThousandsOfFramesStayAlike)
{
    GeometryHarness harness;
    auto material = makeLitMaterial(G_FColor(80, 90, 100, 255));
    auto cube = makeCube(1.0f, material.get());
    auto sphere = makeSphere(0.8f, 6, 8, material.get());
    sphere->setPosition(0.0f, 0.5f, 2.0f);
    P_PointLight light(255, 255, 255, 1.0f);
    light.setPosition(0, 4, -3);
    harness.addLight(&light);
    // The stamp comes round within the run.
    static_cast<P_ScalarSinglePassPipeline&>(harness.single()).setObjectStamp(0xFFFFFFFFu - 1500);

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

TEST(GeometrySoak, ObjectsOfMoreThanSixteenBitIndices)
{
    GeometryHarness harness;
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

}
