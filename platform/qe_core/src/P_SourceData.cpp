#include "qe_core/P_SourceData.h"

#include <cmath>

void P_SourceData::reserve(int vertices, int polygons)
{
    m_vertices.reserve(vertices);
    m_polygons.reserve(polygons);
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
    for (P_PolygonBuffer::Polygon& polygon : m_polygons.m_pPolygon) {
        // Newell's sum: the area-weighted normal of any simple polygon, planar or not.
        Vector n;
        const int corners = polygon.getCornerCount();
        for (int i = 0; i < corners; ++i) {
            const Vector& a = m_vertices.m_pVertex[polygon.vertices[i]].position;
            const Vector& b = m_vertices.m_pVertex[polygon.vertices[i + 1 < corners ? i + 1 : 0]].position;
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        // For corners clockwise as seen by a viewer (left-handed space) the sum points at him.
        const float length = std::sqrt(Vector::dot(n, n));
        if (length > 0.0f) {
            polygon.normal = n * (1.0f / length);
            polygon.d = -Vector::dot(polygon.normal, m_vertices.m_pVertex[polygon.vertices[0]].position);
        } else {
            polygon.normal = Vector();
            polygon.d = 0.0f;
        }
        for (int i = 0; i < corners; ++i)
            sums[static_cast<size_t>(polygon.vertices[i])] = sums[static_cast<size_t>(polygon.vertices[i])] + polygon.normal;
    }
    m_polygons.markSamePlanes();

    const int count = m_vertices.getCount();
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
