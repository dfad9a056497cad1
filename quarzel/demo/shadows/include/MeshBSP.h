#pragma once
// A BSP tree of one caster's polygons in world coordinates, built once. Walked from the light
// every frame it hands its polygons to a ShadowBSP front to back from the light, which the
// shadow volumes need: no polygon presented later can be in front of one presented earlier.
// Nodes whose polygons lie wholly outside the light's view volume present nothing.

#include "IndexPool.h"
#include "Ngon.h"

#include "qe_core/P_PolygonBuffer.h"

#include <functional>
#include <memory>
#include <vector>

class P_BaseObject;
class P_Mesh;
class ShadowBSP;

class MeshBSP {
public:
    using Vector = M_Vector3Template<float>;
    using Plane = M_Plane3Template<float>;

    struct Node {
        Plane plane;
        int32_t front = -1;
        int32_t back = -1;
        std::vector<int32_t> sameFacing;      // in the plane, normals along the plane's
        std::vector<int32_t> oppositeFacing;  // in the plane, normals against it
        // The polygons of the two lists in the mesh createMesh made last, in list order.
        std::vector<P_PolygonBuffer::Polygon*> sameFacingPolygons;
        std::vector<P_PolygonBuffer::Polygon*> oppositeFacingPolygons;
        // Around the vertices of both lists.
        Vector sphereCentre;
        float sphereRadius = 0.0f;
    };

    static constexpr int32_t INITIAL_NODES = 1024;
    static constexpr int32_t INITIAL_NGONS = 2048;

    // Builds the tree from the mesh and its child objects, in the world as they stand now.
    // Polygons with a corner or normal that is not finite, or a zero normal, are left out.
    explicit MeshBSP(P_Mesh& mesh);
    ~MeshBSP();

    // Presents the polygons of the subtree at node (-1: the whole tree) to target's addPolygon,
    // front to back from target's light.
    void feed(ShadowBSP& target, int32_t node = -1) const;
    // Calls visit with the n-gons feed would present from light's position and view volume, in
    // the same order.
    void visitInFeedOrder(const ShadowBSP& light, const std::function<void(const Ngon&)>& visit, int32_t node = -1) const;
    // All polygons of the tree, in tree order, as a new mesh without materials; each node's
    // polygon lists then name its polygons in that mesh (a mesh made before is no longer named).
    std::unique_ptr<P_Mesh> createMesh();

    int32_t getRoot() const { return m_root; }
    const Node& getNode(int32_t index) const { return m_nodes[index]; }
    const Ngon& getNgon(int32_t index) const { return m_ngons[index]; }

    // Where an n-gon of a list lies against a plane. None: no vertices to tell.
    enum class Side { Coplanar, Front, Back, Spanning, None };
    static Side classify(const Ngon& ngon, const Plane& plane);
    // |front - back| + 4 x spanning - coplanar over the n-gons of list in pool, 0 where that
    // is negative.
    static int scorePlane(const Plane& plane, const std::vector<int32_t>& list, const IndexPool<Ngon>& pool);
    // The position in list of the n-gon whose plane scores lowest; ties keep the earliest.
    static size_t choosePlane(const std::vector<int32_t>& list, const IndexPool<Ngon>& pool);

private:
    void collectPolygons(P_BaseObject& object, std::vector<int32_t>& list);
    void build(int32_t node, std::vector<int32_t>& list);
    void placeSphere(Node& node) const;
    // What the feed walk reads of a node, in one cache line: a Node spreads over three with its
    // four lists, and the lists' entries lie elsewhere again. Its n-gons are m_walkLists
    // [first, firstOpposite) same-facing, then [firstOpposite, end) opposite-facing.
    struct alignas(64) WalkNode {
        Vector normal;
        Vector point;
        Vector sphereCentre;
        float sphereRadius = 0.0f;
        int32_t front = -1;
        int32_t back = -1;
        int32_t first = 0;
        int32_t firstOpposite = 0;
        int32_t end = 0;
    };
    void buildWalk(int32_t node);
    // The pool indices of the n-gons feed presents from the subtree at node (-1: the whole
    // tree), in their order.
    std::vector<int32_t> feedOrder(const ShadowBSP& light, int32_t node) const;
    void appendFeedOrder(const ShadowBSP& light, int32_t node, std::vector<int32_t>& order) const;
    void appendToMesh(int32_t node, P_Mesh& mesh);

    int32_t m_root = -1;
    IndexPool<Ngon> m_ngons{INITIAL_NGONS};
    IndexPool<Node> m_nodes{INITIAL_NODES};
    std::vector<WalkNode> m_walk;  // by node index
    std::vector<int32_t> m_walkLists;
};
