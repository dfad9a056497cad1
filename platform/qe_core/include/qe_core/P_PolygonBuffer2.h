#pragma once
// The engine's scratch polygons of objects that make their geometry while they are drawn
// (particle systems): per polygon its clip code, where its corners start in the index list and
// how many it has. The corners are multi-pass pipeline indices of the batch in progress. One
// batch at a time: the drawing code rewinds both positions at the start of each batch.

#include <cstddef>
#include <cstdint>
#include <vector>

class P_PolygonBuffer2 {
public:
    struct Polygon {
        uint32_t clipCode = 0;  // planes the polygon may cross (0: wholly inside)
        int firstIndex = 0;
        int vertexCount = 0;  // 0: clipped away
    };

    // Polygons and indices in use by the batch.
    static int m_polygonPosition;
    static int m_indexPosition;

    static int getAllocatedPolygons() { return static_cast<int>(m_polygons.size()); }
    static int getAllocatedIndices() { return static_cast<int>(m_indices.size()); }
    // Grow to at least count entries, keeping the present ones.
    static void reallocatePolygons(int count);
    static void reallocateIndices(int count);

    static Polygon* getPolygons() { return m_polygons.data(); }
    static int* getIndices() { return m_indices.data(); }

private:
    static std::vector<Polygon> m_polygons;
    static std::vector<int> m_indices;
};
