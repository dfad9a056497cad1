/*
 * Checks the polygon type Ngon and splitNgon on small polygons whose results can be worked out by
 * hand. Corners go in through addVertex, each with a flag for the edge that leaves it; the walk
 * and split tests then check that flags stay with the right edges. Splits are compared corner by
 * corner, so the starting corner and the order matter as well as the shape. The limit of 32
 * vertices is tested both directly and through a split.
 */
#include "Ngon.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
using Vector = Ngon::Vector;
using Plane = Ngon::Plane;

// Gives every edge the source flag and leaves the plane unassigned, since splitNgon takes the
// cutting plane as its own argument. More than 32 corners would throw from addVertex.
Ngon makeNgon(const std::vector<Vector>& corners)
{
    Ngon g;
    g.reset();
    for (const Vector& c : corners)
        g.addVertex(c, Ngon::SOURCE_EDGE);
    return g;
}

// Errors are thrown as pointers, so the catch takes R_Exception*. If nothing is thrown, the text
// "no error" comes back and makes the caller's comparison fail.
std::string overflowMessage(const std::function<void()>& work)
{
    try {
        work();
    } catch (R_Exception* e) {
        return e->getErrorMessage();
    }
    return "no error";
}
}

TEST(Ngon, EdgeWalkVisitsEveryEdgeOnceWithItsFlag)
{
    Ngon g = makeNgon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Flag k belongs to the edge from vertex k to the next one, so this marks the edge from vertex
    // 1 to vertex 2 and the walk must report 1, 0, 1.
    g.edgeFlags[1] = Ngon::CUT_EDGE;
    std::vector<std::pair<Vector, Vector>> edges;
    std::vector<int> flags;
    Ngon::Edge edge;
    for (bool more = g.firstEdge(edge); more; more = g.nextEdge(edge)) {
        edges.emplace_back(edge.current, edge.next);
        flags.push_back(edge.flag);
    }
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0], std::make_pair(g.vertices[0], g.vertices[1]));
    EXPECT_EQ(edges[1], std::make_pair(g.vertices[1], g.vertices[2]));
    EXPECT_EQ(edges[2], std::make_pair(g.vertices[2], g.vertices[0]));
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1}));

    Ngon single = makeNgon({{0, 0, 0}});
    EXPECT_FALSE(single.firstEdge(edge));
    Ngon fresh = makeNgon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(fresh.nextEdge(edge));  // no walk started
}

TEST(Ngon, ThirtyThirdVertexIsAnError)
{
    Ngon g;
    g.reset();
    for (int k = 0; k < Ngon::MAX_VERTICES; ++k)
        g.addVertex({float(k), 0, 0}, Ngon::SOURCE_EDGE);
    EXPECT_EQ(overflowMessage([&] { g.addVertex({}, Ngon::SOURCE_EDGE); }), "Over 32 vertices in an ngon!");
    // The failed call must leave the count at 32, not 33.
    EXPECT_EQ(g.vertexCount, Ngon::MAX_VERTICES);
}

TEST(Ngon, RoundsToTheNearestTolerance)
{
    // The step is 0.0001: 0.00004 is under half a step and goes to 0, 0.00006 is over half and
    // goes up to one step. Negative values mirror this.
    EXPECT_DOUBLE_EQ(roundToTolerance(0.00004f), 0.0);
    EXPECT_NEAR(roundToTolerance(0.00006f), 0.0001, 1e-9);
    EXPECT_NEAR(roundToTolerance(-0.00006f), -0.0001, 1e-9);
    EXPECT_DOUBLE_EQ(roundToTolerance(-0.00004f), 0.0);
    EXPECT_NEAR(roundToTolerance(12.34567f), 12.3457, 1e-6);
}

struct SplitCase {
    const char* name;
    std::vector<Vector> corners;
    // Each corner is paired with the flag of the edge leaving it: 1 for what remains of a source
    // edge, 0 for the new edge along the cut.
    std::vector<std::pair<Vector, int>> positive, negative;
};

TEST(SplitNgon, CasesTable)
{
    const Vector cutRight(1, 0, 0), cutLeft(-1, 0, 0);
    const std::vector<SplitCase> cases = {
        {"square across the plane",
         {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
         {{cutRight, 1}, {{1, 1, 0}, 1}, {{-1, 1, 0}, 1}, {cutLeft, 0}},
         {{{-1, -1, 0}, 1}, {{1, -1, 0}, 1}, {cutRight, 0}, {cutLeft, 1}}},
        {"vertex on the plane goes into both",
         {{0, 0, 0}, {1, 1, 0}, {1, -1, 0}},
         {{{0, 0, 0}, 1}, {{1, 1, 0}, 1}, {cutRight, 0}},
         {{cutRight, 1}, {{1, -1, 0}, 1}, {{0, 0, 0}, 0}}},
        {"vertex within half a tolerance counts as on the plane",
         {{0, 0.00004f, 0}, {1, 1, 0}, {1, -1, 0}},
         {{{0, 0.00004f, 0}, 1}, {{1, 1, 0}, 1}, {cutRight, 0}},
         {{cutRight, 1}, {{1, -1, 0}, 1}, {{0, 0.00004f, 0}, 0}}},
        {"cut along a diagonal",
         {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
         {{{1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{-1, 0, 0}, 0}},
         {{{0, -1, 0}, 1}, {{1, 0, 0}, 0}, {{-1, 0, 0}, 1}}},
    };
    // The normal is +y through the origin, so the positive part is the one with y above 0.
    const Plane plane({0, 1, 0}, {0, 0, 0});
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ngon g = makeNgon(c.corners), a, b;
        splitNgon(a, b, g, plane);
        ASSERT_EQ(a.vertexCount, int(c.positive.size()));
        ASSERT_EQ(b.vertexCount, int(c.negative.size()));
        for (size_t k = 0; k < c.positive.size(); ++k) {
            EXPECT_NEAR(a.vertices[k].x, c.positive[k].first.x, 1e-6);
            EXPECT_NEAR(a.vertices[k].y, c.positive[k].first.y, 1e-6);
            EXPECT_EQ(a.edgeFlags[k], c.positive[k].second) << "positive corner " << k;
        }
        for (size_t k = 0; k < c.negative.size(); ++k) {
            EXPECT_NEAR(b.vertices[k].x, c.negative[k].first.x, 1e-6);
            EXPECT_NEAR(b.vertices[k].y, c.negative[k].first.y, 1e-6);
            EXPECT_EQ(b.edgeFlags[k], c.negative[k].second) << "negative corner " << k;
        }
    }
}

TEST(SplitNgon, PartNeedingA33rdVertexIsAnError)
{
    // A 32-gon with one corner cut off: the large part keeps 31 corners and gains 2.
    std::vector<Vector> corners;
    for (int k = 0; k < 32; ++k) {
        const float angle = 2.0f * 3.14159265f * float(k) / 32.0f;
        corners.emplace_back(std::cos(angle), std::sin(angle), 0);
    }
    Ngon g = makeNgon(corners), a, b;
    // The positive side is x below 0.999. Corner 0 at x = 1 falls outside, while its neighbours at
    // cos(11.25 degrees), about 0.981, stay in.
    const Plane plane({-1, 0, 0}, {0.999f, 0, 0});
    EXPECT_EQ(overflowMessage([&] { splitNgon(a, b, g, plane); }), "Over 32 vertices in an ngon!");
}
