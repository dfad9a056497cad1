#pragma once
// The geometry an object is built from: its vertex and polygon buffers, the local maps from
// the order of the file it was read from (source vertex i, face i) to engine vertices and
// polygons, and a flag word telling which derived data is up to date.

#include "qe_core/P_PolygonBuffer.h"
#include "qe_core/P_VertexBuffer.h"

#include <cstdint>
#include <vector>

class P_Material;

class P_SourceData {
public:
    // Derived data that is current; whoever moves vertices clears these bits.
    enum Flags : uint32_t {
        FLAG_NORMALS_CURRENT = 0x4,
        FLAG_BOUNDS_CURRENT = 0x8,
        FLAG_PLANES_CURRENT = 0x10,
        FLAGS_DERIVED = FLAG_NORMALS_CURRENT | FLAG_BOUNDS_CURRENT | FLAG_PLANES_CURRENT,
    };

    P_SourceData() = default;
    P_SourceData(const P_SourceData&) = default;
    P_SourceData& operator=(const P_SourceData&) = default;

    P_VertexBuffer& getVertexBuffer() { return m_vertices; }
    const P_VertexBuffer& getVertexBuffer() const { return m_vertices; }
    P_PolygonBuffer& getPolygonBuffer() { return m_polygons; }
    const P_PolygonBuffer& getPolygonBuffer() const { return m_polygons; }
    int getVertexCount() const { return m_vertices.getCount(); }
    int getPolygonCount() const { return m_polygons.getCount(); }

    // Room for this many vertices and polygons in all, local maps included.
    void reserve(int vertices, int polygons);
    // Reserves count vertices and maps them locally in order; returns the first index.
    int allocateVertex(int count);
    // A polygon at the end of the chain; mapLocally adds it to the local polygon map.
    P_PolygonBuffer::Polygon* allocatePolygon(int corners, P_Material* material, int mapLocally);
    // A copy of a vertex that is not mapped locally and alone on its rings; returns its index.
    int duplicateVertex(int vertex);

    const std::vector<int>& getLocalVertexMap() const { return m_localVertices; }
    int getLocalPolygonCount() const { return static_cast<int>(m_localPolygons.size()); }
    P_PolygonBuffer::Polygon* getLocalPolygon(int i) { return m_polygons.getPolygon(m_localPolygons[static_cast<size_t>(i)]); }
    // Drops both local maps once the file's order is no longer needed.
    void freeLocalMappings();

    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    // Polygon planes (FLAG_SAME_PLANE included) and vertex normals: a vertex's normal is the
    // normalised sum of the unit normals of every polygon that uses a vertex of its smoothing
    // ring. A polygon without area keeps a zero plane.
    void calculateNormals();

private:
    P_VertexBuffer m_vertices;
    P_PolygonBuffer m_polygons;
    std::vector<int> m_localVertices;
    std::vector<int> m_localPolygons;  // polygon numbers in allocation order, valid in copies too
    uint32_t m_flags = 0;
};
