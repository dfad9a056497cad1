/*
 * Builds a BSP tree from the polygons of a mesh and its child objects, in world space, and hands
 * them to a shadow tree ordered from the light outwards. The constructor gathers the n-gons,
 * divides them recursively by planes taken from the n-gons themselves, and copies the finished
 * nodes into flat arrays. Feeding reads only those arrays and the n-gon pool, so the arrays must
 * be filled after the tree is complete. Writing the tree out as a mesh goes through the nodes
 * instead. Nodes and n-gons are referred to by pool index, with -1 for no node.
 */
#include "MeshBSP.h"

#include "AllocationFailure.h"
#include "ShadowBSP.h"

#include "qe_core/P_Mesh.h"

#include <cmath>
#include <cstdlib>

namespace {
using Vector = MeshBSP::Vector;

// While n-gon i is being added, n-gon i + 2 is requested.
constexpr size_t FEED_PREFETCH = 2;

// Signed distance, positive on the side the normal points to; it is a true length only for a unit
// normal.
float distanceTo(const M_Plane3Template<float>& plane, const Vector& v)
{
    return Vector::dot(plane.normal, v) - Vector::dot(plane.normal, plane.point);
}

// True when the sphere lies wholly behind one of the planes of the light's view volume.
bool isOutsideLight(const Vector& sphereCentre, float sphereRadius, const ShadowBSP& light)
{
    // The clip planes are in light space, so the world-space centre is moved there. The radius is
    // used unchanged, which requires a light matrix without scale.
    const Vector centre = transformPoint(sphereCentre, light.getInverseLightMatrix());
    for (const M_Plane3Template<float>& plane : light.getClipPlanes())
        if (distanceTo(plane, centre) + sphereRadius < 0)
            return true;
    // A sphere beyond a corner of the volume can still get here; that costs some work but loses no
    // polygon.
    return false;
}
}

MeshBSP::MeshBSP(P_Mesh& mesh)
try {
    std::vector<int32_t> list;
    collectPolygons(mesh, list);
    if (list.empty())
        return;
    m_root = m_nodes.allocate();
    build(m_root, list);
    // The walk array is indexed by node index, so it is sized by the pool's capacity and not by
    // the number of nodes in use.
    m_walk.resize(static_cast<size_t>(m_nodes.capacity()));
    buildWalk(m_root);
} catch (const std::bad_alloc&) {
    R_throw(R_MemoryException_Allocation());
}

MeshBSP::~MeshBSP() = default;

// Goes through the object and its descendants depth first. An object without geometry adds nothing
// itself, but its children are still visited.
void MeshBSP::collectPolygons(P_BaseObject& object, std::vector<int32_t>& list)
{
    auto* geometry = dynamic_cast<P_VirtualObject*>(&object);
    if (geometry && geometry->getSourceData()) {
        // Must come before the loop, because setFromPolygon takes each plane from the polygon's
        // stored normal.
        geometry->calculateNormals();
        const M_Matrix4x3Template<float>& toWorld = geometry->getObjectToWorldMatrix();
        P_SourceData& source = *geometry->getSourceData();
        for (int i = 0; i < source.getLocalPolygonCount(); ++i) {
            const int32_t g = m_ngons.allocate();
            if (m_ngons[g].setFromPolygon(source, *source.getLocalPolygon(i), toWorld))
                list.push_back(g);
            else
                m_ngons.release(g);
        }
    }
    for (P_BaseObject* child = object.getFirstObject(); child; child = object.getNextObject(child))
        collectPolygons(*child, list);
}

// Sorts by the smallest and largest corner distance: 0 and 3 is Front, -2 and 0 is Back, -2 and 3
// is Spanning. A NaN fails the comparisons and ends as None, which build() drops.
MeshBSP::Side MeshBSP::classify(const Ngon& ngon, const Plane& plane)
{
    NgonSpan span = spanOf(ngon, plane);
    span.snapToPlane();
    if (span.min == 0 && span.max == 0)
        return Side::Coplanar;
    if (span.min >= 0 && span.max > 0)
        return Side::Front;
    if (span.min < 0 && span.max <= 0)
        return Side::Back;
    if (span.min < 0 && span.max > 0)
        return Side::Spanning;
    return Side::None;
}

// Lower is better: imbalance and splits cost, coplanar n-gons earn. With 5 in front, 3 behind, 1
// spanning and 1 coplanar the score is 2 + 4 - 1 = 5. Negative results become 0, so such planes
// tie.
int MeshBSP::scorePlane(const Plane& plane, const std::vector<int32_t>& list, const IndexPool<Ngon>& pool)
{
    int front = 0, back = 0, spanning = 0, coplanar = 0;
    for (int32_t g : list)
        switch (classify(pool[g], plane)) {
        case Side::Coplanar: ++coplanar; break;
        case Side::Front: ++front; break;
        case Side::Back: ++back; break;
        case Side::Spanning: ++spanning; break;
        case Side::None: break;
        }
    const int score = std::abs(front - back) + 4 * spanning - coplanar;
    return score < 0 ? 0 : score;
}

// Tries the plane of each n-gon against the whole list, so the time grows with the square of its
// length. Ties keep the earliest. An empty list would return 0, which is no valid index, so
// callers must pass at least one n-gon.
size_t MeshBSP::choosePlane(const std::vector<int32_t>& list, const IndexPool<Ngon>& pool)
{
    size_t best = 0;
    int bestScore = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int score = scorePlane(pool[list[i]].plane, list, pool);
        if (i == 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Uses up the list: each index in it ends in this node, in a child's list, or back in the pool.
void MeshBSP::build(int32_t node, std::vector<int32_t>& list)
{
    const size_t chosen = choosePlane(list, m_ngons);
    // Copied, because the loop below rewrites, allocates and releases records in the pool that
    // holds it.
    const Plane plane = m_ngons[list[chosen]].plane;
    m_nodes[node].plane = plane;
    std::vector<int32_t> frontList, backList;
    for (size_t i = 0; i < list.size(); ++i) {
        const int32_t g = list[i];
        // The polygon that gave the plane stays here even when its own corners stray from it
        // (a warped quad, float error far from the origin): every child list is then shorter
        // than this one, so the build ends.
        const Side side = i == chosen ? Side::Coplanar : classify(m_ngons[g], plane);
        switch (side) {
        case Side::Coplanar: {
            // Rounded to steps of 0.001, so 0.0004 counts as 0. Such an n-gon lies in the plane
            // while its normal is at right angles to it, so it has no usable facing and is
            // dropped.
            const double facing = std::floor(Vector::dot(plane.normal, m_ngons[g].plane.normal) / 0.001 + 0.5) * 0.001;
            if (facing == 0) {
                m_ngons.release(g);
                break;
            }
            Ngon& ngon = m_ngons[g];
            // Members of a node share its plane exactly, up to sign; their corners are not moved.
            ngon.plane.normal = facing > 0 ? plane.normal : plane.normal * -1.0f;
            ngon.plane.point = plane.point;
            (facing > 0 ? m_nodes[node].sameFacing : m_nodes[node].oppositeFacing).push_back(g);
            break;
        }
        case Side::Front: frontList.push_back(g); break;
        case Side::Back: backList.push_back(g); break;
        case Side::Spanning: {
            // Both pieces are allocated before splitNgon receives its references, and the source
            // is released only after it has been read.
            const int32_t front = m_ngons.allocate();
            const int32_t back = m_ngons.allocate();
            splitNgon(m_ngons[front], m_ngons[back], m_ngons[g], plane);
            m_ngons.release(g);
            for (auto [part, partList] : {std::pair{front, &frontList}, std::pair{back, &backList}}) {
                if (m_ngons[part].vertexCount >= 3)
                    partList->push_back(part);
                else
                    m_ngons.release(part);
            }
            break;
        }
        case Side::None: m_ngons.release(g); break;
        }
    }
    // Frees this level's memory before descending, so that a deep tree does not hold the lists of
    // all its ancestors.
    list.clear();
    list.shrink_to_fit();
    if (!frontList.empty()) {
        // The child is allocated before m_nodes is indexed, so no node reference is held across
        // the allocation.
        const int32_t child = m_nodes.allocate();
        m_nodes[node].front = child;
        build(child, frontList);
    }
    if (!backList.empty()) {
        const int32_t child = m_nodes.allocate();
        m_nodes[node].back = child;
        build(child, backList);
    }
    placeSphere(m_nodes[node]);
}

// Centres the sphere on the mean of the corners and reaches to the farthest one. It bounds this
// node's own n-gons, not its subtree, so it can't be used to skip children.
void MeshBSP::placeSphere(Node& node) const
{
    Vector sum;
    int count = 0;
    for (const auto* list : {&node.sameFacing, &node.oppositeFacing})
        for (int32_t g : *list)
            for (int k = 0; k < m_ngons[g].vertexCount; ++k, ++count)
                sum = sum + m_ngons[g].vertices[k];
    node.sphereCentre = count ? sum * (1.0f / static_cast<float>(count)) : Vector();
    node.sphereRadius = 0.0f;
    for (const auto* list : {&node.sameFacing, &node.oppositeFacing})
        for (int32_t g : *list)
            for (int k = 0; k < m_ngons[g].vertexCount; ++k) {
                const Vector d = m_ngons[g].vertices[k] - node.sphereCentre;
                const float radius = M_fastSqrt(Vector::dot(d, d));
                if (radius > node.sphereRadius)
                    node.sphereRadius = radius;
            }
}

// Appends the node's two lists to one shared array. If that holds 5 entries and the node has 2
// same-facing and 1 opposite n-gon, first is 5, firstOpposite 7 and end 8. The reference to the
// walk node survives the recursion because m_walk is not resized here.
void MeshBSP::buildWalk(int32_t node)
{
    const Node& n = m_nodes[node];
    WalkNode& walk = m_walk[static_cast<size_t>(node)];
    walk.normal = n.plane.normal;
    walk.point = n.plane.point;
    walk.sphereCentre = n.sphereCentre;
    walk.sphereRadius = n.sphereRadius;
    walk.front = n.front;
    walk.back = n.back;
    walk.first = static_cast<int32_t>(m_walkLists.size());
    m_walkLists.insert(m_walkLists.end(), n.sameFacing.begin(), n.sameFacing.end());
    walk.firstOpposite = static_cast<int32_t>(m_walkLists.size());
    m_walkLists.insert(m_walkLists.end(), n.oppositeFacing.begin(), n.oppositeFacing.end());
    walk.end = static_cast<int32_t>(m_walkLists.size());
    if (n.front != -1)
        buildWalk(n.front);
    if (n.back != -1)
        buildWalk(n.back);
}

void MeshBSP::feed(ShadowBSP& target, int32_t node) const
{
    // The whole order is fixed before the first n-gon is added, so changes in the target can't
    // disturb the traversal.
    const std::vector<int32_t> order = feedOrder(target, node);
    for (size_t i = 0; i < order.size(); ++i) {
        // The n-gons lie scattered over the pool, and the target's work on one n-gon pushes
        // the next out of the caches in a large scene: each is asked for a few n-gons ahead.
        if (i + FEED_PREFETCH < order.size())
            prefetchNgon(m_ngons[order[i + FEED_PREFETCH]]);
        target.addPolygon(m_ngons[order[i]]);
    }
}

void MeshBSP::visitInFeedOrder(const ShadowBSP& light, const std::function<void(const Ngon&)>& visit, int32_t node) const
{
    for (int32_t g : feedOrder(light, node))
        visit(m_ngons[g]);
}

// A node of -1 stands for the root; for an empty tree that is -1 too, and the order comes out
// empty.
std::vector<int32_t> MeshBSP::feedOrder(const ShadowBSP& light, int32_t node) const
{
    return translateAllocationFailure([&] {
        std::vector<int32_t> order;
        appendFeedOrder(light, node == -1 ? m_root : node, order);
        return order;
    });
}

void MeshBSP::appendFeedOrder(const ShadowBSP& light, int32_t node, std::vector<int32_t>& order) const
{
    if (node == -1)
        return;
    const WalkNode& n = m_walk[static_cast<size_t>(node)];
    // Points from the light to the plane, so a positive product with the normal means the light is
    // behind it. A light exactly on the point gives a zero vector and counts as edge-on.
    Vector towards = n.point - light.getLightPosition();
    const float length2 = Vector::dot(towards, towards);
    towards = length2 > 0 ? towards * (1.0f / std::sqrt(length2)) : Vector();
    const float facing = Vector::dot(towards, n.normal);
    // The side the light is on comes first; a node seen edge-on shows nothing of its own.
    const bool lightInFront = !(facing > 0);
    appendFeedOrder(light, lightInFront ? n.front : n.back, order);
    // Only the node's own n-gons are skipped; both children are visited regardless.
    if (facing != 0 && !isOutsideLight(n.sphereCentre, n.sphereRadius, light)) {
        const auto lists = m_walkLists.begin();
        if (lightInFront) {
            order.insert(order.end(), lists + n.first, lists + n.end);
        } else {
            // Seen from behind, the opposite-facing n-gons are the ones turned to the light, so
            // they go before the same-facing ones.
            order.insert(order.end(), lists + n.firstOpposite, lists + n.end);
            order.insert(order.end(), lists + n.first, lists + n.firstOpposite);
        }
    }
    appendFeedOrder(light, lightInFront ? n.back : n.front, order);
}

// An empty tree gives a mesh without polygons, not null.
std::unique_ptr<P_Mesh> MeshBSP::createMesh()
{
    return translateAllocationFailure([&] {
        auto mesh = std::make_unique<P_Mesh>();
        if (m_root != -1)
            appendToMesh(m_root, *mesh);
        return mesh;
    });
}

void MeshBSP::appendToMesh(int32_t node, P_Mesh& mesh)
{
    Node& n = m_nodes[node];
    if (n.front != -1)
        appendToMesh(n.front, mesh);
    // The handle lists run parallel to the n-gon lists and describe the latest mesh, so a repeated
    // call must empty them first.
    n.sameFacingPolygons.clear();
    n.oppositeFacingPolygons.clear();
    for (auto [list, handles] : {std::pair{&n.sameFacing, &n.sameFacingPolygons},
                                 std::pair{&n.oppositeFacing, &n.oppositeFacingPolygons}})
        for (int32_t g : *list) {
            const Ngon& ngon = m_ngons[g];
            // Each n-gon gets its own run of vertices; none are shared with neighbours.
            const int first = mesh.allocateVertex(ngon.vertexCount);
            P_VertexBuffer& vertices = mesh.getSourceData()->getVertexBuffer();
            P_PolygonBuffer::Polygon* polygon = mesh.allocatePolygon(ngon.vertexCount, nullptr, 1);
            for (int k = 0; k < ngon.vertexCount; ++k) {
                vertices.getVertexStructure(first + k).position = ngon.vertices[k];
                polygon->vertices[k] = first + k;
            }
            polygon->normal = ngon.plane.normal;
            // Chosen so that dot(normal, p) + d is 0 on the plane: normal (0, 1, 0) and a corner
            // at y = 3 give d = -3.
            polygon->d = -Vector::dot(ngon.plane.normal, ngon.vertices[0]);
            handles->push_back(polygon);
        }
    if (n.back != -1)
        appendToMesh(n.back, mesh);
}
