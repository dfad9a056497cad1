/*
 * Checks the geometry a mesh stores and derives: plane and vertex normals, bounding volumes, the
 * polygon chain with its material runs, and the rings that link vertex copies. Most tests fill
 * vertices and polygons through the mesh or its source data, run a calculation or a copy, and read
 * the records back. Derived data is stored, so a test that edits records directly must
 * recalculate, clear flags or forget the runs before it sees the change. The rings are circular
 * index lists, in which a vertex without partners links to itself.
 */
#include "qe_core/P_Camera.h"
#include "qe_core/P_Mesh.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Vector = M_Vector3Template<float>;
using Polygon = P_PolygonBuffer::Polygon;

void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct Face {
    Vector n, u, v;  // outward normal and two in-plane axes with u x v = -n
};

// The cube (-1..1)^3 as six quads whose corners run clockwise seen from outside. Vertex
// x * 4 + y * 2 + z (each 0 for -1, 1 for +1) sits at its corner.
const Face kCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

// Inverts the vertex numbering of makeCube: (1, -1, 1) gives 4 + 0 + 1 = 5. Only the signs count,
// so the scale of the point does not matter.
int cornerIndex(const Vector& p)
{
    return (p.x > 0) * 4 + (p.y > 0) * 2 + (p.z > 0);
}

std::unique_ptr<P_Mesh> makeCube(P_Material* material = nullptr)
{
    // These sizes add no records; the vertices and polygons exist only once they are allocated
    // below.
    auto mesh = std::make_unique<P_Mesh>(6, 8, 24);
    mesh->allocateVertex(8);
    P_VertexBuffer& vb = mesh->getSourceData()->getVertexBuffer();
    for (int i = 0; i < 8; ++i)
        vb.m_pVertex[i].position = Vector(i & 4 ? 1 : -1, i & 2 ? 1 : -1, i & 1 ? 1 : -1);
    for (const Face& f : kCubeFaces) {
        Polygon* p = mesh->allocatePolygon(4, material, 1);
        // The sign pairs walk around the quad. For the +x face (u = z, v = y) they give the
        // corners 4, 6, 7, 5. Reversing the walk would turn the calculated normals inward.
        const float su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k)
            p->vertices[k] = cornerIndex(f.n + f.u * su[k] + f.v * sv[k]);
    }
    return mesh;
}

// Collects a ring's members in link order, beginning with start; a lone vertex gives just itself.
// The size limit ends the walk when damaged links lead into a loop that never returns to start.
std::vector<int> ring(const std::vector<int>& links, int start)
{
    std::vector<int> members;
    int v = start;
    do {
        members.push_back(v);
        v = links[v];
    } while (v != start && members.size() <= links.size());
    return members;
}

}  // namespace

TEST(MeshNormals, PlanesFaceOutAndSmoothedNormalsAverage)
{
    auto cube = makeCube();
    cube->calculateNormals();
    for (int i = 0; i < 6; ++i) {
        const Polygon* p = P_Mesh::getLocalPolygon(cube.get(), i);
        expectNear(p->normal, kCubeFaces[i].n);
        EXPECT_FLOAT_EQ(p->d, -1.0f);  // n.p + d = 0 on the face
        EXPECT_EQ(p->flags & P_PolygonBuffer::FLAG_SAME_PLANE, 0u);
    }
    const P_VertexBuffer& vb = cube->getSourceData()->getVertexBuffer();
    // Three faces meet at each corner. At vertex 7 their normals add up to (1, 1, 1), of length
    // sqrt(3), so the unit normal is the corner's position divided by sqrt(3).
    for (int i = 0; i < 8; ++i)
        expectNear(vb.m_pVertex[i].normal, vb.m_pVertex[i].position * (1.0f / std::sqrt(3.0f)));
    EXPECT_TRUE(cube->getSourceData()->getFlags() & P_SourceData::FLAG_NORMALS_CURRENT);
}

// A hard edge: the top face gets its own copy of a corner. Only the smoothing ring decides
// whether the copies share a normal; the position ring does not.
TEST(MeshNormals, SmoothingRingDecidesWhichCopiesShareANormal)
{
    auto cube = makeCube();
    P_SourceData& data = *cube->getSourceData();
    P_VertexBuffer& vb = data.getVertexBuffer();
    const int corner = 7;  // (1, 1, 1)
    const int copy = data.duplicateVertex(corner);
    vb.setPositionLink(corner, copy);
    // Polygon 2 is the +y face, since makeCube allocates the polygons in the order of kCubeFaces.
    // Once it uses the copy, the original corner belongs only to the +x and +z faces.
    Polygon* top = data.getLocalPolygon(2);
    for (int k = 0; k < 4; ++k)
        if (top->vertices[k] == corner)
            top->vertices[k] = copy;

    // With only the position ring joined, the copy takes the top face's normal alone and the
    // corner averages the other two: (1, 0, 1) / sqrt(2).
    cube->calculateNormals();
    expectNear(vb.m_pVertex[copy].normal, Vector(0, 1, 0));
    expectNear(vb.m_pVertex[corner].normal, Vector(1, 0, 1) * (1.0f / std::sqrt(2.0f)));

    // Normals are stored per vertex, so joining the ring shows only after the next calculation,
    // when both copies get the average of all three faces.
    vb.setSmoothingLink(corner, copy);
    cube->calculateNormals();
    expectNear(vb.m_pVertex[copy].normal, Vector(1, 1, 1) * (1.0f / std::sqrt(3.0f)));
    expectNear(vb.m_pVertex[corner].normal, Vector(1, 1, 1) * (1.0f / std::sqrt(3.0f)));
}

TEST(MeshNormals, CoplanarNeighboursAreMarkedAndDegeneratePolygonsStayZero)
{
    P_Mesh mesh;
    mesh.allocateVertex(5);
    P_VertexBuffer& vb = mesh.getSourceData()->getVertexBuffer();
    const Vector points[5] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 2, 0}};
    for (int i = 0; i < 5; ++i)
        vb.m_pVertex[i].position = points[i];
    // All of these lie in the plane z = 0. The last one's corners (0, 0), (1, 1) and (2, 2) are on
    // one line, so its edges have a zero cross product.
    const int triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {0, 2, 4}};  // the last has no area
    for (const auto& t : triangles) {
        Polygon* p = mesh.allocatePolygon(3, nullptr, 1);
        std::copy(t, t + 3, p->vertices);
    }
    mesh.calculateNormals();
    const auto flags = [&](int i) { return P_Mesh::getLocalPolygon(&mesh, i)->flags; };
    // The mark goes to the later of two coplanar neighbours: polygon 0 keeps its plain flags and
    // polygon 1 gains the bit.
    EXPECT_EQ(flags(0), 3u);
    EXPECT_EQ(flags(1), 3u | P_PolygonBuffer::FLAG_SAME_PLANE);
    // Normalising a zero vector would divide by zero; the expected result is a zero normal, not
    // NaN.
    expectNear(P_Mesh::getLocalPolygon(&mesh, 3)->normal, Vector(0, 0, 0));
}

TEST(MeshBounds, VolumesFollowTheGeometryAndTestAgainstTheViewVolume)
{
    auto cube = makeCube();
    P_VertexBuffer& vb = cube->getSourceData()->getVertexBuffer();
    for (int i = 0; i < 8; ++i)
        vb.m_pVertex[i].position = vb.m_pVertex[i].position + Vector(10, 0, 0);
    // The shift by 10 moves the centre off the object's origin, so a volume that assumed an
    // origin-centred mesh would fail. The radius reaches from the centre to a corner: sqrt(1 + 1 +
    // 1).
    cube->calculateBoundingVolumes();
    expectNear(cube->getBoundingBoxMin(), Vector(9, -1, -1));
    expectNear(cube->getBoundingBoxMax(), Vector(11, 1, 1));
    expectNear(cube->getBoundingCentre(), Vector(10, 0, 0));
    EXPECT_NEAR(cube->getBoundingRadius(), std::sqrt(3.0f), 1e-5f);

    // Moved vertices clear the source data's bits; the volumes are then recomputed.
    vb.m_pVertex[7].position = Vector(13, 1, 1);
    P_SourceData& data = *cube->getSourceData();
    // Assigning a position directly touches no flag, so the bits are cleared by hand. The getter
    // then recomputes the box on its own, without a call to calculateBoundingVolumes.
    data.setFlags(data.getFlags() & ~P_SourceData::FLAGS_DERIVED);
    expectNear(cube->getBoundingBoxMax(), Vector(13, 1, 1));

    // The camera looks along +z from the origin; its 90-degree view reaches x = z.
    P_Camera camera;
    camera.setFOV(static_cast<float>(M_PI / 2));
    camera.setFrontPlane(10.0f);
    struct Case {
        Vector position;
        bool inside;
        uint32_t clipWord;
    };
    // The cases are placed by the mesh's own sphere: subtracting centre.x from the position brings
    // the sphere's centre to x = 0, or to 40 for the right edge.
    const float r = cube->getBoundingRadius();
    const Vector centre = cube->getBoundingCentre();
    // A bit in the clip word marks a plane that cuts the sphere: bit 0 the front plane, bit 3 the
    // right edge. A centre at z = 10.5 is only 0.5 behind the front plane, less than r, so the
    // plane cuts it; at 10 - r - 0.1 the whole sphere lies before the plane.
    for (const Case& c : {
             Case{Vector(-centre.x, 0, 50), true, 0},             // well inside
             Case{Vector(40 - centre.x, 0, 40), true, 1u << 3},   // on the right edge
             Case{Vector(-centre.x, 0, 10.5f), true, 1u << 0},    // through the front plane
             Case{Vector(-centre.x, 0, 10 - r - 0.1f), false, 0}, // just in front of it
             Case{Vector(-centre.x, 200, 50), false, 0},          // above
         }) {
        cube->setPosition(c.position);
        EXPECT_EQ(cube->isInsideViewVolume(camera), c.inside) << c.position.x << " " << c.position.z;
        // The clip word is compared only for a mesh that passed the test; a rejected one has no
        // expected value here.
        if (c.inside) {
            EXPECT_EQ(cube->getClipWord(), c.clipWord) << c.position.x << " " << c.position.z;
        }
    }
    // Scale grows the tested sphere.
    cube->setScale(3.0f);
    // Scaling also moves the centre, to 3 * centre.x, hence the factor in the position. The centre
    // lies 2r before the front plane: a sphere of radius 3r reaches across it, while the unscaled
    // one below, with radius r, does not.
    cube->setPosition(-3 * centre.x, 0, 10 - 2 * r);
    EXPECT_TRUE(cube->isInsideViewVolume(camera));
    cube->setScale(1.0f);
    cube->setPosition(-centre.x, 0, 10 - 2 * r);
    EXPECT_FALSE(cube->isInsideViewVolume(camera));
}

TEST(MeshWorld, WorldCoordinateUsesTheObjectToWorldMatrix)
{
    auto cube = makeCube();
    cube->setPosition(5, 6, 7);
    cube->setScale(2.0f);
    // Scale comes before translation: (1, 1, 1) * 2 + (5, 6, 7) = (7, 8, 9). The other order would
    // give (12, 14, 16).
    expectNear(cube->getWorldCoordinate(7), Vector(7, 8, 9));
}

// Copies (the copy constructor and duplicate) keep every ring, the polygon chain and the local
// maps, but each over its own records: changing one mesh never reaches the other.
TEST(MeshCopy, RingsChainAndMapsAreTheCopysOwn)
{
    // These addresses point at no material. They serve as distinct values to compare and sort, so
    // nothing on this path may dereference them.
    P_Material* a = reinterpret_cast<P_Material*>(0x10);
    P_Material* b = reinterpret_cast<P_Material*>(0x20);
    auto cube = makeCube(a);
    P_SourceData& data = *cube->getSourceData();
    P_VertexBuffer& vb = data.getVertexBuffer();
    // The copy gets index 8. The links below then build a position ring of 0, 8 and 5, a smoothing
    // ring of 0 and 8, and a coordinate ring of 5 and 8.
    const int copyOf0 = data.duplicateVertex(0);
    vb.setPositionLink(0, copyOf0);
    vb.setPositionLink(0, 5);
    vb.setSmoothingLink(0, copyOf0);
    vb.setUVLink(5, copyOf0);
    vb.setUV(copyOf0, 1, {0.25f, 0.5f});
    data.getLocalPolygon(1)->material = b;
    cube->sortByMaterial();
    cube->setName("cube");

    std::unique_ptr<P_Mesh> viaCopy(new P_Mesh(*cube));
    std::unique_ptr<P_Mesh> viaDuplicate(cube->duplicate());
    for (P_Mesh* copy : {viaCopy.get(), viaDuplicate.get()}) {
        EXPECT_STREQ(copy->getObjectType(), "P_Mesh");
        EXPECT_STREQ(copy->getName(), "cube");
        P_SourceData& copyData = *copy->getSourceData();
        P_VertexBuffer& cvb = copyData.getVertexBuffer();
        ASSERT_EQ(cvb.getCount(), 9);
        // Comparing the walks checks the link order as well as the membership.
        EXPECT_EQ(ring(cvb.m_pPositionLink, 0), ring(vb.m_pPositionLink, 0));
        EXPECT_EQ(ring(cvb.m_pPositionLink, 0).size(), 3u);
        EXPECT_EQ(ring(cvb.m_pSmoothingLink, copyOf0), ring(vb.m_pSmoothingLink, copyOf0));
        EXPECT_EQ(ring(cvb.m_pUVLink, 5), ring(vb.m_pUVLink, 5));

        // Texture coordinates live in the copy.
        EXPECT_NE(cvb.getUVPointer(copyOf0), vb.getUVPointer(copyOf0));
        EXPECT_EQ(cvb.getUVPointer(copyOf0)[1].v, 0.5f);
        // Writing set 1 alone raises the count to 2, because it covers set 0 too.
        EXPECT_EQ(cvb.m_pUVCount[copyOf0], 2);

        // The chain is the sorted one, over the copy's records; the local map names the copy's
        // polygons face by face.
        std::vector<P_Material*> order;
        for (P_PolygonIterator it = copy->getFirstPolygon(); it.isValid(); ++it) {
            // The records lie in one contiguous store, so the two bounds prove that each chain
            // pointer was redirected to the copy and none still leads into the original.
            EXPECT_GE(it.get(), &copyData.getPolygonBuffer().m_pPolygon.front());
            EXPECT_LE(it.get(), &copyData.getPolygonBuffer().m_pPolygon.back());
            order.push_back(it->material);
        }
        // Polygon 1 carries b, so sorting moved it behind the five that carry a.
        EXPECT_EQ(order, (std::vector<P_Material*>{a, a, a, a, a, b}));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(P_Mesh::getLocalPolygon(copy, i), copyData.getPolygonBuffer().getPolygon(i));
            EXPECT_EQ(P_Mesh::getLocalPolygon(copy, i)->vertices[2], data.getLocalPolygon(i)->vertices[2]);
        }

        // These edits come last because the comparisons above need unchanged rings. After both
        // copies were changed, the original must still have its ring of two and its corner at (-1,
        // -1, -1).
        cvb.removeUVLink(copyOf0);
        cvb.m_pVertex[0].position = Vector(9, 9, 9);
    }
    EXPECT_EQ(ring(vb.m_pUVLink, 5).size(), 2u);
    expectNear(vb.m_pVertex[0].position, Vector(-1, -1, -1));
}

// A chain reordered over many records (materials interleaved in the store) is copied record
// for record: the copy's chain visits the same store indices, with the same corners.
TEST(MeshCopy, ReorderedChainOverManyRecordsKeepsItsOrder)
{
    P_Material* materials[3] = {reinterpret_cast<P_Material*>(0x10), reinterpret_cast<P_Material*>(0x20),
                                reinterpret_cast<P_Material*>(0x30)};
    P_PolygonBuffer original;
    for (int i = 0; i < 200; ++i) {
        // The materials cycle 0, 1, 2 through the store, so sorting has to relink nearly the whole
        // chain. Triangles and quads alternate, and i * 4 + k gives each corner a value of its
        // own, so a mixed-up corner list shows.
        Polygon* p = original.allocate(3 + i % 2, materials[(i * 7) % 3]);
        for (int k = 0; k < p->getCornerCount(); ++k)
            p->vertices[k] = i * 4 + k;
    }
    original.sortByMaterial();
    // Turns the chain into store indices, which can be compared between buffers where addresses
    // cannot. The index search ends only on a match, so a chained polygon must be one of the
    // buffer's own records.
    const auto chainOf = [](P_PolygonBuffer& buffer) {
        std::vector<std::vector<int>> chain;  // store index, then corners
        for (Polygon* p = buffer.getFirst(); p; p = p->next) {
            int index = 0;
            while (buffer.getPolygon(index) != p)
                ++index;
            chain.push_back({index});
            chain.back().insert(chain.back().end(), p->vertices, p->vertices + p->getCornerCount());
        }
        return chain;
    };
    P_PolygonBuffer copy(original);
    P_PolygonBuffer assigned;
    // The target already holds a polygon, so assignment must replace its contents, not add to
    // them.
    assigned.allocate(5, nullptr);
    assigned = original;
    for (P_PolygonBuffer* buffer : {&copy, &assigned}) {
        EXPECT_EQ(chainOf(*buffer), chainOf(original));
        EXPECT_EQ(buffer->getFirst()->material, materials[0]);
        EXPECT_NE(buffer->getPolygon(0)->vertices, original.getPolygon(0)->vertices);
    }
}

// The run list names each run's first polygon and material in chain order, and follows the
// chain when the buffer reorders or grows it; a copy lists its own records.
TEST(MeshRuns, FollowTheChainThroughReorderingGrowthAndCopies)
{
    P_Material* a = reinterpret_cast<P_Material*>(0x10);
    P_Material* b = reinterpret_cast<P_Material*>(0x20);
    P_PolygonBuffer buffer;
    for (P_Material* material : {a, a, b, a, b})
        buffer.allocate(3, material);
    using Runs = std::vector<std::pair<const Polygon*, const P_Material*>>;
    const auto runsOf = [](P_PolygonBuffer& polygons) {
        Runs runs;
        for (const P_PolygonBuffer::Run& run : polygons.getRuns())
            runs.emplace_back(run.first, run.material);
        return runs;
    };
    // A run ends where the material changes along the chain, so a, a, b, a, b makes four runs, and
    // a material can head more than one.
    EXPECT_EQ(runsOf(buffer), (Runs{{buffer.getPolygon(0), a}, {buffer.getPolygon(2), b},
                                    {buffer.getPolygon(3), a}, {buffer.getPolygon(4), b}}));
    buffer.sortByMaterial();
    // Sorting keeps the order within a material: the chain becomes 0, 1, 3, 2, 4, with b beginning
    // at polygon 2.
    EXPECT_EQ(runsOf(buffer), (Runs{{buffer.getPolygon(0), a}, {buffer.getPolygon(2), b}}));
    // A new polygon joins the end of the chain, behind the b run, so it opens another run of a
    // until the next sort.
    buffer.allocate(4, a);
    EXPECT_EQ(runsOf(buffer), (Runs{{buffer.getPolygon(0), a}, {buffer.getPolygon(2), b}, {buffer.getPolygon(5), a}}));
    // A material set through the record goes unseen until the runs are forgotten.
    P_PolygonBuffer::setMaterial(buffer.getPolygon(2), a);
    EXPECT_EQ(runsOf(buffer).size(), 3u);
    // The chain 0, 1, 3, 2, 4, 5 now carries a, a, a, a, b, a. Rebuilding the list therefore moves
    // the start of b from polygon 2 to polygon 4.
    buffer.forgetRuns();
    EXPECT_EQ(runsOf(buffer), (Runs{{buffer.getPolygon(0), a}, {buffer.getPolygon(4), b}, {buffer.getPolygon(5), a}}));
    P_PolygonBuffer copy(buffer);
    EXPECT_EQ(runsOf(copy), (Runs{{copy.getPolygon(0), a}, {copy.getPolygon(4), b}, {copy.getPolygon(5), a}}));
}

TEST(MeshVertices, RingsJoinLeaveAndCoordinatesSurviveGrowth)
{
    P_Mesh mesh;
    P_SourceData& data = *mesh.getSourceData();
    P_VertexBuffer& vb = data.getVertexBuffer();
    data.allocateVertex(4);
    // Joining rings merges them; joining members of one ring changes nothing.
    vb.setPositionLink(0, 1);
    vb.setPositionLink(2, 3);
    vb.setPositionLink(1, 3);
    EXPECT_EQ(ring(vb.m_pPositionLink, 0).size(), 4u);
    // Exchanging the successors of two vertices merges separate rings but would split a ring that
    // already holds both, so this call must detect that case.
    vb.setPositionLink(0, 2);
    EXPECT_EQ(ring(vb.m_pPositionLink, 0).size(), 4u);
    vb.removePositionLink(2);
    // A removed vertex must link to itself again, and its former neighbours must close the gap.
    EXPECT_EQ(ring(vb.m_pPositionLink, 2), (std::vector<int>{2}));
    EXPECT_EQ(ring(vb.m_pPositionLink, 0).size(), 3u);

    // Every vertex keeps its own coordinates however often the buffer grows.
    for (int i = 0; i < 4; ++i)
        vb.setUV(i, 0, {static_cast<float>(i), 0.5f});
    for (int i = 4; i < 1000; ++i) {
        // The copy takes over set 0 from its source, so its u stays i % 4, while the set 1 written
        // below belongs to it alone.
        const int copy = data.duplicateVertex(i % 4);
        ASSERT_EQ(copy, i);
        vb.setUV(copy, 1, {static_cast<float>(copy), 1.0f});
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(vb.m_pUVPointer[i], nullptr);
        EXPECT_EQ(vb.m_pUVPointer[i][0].u, static_cast<float>(i % 4)) << i;
        if (i >= 4) {
            EXPECT_EQ(vb.m_pUVPointer[i][1].u, static_cast<float>(i)) << i;
            // Duplicating does not join the position ring; a caller who wants the copies linked
            // must call setPositionLink.
            EXPECT_EQ(vb.m_pPositionLink[i], i);
        }
    }
    // Sorted because only the membership matters: 2 has left, and the growth must not have
    // disturbed the rest.
    std::vector<int> members = ring(vb.m_pPositionLink, 0);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<int>{0, 1, 3}));
}

TEST(MeshVertices, IteratorsWalkEveryVertexAndTheLocalMapNamesTheFilesOnes)
{
    P_Mesh mesh;
    P_SourceData& data = *mesh.getSourceData();
    data.allocateVertex(3);
    data.duplicateVertex(1);
    data.allocateVertex(2);
    // Index 3 is the duplicate and is left out, so from there on local numbers and buffer indices
    // differ: local vertex 3 is buffer vertex 4.
    EXPECT_EQ(data.getLocalVertexMap(), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(mesh.getMappedVertex(3).getIndex(), 4);

    std::vector<int> walked;
    // The step happens in the body, where it++ yields the current index before moving on.
    for (P_VertexIterator it = mesh.getFirstVertex(); it.isValid();)
        walked.push_back(it++);
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    data.freeLocalMappings();
    EXPECT_TRUE(data.getLocalVertexMap().empty());
    EXPECT_EQ(data.getLocalPolygonCount(), 0);
    // An object with no geometry gives invalid iterators, so a loop over it ends before its first
    // step.
    EXPECT_FALSE(P_VirtualObject().getFirstVertex().isValid());
    EXPECT_FALSE(P_VirtualObject().getFirstPolygon().isValid());
}

TEST(MeshErrors, RefusesImpossibleRequests)
{
    P_Mesh mesh;
    mesh.allocateVertex(1);
    // A polygon takes 3 to 255 corners. A refused request must leave no record behind, hence the
    // count of 0 below.
    EXPECT_THROW(mesh.allocatePolygon(2, nullptr, 1), R_Exception*);
    EXPECT_THROW(mesh.allocatePolygon(256, nullptr, 1), R_Exception*);
    EXPECT_EQ(mesh.getSourceData()->getPolygonCount(), 0);
    EXPECT_NE(mesh.allocatePolygon(255, nullptr, 1), nullptr);
    // Vertex 0 exists, so it is the set number 4 that is refused.
    EXPECT_THROW(mesh.getSourceData()->getVertexBuffer().setUV(0, 4, {}), R_Exception*);
    EXPECT_THROW(mesh.allocateVertex(-1), R_Exception*);
}
