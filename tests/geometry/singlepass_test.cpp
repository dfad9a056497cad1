// The scalar single-pass pipeline: its one vertex in flight, the vertex cache across objects and
// stamp wraps, the facing tests of its cull modes, and clipping that needs more device vertices
// than the buffer was first asked for, and the runs it tells will draw nothing.

#include "GeometryHarness.h"
#include "P_ScalarSinglePassPipeline.h"
#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

Matrix cameraAt(const Vec3& eye)
{
    Matrix m = Matrix::identity();  // looking along +z
    m.translation = eye;
    return m;
}

class SinglePass : public ::testing::Test {
protected:
    GeometryHarness harness;
    P_ScalarSinglePassPipeline& sp = static_cast<P_ScalarSinglePassPipeline&>(harness.single());
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(100, 150, 200, 255));

    void look(const Vec3& eye)
    {
        View view;
        view.cameraToWorld = cameraAt(eye);
        harness.setView(view);
    }
    size_t draw(P_Mesh& mesh, unsigned cullMode = 0)
    {
        const size_t before = harness.buffer().triangles.size();
        harness.drawSinglePass(mesh, *material, cullMode);
        return harness.buffer().triangles.size() - before;
    }
};

TEST_F(SinglePass, AccessorsReachTheVertexInFlightWhateverTheIndex)
{
    EXPECT_EQ(sp.getFirstIndex(), 0);
    EXPECT_EQ(sp.round(), 0);
    EXPECT_EQ(sp.getCurrentIndex(), 1);
    sp.setVertexDiffuseAndAlpha(5, G_FColor(1, 2, 3, 4));
    G_FColor colour;
    sp.getVertexDiffuseAndAlpha(colour, 77);
    EXPECT_EQ(colour, G_FColor(1, 2, 3, 4));
    sp.setVertexSpecular(0, Vec3(9, 9, 9));
    EXPECT_EQ(sp.getVertexFog(3), 255.0f);  // fog kept
    sp.setVertexOutcode(0, 7);
    EXPECT_EQ(sp.getVertexOutcode(0), 0u);
    EXPECT_EQ(sp.getVertexPointer(0), sp.getVertexPointer(9));
}

TEST_F(SinglePass, TheVertexCacheStartsOverWhenTheObjectStampWraps)
{
    look({0, 0, -6});
    auto cube = makeCube(1.0f, material.get());
    auto sphere = makeSphere(1.0f, 8, 12, material.get());
    ASSERT_EQ(draw(*cube), 2u);  // the one face seen, a quad as two triangles
    const size_t sphereTriangles = draw(*sphere);
    // Entries written under an earlier stamp, or never written (stamp 0), must not count as
    // met once the stamp comes round.
    sp.setObjectStamp(0xFFFFFFFFu);
    harness.buffer().triangles.clear();
    EXPECT_EQ(draw(*cube), 2u);
    EXPECT_EQ(sp.getObjectStamp(), 1u);
    EXPECT_EQ(draw(*sphere), sphereTriangles);
    for (const DeviceTriangle& t : harness.buffer().triangles)
        for (const DeviceVertex& v : t.corner)
            EXPECT_GT(v.rhw, 0.0f);  // written vertices, not untouched slots
}

TEST_F(SinglePass, CornerNormalCullKeepsTheSideTheStoredPlaneKeeps)
{
    look({0.5f, 0.7f, -6});
    auto sphere = makeSphere(1.0f, 8, 12, material.get());
    const size_t byPlane = draw(*sphere, 0);
    const size_t byCorners = draw(*sphere, 2);
    const size_t bothSides = draw(*sphere, 1);
    EXPECT_GT(byPlane, 0u);
    EXPECT_EQ(byCorners, byPlane);
    EXPECT_GT(bothSides, byPlane);
    // The polygon-list culls of the pipeline agree with both, chunk by chunk of their list.
    harness.setUpObject(*sphere);
    int kept = 0;
    for (P_PolygonBuffer::Polygon* p = sphere->getSourceData()->getPolygonBuffer().getFirst(); p;) {
        int visible = 0, walked = 0;
        P_PolygonBuffer::Polygon* next = sp.backfaceCull(visible, walked, p, material.get());
        const std::vector<P_PolygonBuffer::Polygon*> stored(sp.getVisiblePolygons(), sp.getVisiblePolygons() + visible);
        EXPECT_EQ(sp.backfaceCullWithNormalCalculation(visible, walked, p, material.get()), next);
        EXPECT_EQ(std::vector<P_PolygonBuffer::Polygon*>(sp.getVisiblePolygons(), sp.getVisiblePolygons() + visible), stored);
        kept += visible;
        p = next;
    }
    EXPECT_GT(kept, 0);
}

TEST_F(SinglePass, ClippingMayMakeMoreVerticesThanTheFirstReserve)
{
    // A fine grid seen from just above: hundreds of its quads cross the screen's sides.
    View view;
    view.cameraToWorld = cameraAt({0, 0.6f, -20});
    harness.setView(view);
    auto grid = makeGrid(20.0f, 120, material.get());
    grid->setPosition(0, 0, 0);
    const size_t triangles = draw(*grid);
    EXPECT_GT(triangles, 0u);
    std::vector<DeviceTriangle> expected = harness.reference(*grid, *material);
    ScreenImage mine(640, 480), theirs(640, 480);
    mine.draw(harness.buffer().triangles);
    theirs.draw(expected);
    EXPECT_LT(mine.countDifferences(theirs, 3.0f, 1e-4f), 640 * 480 / 500);
}

}

namespace {
TEST_F(SinglePass, AVertexMetOutsideIsWrittenWhenAPolygonWithoutClippingNeedsIt)
{
    look({0, 3, -4});
    // Two quads side by side, the right one reaching past the screen's right edge.
    auto grid = makeGrid(3.0f, 2, material.get());
    grid->setPosition(3.0f, 0.0f, 0.0f);
    harness.setUpObject(*grid);
    P_SourceData& source = *grid->getSourceData();
    P_PolygonBuffer::Polygon* clipped = source.getPolygonBuffer().getPolygon(1);
    P_PolygonBuffer::Polygon* unclipped = source.getPolygonBuffer().getPolygon(3);
    P_Material other;
    RecordingExecuteBuffer& buffer = harness.buffer();
    buffer.setAppendMaterial(material.get());
    sp.resetLights();
    sp.startObject(4, 9);

    // First with clipping, the polygon after it held back by another material.
    unclipped->material = &other;
    sp.startMaterial(true, G_FColor(50, 50, 50, 255), 1, GeometryHarness::FILL, GeometryHarness::CLIP);
    P_PolygonBuffer::Polygon* p = clipped;
    sp.appendPolygons(&p, grid.get(), &buffer, 0);
    // Then without clipping: every corner is drawn as it is.
    unclipped->material = material.get();
    sp.startMaterial(true, G_FColor(50, 50, 50, 255), 1, GeometryHarness::FILL & ~0x2u, 0);
    p = unclipped;
    sp.appendPolygons(&p, grid.get(), &buffer, 0);
    buffer.end();

    ASSERT_FALSE(buffer.triangles.empty());
    bool sharedCornerDrawn = false;
    for (const DeviceTriangle& t : buffer.triangles)
        for (const DeviceVertex& v : t.corner) {
            EXPECT_GT(v.rhw, 0.0f);  // the recorder's untouched vertices read -1
            // The corner both quads share beyond the edge carries texture coordinates (2, 1).
            sharedCornerDrawn = sharedCornerDrawn || (v.u == 2.0f && v.v == 1.0f);
        }
    EXPECT_TRUE(sharedCornerDrawn);
}

TEST_F(SinglePass, ARunToldToDrawNothingDrawsNothing)
{
    // A grid of one material per quad seen through a small window (four planes through the eye,
    // as a portal gives): most runs lie beyond a plane, a few cross the window. Both cull modes.
    View view;
    view.cameraToWorld = cameraAt({0.3f, 4.0f, -9});
    const Vec3 eye = view.cameraToWorld.translation;
    const auto through = [&](float x, float y) { return Vec3(x, y, 1.0f); };
    const Vec3 corners[4] = {through(-0.1f, -0.5f), through(0.12f, -0.5f), through(0.12f, -0.32f), through(-0.1f, -0.32f)};
    for (int k = 0; k < 4; ++k) {
        const Vec3& a = corners[(k + 1) % 4];
        const Vec3& b = corners[k];
        P_Camera::Plane plane;
        plane.setNormal(Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x));
        plane.point = eye;
        view.userPlanes.push_back(plane);
    }
    harness.setView(view);
    auto grid = makeGrid(6.0f, 24, material.get());
    grid->setPosition(0, 0, 0);
    P_SourceData& source = *grid->getSourceData();
    std::vector<std::unique_ptr<P_Material>> materials;
    for (int i = 0; i < source.getPolygonCount(); ++i) {
        if (i % 2 == 0)
            materials.push_back(makeLitMaterial(G_FColor(100, 150, 200, 255)));
        source.getPolygonBuffer().getPolygon(i)->material = materials.back().get();
    }
    harness.setUpObject(*grid);
    RecordingExecuteBuffer& buffer = harness.buffer();
    sp.resetLights();
    sp.startRunTests(*grid);
    int toldNothing = 0, drawing = 0;
    for (unsigned cullMode : {0u, P_SinglePassPipeline::CULL_NONE})
        for (P_PolygonBuffer::Polygon* p = source.getPolygonBuffer().getFirst(); p;) {
            const bool nothing = sp.drawsNothing(p, cullMode);
            const size_t before = buffer.triangles.size();
            sp.startObject(source.getPolygonCount(), source.getVertexCount());
            sp.startMaterial(true, G_FColor(50, 50, 50, 255), 1, GeometryHarness::FILL, GeometryHarness::CLIP);
            buffer.setAppendMaterial(p->material);
            sp.appendPolygons(&p, grid.get(), &buffer, cullMode);
            buffer.end();
            const bool drew = buffer.triangles.size() > before;
            EXPECT_FALSE(nothing && drew);
            toldNothing += nothing;
            drawing += drew;
        }
    EXPECT_GT(toldNothing, source.getPolygonCount() / 2);
    EXPECT_GT(drawing, 0);
}

// The renderer looks ahead along the buffer's run list; a material changed through a record
// after the list was made leaves it stale, and the draw must neither read past it nor keep it.
TEST_F(SinglePass, ARunListTheChainNoLongerMatchesIsForgottenAndChangesNoTriangle)
{
    look({0, 0, -6});
    auto other = makeLitMaterial(G_FColor(10, 20, 30, 255));
    auto sphere = makeSphere(1.0f, 8, 12, material.get());
    auto fresh = makeSphere(1.0f, 8, 12, material.get());
    P_PolygonBuffer& polygons = sphere->getSourceData()->getPolygonBuffer();
    ASSERT_EQ(polygons.getRuns().size(), 1u);
    for (P_Mesh* mesh : {sphere.get(), fresh.get()})
        for (int i = 0; i < mesh->getSourceData()->getPolygonCount(); i += 5)
            P_PolygonBuffer::setMaterial(mesh->getSourceData()->getPolygonBuffer().getPolygon(i), other.get());
    const size_t drawn = draw(*sphere);
    const std::vector<DeviceTriangle> triangles = harness.buffer().triangles;
    harness.buffer().triangles.clear();
    EXPECT_EQ(draw(*fresh), drawn);
    ASSERT_EQ(harness.buffer().triangles.size(), triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t)
        EXPECT_EQ(std::memcmp(&harness.buffer().triangles[t], &triangles[t], sizeof(DeviceTriangle)), 0) << t;
    size_t runs = 0;
    for (const P_PolygonBuffer::Polygon *p = polygons.getFirst(), *before = nullptr; p; before = p, p = p->next)
        runs += !before || before->material != p->material;
    EXPECT_GT(runs, 1u);
    EXPECT_EQ(polygons.getRuns().size(), runs);
}

// A stale run list may name a material that no longer exists: looking ahead must not read it.
TEST_F(SinglePass, ARunListNamingADeletedMaterialReadsNothingOfIt)
{
    look({0, 0, -6});
    auto gone = makeLitMaterial(G_FColor(200, 20, 30, 255));
    auto sphere = makeSphere(1.0f, 8, 12, gone.get());
    P_PolygonBuffer& polygons = sphere->getSourceData()->getPolygonBuffer();
    ASSERT_EQ(polygons.getRuns().size(), 1u);
    for (int i = 0; i < sphere->getSourceData()->getPolygonCount(); ++i)
        P_PolygonBuffer::setMaterial(polygons.getPolygon(i), material.get());
    gone.reset();
    auto fresh = makeSphere(1.0f, 8, 12, material.get());
    const size_t drawn = draw(*sphere);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(draw(*fresh), drawn);
}

}  // namespace
