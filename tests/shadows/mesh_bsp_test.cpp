#include "MeshBSP.h"
#include "ShadowBSP.h"
#include "ShadowReferences.h"
#include "ShadowScenes.h"

#include "qe_core/P_Mesh.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
using Vector = MeshBSP::Vector;
using ShadowReferences::Vec;

// A mesh of the given polygons, corners in the order given.
std::unique_ptr<P_Mesh> meshOf(const std::vector<std::vector<Vector>>& polygons)
{
    auto mesh = std::make_unique<P_Mesh>();
    for (const auto& corners : polygons) {
        const int first = mesh->allocateVertex(int(corners.size()));
        P_PolygonBuffer::Polygon* p = mesh->allocatePolygon(int(corners.size()), nullptr, 1);
        for (size_t k = 0; k < corners.size(); ++k) {
            mesh->getSourceData()->getVertexBuffer().getVertexStructure(first + int(k)).position = corners[k];
            p->vertices[k] = first + int(k);
        }
    }
    return mesh;
}

std::vector<Ngon> feedOrder(const MeshBSP& tree, const ShadowBSP& light)
{
    std::vector<Ngon> order;
    tree.visitInFeedOrder(light, [&](const Ngon& g) { order.push_back(g); });
    return order;
}

std::vector<Vec> cornersOf(const Ngon& g)
{
    return std::vector<Vec>(g.vertices, g.vertices + g.vertexCount);
}

double meshArea(P_Mesh& mesh)
{
    double sum = 0;
    P_SourceData& source = *mesh.getSourceData();
    for (int i = 0; i < source.getPolygonCount(); ++i) {
        const P_PolygonBuffer::Polygon& p = *source.getPolygonBuffer().getPolygon(i);
        std::vector<Vec> corners;
        for (int k = 0; k < p.getCornerCount(); ++k)
            corners.push_back(source.getVertexBuffer().m_pVertex[p.vertices[k]].position);
        sum += ShadowReferences::area(corners);
    }
    return sum;
}

// A fresh pool holding the n-gons given, their indices in order.
std::vector<int32_t> fill(IndexPool<Ngon>& pool, const std::vector<std::pair<std::vector<Vector>, Vector>>& ngons)
{
    std::vector<int32_t> list;
    for (const auto& [corners, normal] : ngons) {
        const int32_t g = pool.allocate();
        pool[g].reset();
        for (const Vector& c : corners)
            pool[g].addVertex(c, Ngon::SOURCE_EDGE);
        pool[g].plane = Ngon::Plane(normal, corners[0]);
        list.push_back(g);
    }
    return list;
}
}

TEST(MeshBSP, NoPolygonFedLaterOccludesAnEarlierOne)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        auto lump = ShadowScenes::makeLumpySphere(seed, {0, 0, 0}, 10, 7, 9);
        auto boxes = ShadowScenes::makeBoxes(seed, 48, 15, false);
        for (P_Mesh* mesh : {lump.get(), boxes.get()}) {
            const MeshBSP tree(*mesh);
            for (const Vector& eye : {Vector(0, 40, 5), Vector(-35, 8, 12), Vector(20, -25, -30)}) {
                const ShadowBSP light(ShadowScenes::lookAt(eye, {0, 5, 0}));
                const std::vector<Ngon> order = feedOrder(tree, light);
                ASSERT_GT(order.size(), 20u);
                const Vec e(eye);
                for (size_t i = 0; i < order.size(); ++i) {
                    const std::vector<Vec> earlier = cornersOf(order[i]);
                    Vec centre;
                    for (const Vec& c : earlier)
                        centre = centre + c * (1.0 / double(earlier.size()));
                    for (size_t j = i + 1; j < order.size(); ++j) {
                        const std::vector<Vec> later = cornersOf(order[j]);
                        const Vec n(order[j].plane.normal);
                        // Points of the earlier polygon just inside its corners and its centre.
                        for (size_t k = 0; k <= earlier.size(); ++k) {
                            const Vec p = k < earlier.size() ? centre + (earlier[k] - centre) * 0.9 : centre;
                            const double denominator = ShadowReferences::dot(n, p - e);
                            if (denominator == 0)
                                continue;
                            const double t = ShadowReferences::dot(n, later[0] - e) / denominator;
                            if (t <= 1e-6 || t >= 1 - 1e-6)
                                continue;
                            const Vec hit = e + (p - e) * t;
                            EXPECT_FALSE(ShadowReferences::isInside(hit, later, n) &&
                                         ShadowReferences::distanceToOutline(hit, later) > 1e-4)
                                << "seed " << seed << ": polygon " << j << " hides polygon " << i << " fed before it";
                        }
                    }
                }
            }
        }
    }
}

TEST(MeshBSP, CoplanarPolygonsShareANodeByFacingAndPerpendicularOnesAreDropped)
{
    const std::vector<Vector> square = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const std::vector<Vector> reversed = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // Standing on the square, only 5e-5 high: within the tolerance of its plane.
    const std::vector<Vector> sliver = {{0.2f, 0, 0.5f}, {0.2f, 0.00005f, 0.5f}, {0.8f, 0.00005f, 0.5f}, {0.8f, 0, 0.5f}};
    auto mesh = meshOf({square, reversed, sliver});
    MeshBSP tree(*mesh);
    const MeshBSP::Node& root = tree.getNode(tree.getRoot());
    EXPECT_EQ(root.sameFacing.size(), 1u);
    EXPECT_EQ(root.oppositeFacing.size(), 1u);
    EXPECT_EQ(root.front, -1);
    EXPECT_EQ(root.back, -1);
    // The mesh's polygons, named by the node's two lists: the square first, then the reversed one.
    for (int round = 0; round < 2; ++round) {
        auto made = tree.createMesh();
        ASSERT_EQ(made->getSourceData()->getPolygonCount(), 2);
        EXPECT_EQ(root.sameFacingPolygons, std::vector{made->getSourceData()->getPolygonBuffer().getPolygon(0)});
        EXPECT_EQ(root.oppositeFacingPolygons, std::vector{made->getSourceData()->getPolygonBuffer().getPolygon(1)});
    }
    // The sphere around both: centre of the square, radius to a corner.
    EXPECT_NEAR(root.sphereCentre.x, 0.5f, 1e-6);
    EXPECT_NEAR(root.sphereCentre.z, 0.5f, 1e-6);
    EXPECT_NEAR(root.sphereRadius, std::sqrt(0.5f), 1e-4);
}

TEST(MeshBSP, TiesKeepTheEarliestPlaneAndNegativeScoresCountZero)
{
    IndexPool<Ngon> pool(16);
    // Three triangles in z = 0, two at x > 0 and one at x < 0; a quad in x = 0 above them; a
    // triangle in y = 5 above everything, behind x = 0 and in front of z = 0.
    const std::pair<std::vector<Vector>, Vector> c1{{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 0, 1}},
        c2{{{3, 0, 0}, {4, 0, 0}, {3, 1, 0}}, {0, 0, 1}}, c3{{{-2, 0, 0}, {-1, 0, 0}, {-2, 1, 0}}, {0, 0, 1}},
        x{{{0, 0, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}}, {1, 0, 0}},
        y{{{-9, 5, 5}, {-5, 5, 5}, {-5, 5, 9}}, {0, 1, 0}};
    const std::vector<int32_t> list = fill(pool, {x, c1, c2, c3});
    // x = 0: two in front, one behind, itself coplanar: |2 - 1| - 1 = 0. z = 0: three coplanar,
    // one in front: |1 - 0| - 3 = -2, counted as 0.
    EXPECT_EQ(MeshBSP::scorePlane(pool[list[0]].plane, list, pool), 0);
    EXPECT_EQ(MeshBSP::scorePlane(pool[list[1]].plane, list, pool), 0);
    EXPECT_EQ(MeshBSP::choosePlane(list, pool), 0u);
    const std::vector<int32_t> withWorseFirst = fill(pool, {y, x, c1, c2, c3});
    EXPECT_EQ(MeshBSP::scorePlane(pool[withWorseFirst[0]].plane, withWorseFirst, pool), 3);
    EXPECT_EQ(MeshBSP::choosePlane(withWorseFirst, pool), 1u);
}

TEST(MeshBSP, RejectedSphereSkipsItsPolygonsButNotItsSubtrees)
{
    // Parallel quads in the planes x = -10 ... 10; x = 0 scores best and becomes the root.
    std::vector<std::vector<Vector>> quads;
    for (int k = -10; k <= 10; ++k) {
        const float x = float(k);
        quads.push_back({{x, -0.2f, -0.2f}, {x, 0.2f, -0.2f}, {x, 0.2f, 0.2f}, {x, -0.2f, 0.2f}});
    }
    auto mesh = meshOf(quads);
    const MeshBSP tree(*mesh);
    EXPECT_EQ(tree.getNode(tree.getRoot()).plane.point.x, 0.0f);
    // The light at x = 5 looks along +x: quads 1 to 4 and the root are behind it, quad 5 is
    // edge-on (the light lies in its plane), quads 6 to 10 are in view.
    const ShadowBSP light(ShadowScenes::lookAt({5, 0, 0}, {10, 0, 0}));
    std::vector<float> presented;
    for (const Ngon& g : feedOrder(tree, light))
        presented.push_back(g.vertices[0].x);
    EXPECT_EQ(presented, (std::vector<float>{6, 7, 8, 9, 10}));
}

TEST(MeshBSP, WarpedQuadAndZeroAreaTriangleNeitherHangNorEmptyTheTree)
{
    // Corner 0 lies 0.2 below the plane of the others: against its own plane (through corner
    // 0) the quad lies wholly in front.
    auto warped = meshOf({{{0, -0.2f, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 5, 0}, {0, 5, 1}, {1, 5, 1}}});
    MeshBSP warpedTree(*warped);
    EXPECT_EQ(warpedTree.createMesh()->getSourceData()->getPolygonCount(), 2);

    // A zero-area triangle first would offer a zero plane on which everything is coplanar.
    auto cube = ShadowScenes::makeBoxes(7, 12, 10, false);
    auto withDegenerate = meshOf({{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}});
    const P_SourceData& cubeSource = *cube->getSourceData();
    for (int i = 0; i < cubeSource.getPolygonCount(); ++i) {
        const P_PolygonBuffer::Polygon& p = *cube->getSourceData()->getLocalPolygon(i);
        std::vector<Vector> corners;
        for (int k = 0; k < p.getCornerCount(); ++k)
            corners.push_back(cubeSource.getVertexBuffer().m_pVertex[p.vertices[k]].position);
        const int first = withDegenerate->allocateVertex(3);
        P_PolygonBuffer::Polygon* copy = withDegenerate->allocatePolygon(3, nullptr, 1);
        for (int k = 0; k < 3; ++k) {
            withDegenerate->getSourceData()->getVertexBuffer().getVertexStructure(first + k).position = corners[size_t(k)];
            copy->vertices[k] = first + k;
        }
    }
    MeshBSP tree(*withDegenerate);
    auto rebuilt = tree.createMesh();
    EXPECT_GE(rebuilt->getSourceData()->getPolygonCount(), 12);
    EXPECT_NEAR(meshArea(*rebuilt), meshArea(*cube), 1e-3 * meshArea(*cube));
}

TEST(MeshBSP, CreateMeshKeepsEveryPolygonInTheWorld)
{
    auto scene = ShadowScenes::makeBoxes(11, 120, 40);
    scene->setPosition(100, 0, -50);
    MeshBSP tree(*scene);
    auto rebuilt = tree.createMesh();
    EXPECT_GE(rebuilt->getSourceData()->getPolygonCount(), scene->getSourceData()->getPolygonCount());
    EXPECT_NEAR(meshArea(*rebuilt), meshArea(*scene), 1e-4 * meshArea(*scene));
    // In the world: moved with the object.
    rebuilt->calculateBoundingVolumes();
    scene->calculateBoundingVolumes();
    const Vector offset(100, 0, -50);
    for (const auto& [got, local] : {std::pair{rebuilt->getBoundingBoxMin(), scene->getBoundingBoxMin()},
                                     std::pair{rebuilt->getBoundingBoxMax(), scene->getBoundingBoxMax()}}) {
        EXPECT_NEAR(got.x, local.x + offset.x, 1e-3);
        EXPECT_NEAR(got.y, local.y + offset.y, 1e-3);
        EXPECT_NEAR(got.z, local.z + offset.z, 1e-3);
    }
}

TEST(MeshBSP, PolygonOfOver32CornersIsAnError)
{
    std::vector<Vector> corners;
    for (int k = 0; k < 33; ++k) {
        const float angle = 2.0f * 3.14159265f * float(k) / 33.0f;
        corners.emplace_back(std::cos(angle), 0, std::sin(angle));
    }
    auto mesh = meshOf({corners});
    std::string message;
    try {
        const MeshBSP tree(*mesh);
    } catch (R_Exception* e) {
        message = e->getErrorMessage();
    }
    EXPECT_EQ(message, "Over 32 vertices in an ngon!");
}
