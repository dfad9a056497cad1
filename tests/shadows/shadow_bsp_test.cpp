/*
 * Feeds world-space polygons to a ShadowBSP and checks how it sorts them into lit and shadowed
 * fragments. Each addPolygon call appends to the lit or shadow list, and lit polygons also add
 * nodes that shadow what comes later, so the order of calls decides the result. The first tests
 * use shapes whose areas, node counts and texture coordinates can be worked out by hand. The last
 * one runs seeded scenes and compares the tree with a polygon clipper and a ray cast.
 */
#include "MeshBSP.h"
#include "ShadowBSP.h"
#include "ShadowReferences.h"
#include "ShadowScenes.h"

#include "qe_core/P_Mesh.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
using Vector = ShadowBSP::Vector;
using ShadowReferences::Vec;

// The normal is taken as given, not derived from the corners, which lets tests pass zero, infinite
// or edge-on normals. The plane goes through corners[0], so the list must not be empty.
Ngon worldPolygon(const std::vector<Vector>& corners, const Vector& normal)
{
    Ngon g;
    g.reset();
    for (const Vector& c : corners)
        g.addVertex(c, Ngon::SOURCE_EDGE);
    g.plane = Ngon::Plane(normal, corners[0]);
    return g;
}

// A horizontal rectangle at height y, facing up.
Ngon floorRect(float x0, float x1, float z0, float z1, float y)
{
    // The corners run first along +z, then along +x; z cross x is +y, so the winding agrees with
    // the upward normal.
    return worldPolygon({{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}, {0, 1, 0});
}

std::vector<Vec> cornersOf(const Ngon& g)
{
    // Copies the first vertexCount entries, as the rest of the fixed array is not part of the
    // polygon.
    return std::vector<Vec>(g.vertices, g.vertices + g.vertexCount);
}

// Area of the lit fragments from position `from` of the lit list on.
double litAreaSince(const ShadowBSP& bsp, size_t from)
{
    double sum = 0;
    // List entries are indices for getNgon, not polygons. The fragments are in light space, but
    // the light matrix only turns and moves, so the areas equal those in the world.
    for (size_t i = from; i < bsp.getLitList().size(); ++i)
        sum += ShadowReferences::area(cornersOf(bsp.getNgon(bsp.getLitList()[i])));
    return sum;
}

// Presents one polygon and answers its lit area.
double present(ShadowBSP& bsp, const Ngon& polygon)
{
    // The list grows at its end, so the old size marks where this polygon's fragments begin. A
    // result of 0 means that it added no lit area.
    const size_t before = bsp.getLitList().size();
    bsp.addPolygon(polygon);
    return litAreaSince(bsp, before);
}

// The light sits 10 above the floor and looks straight down. Its half angle of 35 degrees reaches
// 10 * tan(35), about 7, to each side on the floor.
const ShadowBSP::Matrix kLightAbove = ShadowScenes::lookAt({0, 10, 0}, {0, 0, 0});
}

TEST(ShadowBSP, SquareOverFloorLeavesTheAnalyticShadow)
{
    ShadowBSP bsp(kLightAbove);
    // The square at half the light's height throws a shadow of twice its size onto the floor.
    EXPECT_NEAR(present(bsp, floorRect(-1, 1, -1, 1, 5)), 4.0, 1e-4);
    EXPECT_EQ(bsp.getRoot(), 0);
    // One node for each of the square's four edges.
    EXPECT_EQ(bsp.getNodeCount(), 4);
    // The floor measures 8 by 6, or 48. The 2 by 2 square, 5 below the light, becomes 4 by 4 at a
    // distance of 10, which removes 16.
    EXPECT_NEAR(present(bsp, floorRect(-4, 4, -3, 3, 0)), 48.0 - 16.0, 1e-3);
}

TEST(ShadowBSP, LaterPolygonsInsideAVolumeAreShadowedAndBesideItAddAChain)
{
    ShadowBSP bsp(kLightAbove);
    present(bsp, floorRect(-1, 1, -1, 1, 5));
    const int32_t nodesBefore = bsp.getNodeCount();

    // At height 2 the distance from the light is 8, so the shadow reaches 8 / 5 = 1.6 to each side
    // and covers this square whole. A shadowed polygon adds no nodes.
    EXPECT_EQ(present(bsp, floorRect(-0.5f, 0.5f, -0.5f, 0.5f, 2)), 0.0);
    EXPECT_EQ(bsp.getShadowList().size(), 1u);
    EXPECT_EQ(bsp.getNodeCount(), nodesBefore);

    // Starting at x = 2.5, this square is clear of the shadow's 1.6 and still inside the light's
    // reach of about 5.6 at this height.
    EXPECT_NEAR(present(bsp, floorRect(2.5f, 3.5f, -0.5f, 0.5f, 2)), 1.0, 1e-4);
    EXPECT_EQ(bsp.getNodeCount(), nodesBefore + 4);
    bool hangsOnABackSide = false;
    // New nodes are appended, so nodesBefore is the index of the first one. Some node must link to
    // it through back, or the new chain would not be part of the tree.
    for (int32_t n = 0; n < bsp.getNodeCount(); ++n)
        hangsOnABackSide |= bsp.getNode(n).back == nodesBefore;
    EXPECT_TRUE(hangsOnABackSide);
}

TEST(ShadowBSP, LightTestAndViewVolume)
{
    ShadowBSP bsp(kLightAbove);
    // Facing away from the light.
    EXPECT_EQ(present(bsp, worldPolygon({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}}, {0, -1, 0})), 0.0);
    // A rejected polygon is not dropped: it goes to the shadow list.
    EXPECT_EQ(bsp.getShadowList().size(), 1u);
    // Wholly outside the light's 70 degrees.
    EXPECT_EQ(present(bsp, floorRect(20, 30, -1, 1, 0)), 0.0);
    EXPECT_EQ(bsp.getShadowList().size(), 2u);
    // Neither rejected polygon may cast a shadow, so the tree is still empty, with -1 as its root.
    EXPECT_EQ(bsp.getRoot(), -1);
    // Edge-on (its plane passes through the light): not rejected by the light test.
    present(bsp, worldPolygon({{0, 0, -1}, {0, 0, 1}, {0, 5, 0}}, {1, 0, 0}));
    EXPECT_EQ(bsp.getLitList().size(), 1u);
    // Across the left plane of the volume (x = -7 at the floor): only the inside part goes on.
    bsp.reset(kLightAbove);
    const double inside = 10.0 * std::tan(35.0 * 3.14159265358979 / 180.0);
    // The lit part runs from x = -7.002 to 0 with a depth of 2, about 14.004. The piece cut off on
    // the left is the one entry in the shadow list.
    EXPECT_NEAR(present(bsp, floorRect(-10, 0, -1, 1, 0)), 2.0 * inside, 2e-3);
    EXPECT_EQ(bsp.getShadowList().size(), 1u);
}

TEST(ShadowBSP, LitMeshIsInTheWorldPulledTowardsTheEye)
{
    ShadowBSP bsp(kLightAbove);
    // With no lit fragments there is no mesh, and callers get null.
    EXPECT_EQ(bsp.buildLitMesh(nullptr, {}), nullptr);
    present(bsp, floorRect(-1, 1, -1, 1, 5));
    // A triangle with a corner at the light: that corner is at z = 0 of light space.
    present(bsp, worldPolygon({{0, 10, 0}, {3, 5, 1}, {3, 5, -1}}, {0, 0, 1}));
    ASSERT_EQ(bsp.getLitList().size(), 2u);

    const Vector eye(0, 20, 30);
    const auto mesh = bsp.buildLitMesh(nullptr, eye);
    ASSERT_NE(mesh, nullptr);
    P_SourceData& source = *mesh->getSourceData();
    ASSERT_EQ(source.getPolygonCount(), 2);
    // Fragments do not share vertices: four for the square and three for the triangle.
    ASSERT_EQ(source.getVertexCount(), 4 + 3);
    const P_PolygonBuffer::Polygon& square = *source.getLocalPolygon(0);
    EXPECT_EQ(square.getCornerCount(), 4);
    EXPECT_NEAR(square.normal.y, 1.0f, 1e-6);
    for (int k = 0; k < 4; ++k) {
        const Vector& v = bsp.getNgon(bsp.getLitList()[0]).vertices[k];
        const Vector world = transformPoint(v, kLightAbove);
        // Each vertex moves 1% of the way to the eye. The corner (-1, 5, -1) goes to (-0.99, 5.15,
        // -0.69). Moving along the line of sight keeps its place on screen but brings it nearer in
        // depth.
        const Vector expected = world + (eye - world) * 0.01f;
        const Vector& got = source.getVertexBuffer().m_pVertex[square.vertices[k]].position;
        EXPECT_NEAR(got.x, expected.x, 1e-5);
        EXPECT_NEAR(got.y, expected.y, 1e-5);
        EXPECT_NEAR(got.z, expected.z, 1e-5);
        const P_VertexBuffer::UV& uv = source.getVertexBuffer().getUV(square.vertices[k], 0);
        // Projects the light-space point and centres it on 0.5: x = 1 at z = 5 gives 0.73 / 5 +
        // 0.5 = 0.646.
        EXPECT_NEAR(uv.u, 0.73f * v.x / v.z + 0.5f, 1e-6);
        EXPECT_NEAR(uv.v, 0.98f * v.y / v.z + 0.5f, 1e-6);
    }
    const P_PolygonBuffer::Polygon& triangle = *source.getLocalPolygon(1);
    const P_VertexBuffer::UV& apex = source.getVertexBuffer().getUV(triangle.vertices[0], 0);
    // The corner at the light has z = 0, where the projection would divide by zero, so it must get
    // the centre, exactly 0.5.
    EXPECT_EQ(apex.u, 0.5f);
    EXPECT_EQ(apex.v, 0.5f);
}

TEST(ShadowBSP, PoolsGrowAndKeepTheirSizeAndTheMarksFollowThePeaks)
{
    ShadowBSP bsp(kLightAbove);
    EXPECT_EQ(bsp.getNodeCapacity(), ShadowBSP::INITIAL_NODES);
    EXPECT_EQ(bsp.getNgonCapacity(), ShadowBSP::INITIAL_NGONS);
    // The marks are static and outlive each tree, so an earlier test in the same process may
    // already have set a higher one.
    const int32_t nodeMarkBefore = ShadowBSP::getMaxNodeCount();
    // Small separate triangles, each lit with its own three planes.
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 42; ++j) {
            // The legs are 0.15 long and the step is 0.24, which leaves gaps. Even extended, the
            // edges miss the inside of other triangles: the legs lie on grid lines, and the
            // slanted sides on lines of constant x + z that fall between the triangles. So none is
            // split, and 50 * 42 gives exactly 2100 fragments.
            const float x = -6.0f + 0.24f * float(i), z = -4.8f + 0.24f * float(j);
            bsp.addPolygon(worldPolygon({{x, 0, z}, {x, 0, z + 0.15f}, {x + 0.15f, 0, z}}, {0, 1, 0}));
        }
    EXPECT_EQ(bsp.getLitList().size(), 2100u);
    EXPECT_GT(bsp.getNodeCount(), ShadowBSP::INITIAL_NODES);
    const int32_t ngonsInUse = int32_t(bsp.getLitList().size() + bsp.getShadowList().size());
    EXPECT_GT(ngonsInUse, ShadowBSP::INITIAL_NGONS);
    const int32_t nodeCapacity = bsp.getNodeCapacity(), ngonCapacity = bsp.getNgonCapacity();
    // Both pools grow in whole steps of 4096 beyond their initial size.
    EXPECT_EQ((nodeCapacity - ShadowBSP::INITIAL_NODES) % 4096, 0);
    EXPECT_EQ((ngonCapacity - ShadowBSP::INITIAL_NGONS) % 4096, 0);
    EXPECT_GE(nodeCapacity, bsp.getNodeCount());
    EXPECT_EQ(ShadowBSP::getMaxNodeCount(), std::max(nodeMarkBefore, bsp.getNodeCount()));
    EXPECT_GE(ShadowBSP::getMaxNgonsInUse(), ngonsInUse);
    EXPECT_LE(ShadowBSP::getMaxNgonsInUse(), ngonCapacity);

    const int32_t nodeMark = ShadowBSP::getMaxNodeCount(), ngonMark = ShadowBSP::getMaxNgonsInUse();
    // A reset empties the tree but keeps the grown pools, and a small scene afterwards must not
    // lower the marks.
    bsp.reset(kLightAbove);
    present(bsp, floorRect(-1, 1, -1, 1, 5));
    EXPECT_EQ(bsp.getNodeCapacity(), nodeCapacity);
    EXPECT_EQ(bsp.getNgonCapacity(), ngonCapacity);
    EXPECT_EQ(ShadowBSP::getMaxNodeCount(), nodeMark);
    EXPECT_EQ(ShadowBSP::getMaxNgonsInUse(), ngonMark);
}

TEST(ShadowBSP, OverflowingSplitIsAnErrorAndTheNextResetStartsClean)
{
    ShadowBSP bsp(kLightAbove);
    present(bsp, floorRect(-1, 1, -1, 1, 5));
    // A 32-gon on the floor with one corner past the left plane of the volume (x = -7).
    std::vector<Vector> corners;
    for (int k = 0; k < 32; ++k) {
        const float angle = 3.14159265f + 2.0f * 3.14159265f * float(k) / 32.0f;
        // Corner 0 lies at x = -7.01, just past the plane at -7.002; its neighbours at about
        // -6.991 are inside. Cutting it off leaves 31 corners plus 2 new ones, one too many. The
        // minus before the sine keeps the winding in line with the upward normal.
        corners.emplace_back(-6.01f + std::cos(angle), 0.0f, -std::sin(angle));
    }
    std::string message;
    try {
        bsp.addPolygon(worldPolygon(corners, {0, 1, 0}));
    } catch (R_Exception* e) {
        message = e->getErrorMessage();
    }
    EXPECT_EQ(message, "Over 32 vertices in an ngon!");

    // The error left addPolygon halfway through its work, so reset must clear whatever was there,
    // and the same square must again give 4.
    bsp.reset(kLightAbove);
    EXPECT_EQ(bsp.getRoot(), -1);
    EXPECT_EQ(bsp.getNodeCount(), 0);
    EXPECT_TRUE(bsp.getLitList().empty());
    EXPECT_TRUE(bsp.getShadowList().empty());
    EXPECT_NEAR(present(bsp, floorRect(-1, 1, -1, 1, 5)), 4.0, 1e-4);
}

TEST(ShadowBSP, BadPolygonsAreIgnored)
{
    ShadowBSP bsp(kLightAbove);
    const float nan = std::nanf("");
    // Unlike polygons that face away, malformed ones must reach neither list. Here the NaN is in
    // corner 0, which is also the point the plane is built from.
    bsp.addPolygon(worldPolygon({{nan, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}));
    bsp.addPolygon(worldPolygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}));
    bsp.addPolygon(worldPolygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, INFINITY, 0}));
    Ngon two = worldPolygon({{0, 0, 0}, {1, 0, 0}}, {0, 1, 0});
    bsp.addPolygon(two);
    EXPECT_TRUE(bsp.getLitList().empty());
    EXPECT_TRUE(bsp.getShadowList().empty());
    EXPECT_EQ(bsp.getRoot(), -1);
}

TEST(ShadowBSP, PublishesTheLightPositionOfTheLastReset)
{
    ShadowBSP bsp(kLightAbove);
    // The constructor publishes its light too, before any explicit reset.
    EXPECT_EQ(ShadowBSP::getPublishedLightPosition(), Vector(0, 10, 0));
    bsp.reset(ShadowScenes::lookAt({3, 4, 5}, {0, 0, 0}));
    EXPECT_EQ(ShadowBSP::getPublishedLightPosition(), Vector(3, 4, 5));
}

// The tree against both references on seeded box scenes fed front to back by a MeshBSP.
class AgainstReferences : public ::testing::TestWithParam<std::tuple<uint32_t, ShadowScenes::Placement>> {};

TEST_P(AgainstReferences, LitAreasAndLitPointsAgree)
{
    const auto [seed, placement] = GetParam();
    const float half = 60.0f;
    auto scene = ShadowScenes::makeBoxes(seed, 192, half);
    const MeshBSP casters(*scene);
    const ShadowBSP::Matrix lightMatrix = ShadowScenes::placeLight(placement, half);
    ShadowBSP bsp(lightMatrix);

    std::vector<Ngon> order;
    // Collects copies before anything is added to the tree. From here on, index i means the same
    // polygon in order, fragments, polygons and clipped.
    casters.visitInFeedOrder(bsp, [&](const Ngon& g) { order.push_back(g); });
    ASSERT_GT(order.size(), 20u);
    std::vector<std::vector<int32_t>> fragments(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t before = bsp.getLitList().size();
        bsp.addPolygon(order[i]);
        fragments[i].assign(bsp.getLitList().begin() + long(before), bsp.getLitList().end());
    }

    const ShadowReferences::Light light(lightMatrix);
    std::vector<ShadowReferences::Polygon> polygons;
    for (const Ngon& g : order)
        polygons.push_back({cornersOf(g), Vec(g.plane.normal)});
    const auto clipped = ShadowReferences::clipLitPieces(polygons, light);

    // Seeded like the scene, so a failing sample can be reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int litPolygons = 0, comparedPoints = 0, litPoints = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const double whole = ShadowReferences::area(polygons[i].corners);
        double bspArea = 0, clipperArea = 0;
        for (int32_t f : fragments[i])
            bspArea += ShadowReferences::area(cornersOf(bsp.getNgon(f)));
        for (const auto& piece : clipped[i])
            clipperArea += ShadowReferences::area(piece);
        // Distances within the tree's tolerance count as on a plane: a sliver that wide along
        // the outline may go either way.
        const double slivers = NGON_TOLERANCE * ShadowReferences::perimeter(polygons[i].corners);
        EXPECT_NEAR(bspArea, clipperArea, 1e-4 * whole + slivers) << "polygon " << i << " of " << order.size();
        litPolygons += bspArea > 0;

        if (!light.facesLight(polygons[i]))
            continue;
        for (int sample = 0; sample < 30; ++sample) {
            // A point of the polygon: a random mix of its corners.
            std::vector<double> weights;
            double total = 0;
            // The weights are divided by their sum, so 0.2, 0.2 and 0.4 become 0.25, 0.25 and 0.5.
            // Such a mix always lies inside a convex polygon.
            for (size_t k = 0; k < polygons[i].corners.size(); ++k)
                total += weights.emplace_back(unit(random));
            Vec p;
            for (size_t k = 0; k < weights.size(); ++k)
                p = p + polygons[i].corners[k] * (weights[k] / total);
            const Vec q = light.toLight(p);
            if (!light.isInVolume(q, 1e-3))
                continue;
            bool nearEdge = false;
            bool inLitFragment = false;
            for (int32_t f : fragments[i]) {
                const Ngon& fragment = bsp.getNgon(f);
                // Fragments are in light space, so the sample is tested as q, not p. Points within
                // 1e-3 of an outline are skipped below, because rounding could put them on either
                // side.
                nearEdge |= ShadowReferences::distanceToOutline(q, cornersOf(fragment)) < 1e-3;
                inLitFragment |= ShadowReferences::isInside(q, cornersOf(fragment), Vec(fragment.plane.normal));
            }
            bool inClipped = false;
            // toLight maps points, including the shift by the light's position. Adding that
            // position first cancels the shift and leaves the normal merely rotated.
            const Vec lightNormal = light.toLight(polygons[i].normal + light.position());
            for (const auto& piece : clipped[i]) {
                nearEdge |= ShadowReferences::distanceToOutline(q, piece) < 1e-3;
                inClipped |= ShadowReferences::isInside(q, piece, lightNormal);
            }
            if (nearEdge)
                continue;
            const bool rayLit = ShadowReferences::isLitByRayCast(p, i, polygons, light);
            // The ray cast judges both others: if this check fails alone, the tree differs from
            // two agreeing references.
            EXPECT_EQ(inLitFragment, rayLit) << "polygon " << i << " sample " << sample;
            EXPECT_EQ(inClipped, rayLit) << "the references disagree on polygon " << i << " sample " << sample;
            ++comparedPoints;
            litPoints += rayLit;
        }
    }
    // The scenes must show both light and shadow for the comparison to mean anything.
    EXPECT_GT(litPolygons, 5);
    EXPECT_GT(comparedPoints, 200);
    EXPECT_GT(litPoints, 20);
    // At least one compared point must be in shadow.
    EXPECT_LT(litPoints, comparedPoints);
}

// Three seeds with three light placements make nine runs.
INSTANTIATE_TEST_SUITE_P(SeededScenes, AgainstReferences,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u),
                                            ::testing::Values(ShadowScenes::Placement::Above, ShadowScenes::Placement::Beside,
                                                              ShadowScenes::Placement::Inside)));
