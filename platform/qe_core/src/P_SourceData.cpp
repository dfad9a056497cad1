/*
 * Builds a mesh's vertices and polygons and derives its normals from them. Allocation appends to
 * the two buffers, records the new indices in the local lists and clears the derived flags, so
 * planes and normals count as stale until calculateNormals runs. That method makes two passes:
 * polygon planes first, then vertex normals from the sums the first pass leaves behind.
 */
#include "qe_core/P_SourceData.h"

#include <cmath>

void P_SourceData::reserve(int vertices, int polygons)
{
    m_vertices.reserve(vertices);
    m_polygons.reserve(polygons);
    // The cast would turn a negative count into a huge size, so the lists are reserved for
    // positive counts only.
    if (vertices > 0)
        m_localVertices.reserve(static_cast<size_t>(vertices));
    if (polygons > 0)
        m_localPolygons.reserve(static_cast<size_t>(polygons));
}

int P_SourceData::allocateVertex(int count)
{
    const int first = m_vertices.allocate(count);
    for (int i = first; i < first + count; ++i)
        m_localVertices.push_back(i);
    m_flags &= ~FLAGS_DERIVED;
    return first;
}

P_PolygonBuffer::Polygon* P_SourceData::allocatePolygon(int corners, P_Material* material, int mapLocally)
{
    P_PolygonBuffer::Polygon* polygon = m_polygons.allocate(corners, material);
    // The polygon was just appended, so its index is the count less one.
    if (mapLocally)
        m_localPolygons.push_back(m_polygons.getCount() - 1);
    m_flags &= ~FLAGS_DERIVED;
    return polygon;
}

int P_SourceData::duplicateVertex(int vertex)
{
    return m_vertices.duplicate(vertex);
}

void P_SourceData::freeLocalMappings()
{
    m_localVertices = {};
    m_localPolygons = {};
}

void P_SourceData::calculateNormals()
{
    using Vector = M_Vector3Template<float>;
    std::vector<Vector> sums(static_cast<size_t>(m_vertices.getCount()));
    const P_VertexBuffer::Vertex* vertices = m_vertices.m_pVertex.data();
    // Newell's sum: the area-weighted normal of any simple polygon, planar or not, one edge's
    // share at a time.
    const auto addEdge = [vertices](Vector& n, int from, int to) {
        const Vector& a = vertices[from].position;
        const Vector& b = vertices[to].position;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    };
    for (P_PolygonBuffer::Polygon& polygon : m_polygons.m_pPolygon) {
        // Corners (0,0,0), (0,1,0), (1,0,0) give n = (0,0,-1): only the second edge adds to z,
        // (0-1)*(1+0).
        Vector n;
        const int corners = polygon.getCornerCount();
        const int32_t* v = polygon.vertices;
        if (corners == 3) {
            // Most polygons are triangles: their three edges without the loop's wrap test.
            addEdge(n, v[0], v[1]);
            addEdge(n, v[1], v[2]);
            addEdge(n, v[2], v[0]);
        } else {
            for (int i = 0; i < corners; ++i)
                addEdge(n, v[i], v[i + 1 < corners ? i + 1 : 0]);
        }
        // For corners clockwise as seen by a viewer (left-handed space) the sum points at him.
        const float length = std::sqrt(Vector::dot(n, n));
        // Polygons without area, or with fewer than three corners, sum to zero; they get a zero
        // plane instead of a division by zero, and add nothing to their vertices.
        if (length > 0.0f) {
            polygon.normal = n * (1.0f / length);
            // Points p on the plane satisfy dot(normal, p) + d = 0; a normal of (0,0,-1) through z
            // = 5 gives d = 5.
            polygon.d = -Vector::dot(polygon.normal, m_vertices.m_pVertex[polygon.vertices[0]].position);
        } else {
            polygon.normal = Vector();
            polygon.d = 0.0f;
        }
        // The unit normal is added, so a large polygon weighs no more than a small one in the
        // vertex normals.
        for (int i = 0; i < corners; ++i)
            sums[static_cast<size_t>(polygon.vertices[i])] = sums[static_cast<size_t>(polygon.vertices[i])] + polygon.normal;
    }
    m_polygons.markSamePlanes();

    const int count = m_vertices.getCount();
    // Each smoothing ring is handled once, from its lowest index: with 0, 3 and 7 linked, v = 0
    // writes all three and 3 and 7 are skipped later. The links must form closed rings, or these
    // walks would not end.
    std::vector<uint8_t> done(static_cast<size_t>(count), 0);
    for (int v = 0; v < count; ++v) {
        if (done[v])
            continue;
        Vector total;
        int w = v;
        do {
            total = total + sums[w];
            w = m_vertices.m_pSmoothingLink[w];
        } while (w != v);
        const float length = std::sqrt(Vector::dot(total, total));
        const Vector normal = length > 0.0f ? total * (1.0f / length) : Vector();
        do {
            m_vertices.m_pVertex[w].normal = normal;
            done[w] = 1;
            w = m_vertices.m_pSmoothingLink[w];
        } while (w != v);
    }
    m_flags |= FLAG_NORMALS_CURRENT | FLAG_PLANES_CURRENT;
}
