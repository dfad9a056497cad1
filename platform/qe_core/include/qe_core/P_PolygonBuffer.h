#pragma once
// The polygons of one object's source data. Each polygon record names its material, its
// corners (engine vertex indices), the next polygon of the chain the renderer walks, a flag
// word (corner count in the low 8 bits, FLAG_SKIP, FLAG_SAME_PLANE) and its plane n.p + d = 0,
// whose normal faces the side from which the polygon is seen (corners clockwise).
//
// Records and corner arrays keep their addresses for the life of the buffer.

#include "qe_core/P_StableStore.h"
#include "yr_core/M_Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class P_Material;

class P_PolygonBuffer {
public:
    struct Polygon {
        P_Material* material = nullptr;
        int32_t* vertices = nullptr;
        Polygon* next = nullptr;
        uint32_t flags = 0;
        M_Vector3Template<float> normal;
        float d = 0.0f;

        int getCornerCount() const { return static_cast<int>(flags & CORNER_MASK); }
    };

    static constexpr uint32_t CORNER_MASK = 0xFF;
    static constexpr uint32_t FLAG_SKIP = 0x100;        // not drawn
    static constexpr uint32_t FLAG_SAME_PLANE = 0x200;  // in the plane of the polygon before it
    static constexpr int MAX_CORNERS = 255;  // the corner count's 8 bits

    P_PolygonBuffer() = default;
    // A copy has its own records in the same chain order; its corners name the same vertex
    // indices and its materials are the same materials.
    P_PolygonBuffer(const P_PolygonBuffer& other);
    P_PolygonBuffer& operator=(const P_PolygonBuffer& other);

    // Appends a polygon of `corners` corners (3 to MAX_CORNERS; R_Exception otherwise), all at
    // vertex 0, at the end of the chain.
    Polygon* allocate(int corners, P_Material* material);

    int getCount() const { return static_cast<int>(m_pPolygon.size()); }
    // Room for `count` more triangles: their records and their corners each in one next block.
    void reserve(int count);
    // In allocation order, whatever the chain order.
    Polygon* getPolygon(int index) { return &m_pPolygon[static_cast<size_t>(index)]; }
    Polygon* getFirst() const { return m_first; }

    static void setMaterial(Polygon* polygon, P_Material* material) { polygon->material = material; }

    // Reorders the chain so that polygons of one material follow each other, materials in the
    // order of their first use, polygons of a material in their former order; then marks the
    // planes again (markSamePlanes).
    void sortByMaterial();
    // The reordering alone, for a caller that computes the planes and marks them next.
    void groupByMaterial();
    // Sets FLAG_SAME_PLANE on every polygon whose plane equals that of the one before it in
    // the chain, and clears it elsewhere.
    void markSamePlanes();

    // The chain's material runs in chain order, each as its first polygon and their material:
    // a renderer steps these rather than the records. Made on first use from the chain and kept
    // until this buffer grows or reorders it, so a material set or a link changed through the
    // records themselves goes unseen: a reader takes the runs for a guess that it checks
    // against the chain it walks, and forgets them where they no longer match.
    struct Run {
        const Polygon* first;
        const P_Material* material;
    };
    const std::vector<Run>& getRuns();
    // The runs as far as made, none before getRuns' first use: for fetching ahead of a draw.
    const std::vector<Run>& getKnownRuns() const { return m_runs; }
    void forgetRuns() { m_runs.clear(); }

    P_StableStore<Polygon> m_pPolygon;

private:
    void copyFrom(const P_PolygonBuffer& other);

    // Corner arrays side by side in blocks, in allocation order: the renderer walks a chain in
    // that order and reads them as one stream.
    std::vector<std::unique_ptr<int32_t[]>> m_cornerBlocks;
    int32_t* m_nextCorner = nullptr;
    size_t m_cornersLeft = 0;
    size_t m_nextBlockSize = 0;
    Polygon* m_first = nullptr;
    Polygon* m_last = nullptr;
    std::vector<Run> m_runs;  // empty: not made yet
};
