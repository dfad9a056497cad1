#pragma once
// Which parts of the casters a light reaches, rebuilt every frame. Work is in light space: the
// light at the origin looking along +z through a 70-degree view volume. Polygons arrive front
// to back from the light (a MeshBSP feeds them); each that faces the light and lies in its view
// volume is filtered through a tree of shadow planes. What falls outside every shadow volume so
// far is lit and adds a volume of its own (one plane through the light per source edge); the
// rest is shadowed. The lit fragments become a world-space mesh that projects the light picture.

#include "IndexPool.h"
#include "Ngon.h"

#include "qe_core/P_Camera.h"

#include <memory>
#include <vector>

class P_Material;
class P_Mesh;

class ShadowBSP {
public:
    using Vector = M_Vector3Template<float>;
    using Matrix = M_Matrix4x3Template<float>;
    using Plane = M_Plane3Template<float>;

    // A shadow plane through the light; its front side faces the inside of its volume. The plane
    // is kept as its normal and offset (normal . p for its points p), as the filter uses it:
    // every fragment passes some tens of nodes, and the smaller record keeps more of the tree
    // in the caches.
    struct Node {
        Vector normal;
        float offset = 0.0f;
        int32_t front = -1;
        int32_t back = -1;
    };

    static constexpr int32_t INITIAL_NODES = 1024;
    static constexpr int32_t INITIAL_NGONS = 2048;
    static constexpr float FIELD_OF_VIEW = 1.2217305f;  // 70 degrees

    // lightToWorld: rotation rows and translation placing light space in the world.
    explicit ShadowBSP(const Matrix& lightToWorld);
    ~ShadowBSP();

    // Starts a frame: an empty tree and all records free (the pools keep their size), the
    // light's six view-volume planes in light space, and the light position published.
    void reset(const Matrix& lightToWorld);
    // Presents one polygon in world coordinates. Polygons with fewer than 3 vertices or a
    // corner or normal that is not finite, or a zero normal, are ignored.
    void addPolygon(const Ngon& source);
    // The lit fragments as a mesh in world coordinates, pulled 1 % towards the eye so that it
    // wins the depth test over the casters; none when nothing is lit.
    std::unique_ptr<P_Mesh> buildLitMesh(P_Material* material, const Vector& eye) const;

    const Vector& getLightPosition() const { return m_lightPosition; }
    const Matrix& getInverseLightMatrix() const { return m_inverseLight; }
    // Inside is the positive side; the first passes through the light.
    const std::vector<Plane>& getClipPlanes() const { return m_clipPlanes; }

    // Fragments in light space, in the order they became lit or were left out.
    const std::vector<int32_t>& getLitList() const { return m_lit; }
    const std::vector<int32_t>& getShadowList() const { return m_shadowed; }
    const Ngon& getNgon(int32_t index) const { return m_ngons[index]; }
    const Node& getNode(int32_t index) const { return m_nodes[index]; }
    int32_t getRoot() const { return m_root; }
    int32_t getNodeCount() const;
    int32_t getNodeCapacity() const { return m_nodes.capacity(); }
    int32_t getNgonCapacity() const { return m_ngons.capacity(); }

    // Process-wide peaks: nodes in one frame, n-gons out of the free list at once.
    static int32_t getMaxNodeCount();
    static int32_t getMaxNgonsInUse();
    // The light position of the last reset of any ShadowBSP; the origin before the first.
    static const Vector& getPublishedLightPosition();

private:
    int32_t allocateNgon();
    int32_t allocateNode();
    void insert(int32_t g);
    void filter(int32_t node, int32_t g);
    // A piece g of a cut beside node's plane: on into the child on that side, or settled there
    // when it has none; a piece that lost its area to the rounding is given back instead.
    void passOrRelease(int32_t node, int32_t g, bool inFront);
    void settle(int32_t node, int32_t g, bool inFront);
    // The chain of g's shadow planes, one per source edge, for the leaf of a cell that the
    // closing plane (normal, offset) has wholly in front of it; g joins the lit list.
    int32_t addShadowVolume(int32_t g, const Vector& closingNormal, float closingOffset);

    int32_t m_root = -1;
    IndexPool<Ngon> m_ngons{INITIAL_NGONS};
    IndexPool<Node> m_nodes{INITIAL_NODES};
    std::vector<int32_t> m_lit;
    // Kept as fragments become lit: the lit n-gons lie scattered over the pool, and the mesh
    // needs the total before it takes its first.
    int m_litVertices = 0;
    std::vector<int32_t> m_shadowed;
    std::vector<Plane> m_clipPlanes;
    Vector m_lightPosition;
    Matrix m_light;
    Matrix m_inverseLight;
    P_Camera m_lightCamera;
};
