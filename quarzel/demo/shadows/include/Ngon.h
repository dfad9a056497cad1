#pragma once
// The convex polygon both shadow trees work on: at most 32 vertices, its plane, and one flag per
// edge telling whether the edge lies on an edge of the polygon it was cut from (a source edge)
// or was made by a cut. Only source edges cast shadow planes.

#include "qe_core/P_PolygonBuffer.h"
#include "yr_core/M_Matrix.h"
#include "yr_core/M_Plane3Template.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

class P_SourceData;

class alignas(64) Ngon {
public:
    using Vector = M_Vector3Template<float>;
    using Plane = M_Plane3Template<float>;

    static constexpr int MAX_VERTICES = 32;
    static constexpr uint8_t SOURCE_EDGE = 1;
    static constexpr uint8_t CUT_EDGE = 0;

    // One edge of a walk: from current to next, with the flag of that edge.
    struct Edge {
        Vector current;
        Vector next;
        uint8_t flag = CUT_EDGE;
    };

private:
    int32_t m_edgeCursor = -1;

public:
    // The counts, flags and plane share the record's first cache line and the first vertices
    // the second: a frame touches some hundred thousand n-gons, most of three or four corners.
    int32_t vertexCount = 0;
    uint8_t edgeFlags[MAX_VERTICES] = {};  // flag k: the edge from vertex k to vertex k + 1 (the last closes)
    Plane plane;
    Vector vertices[MAX_VERTICES];

    void reset()
    {
        vertexCount = 0;
        m_edgeCursor = -1;
    }
    // Appends a vertex and the flag of the edge leaving it. A 33rd vertex throws R_Exception
    // "Over 32 vertices in an ngon!".
    void addVertex(const Vector& v, uint8_t edgeFlag)
    {
        if (vertexCount == MAX_VERTICES)
            throwOverVertexLimit();
        vertices[vertexCount] = v;
        edgeFlags[vertexCount] = edgeFlag;
        ++vertexCount;
    }

    // Walks the edges (P0, P1), (P1, P2) ... (Pn-1, P0) once each: firstEdge, then nextEdge after
    // each edge until it answers false. firstEdge is false for fewer than 2 vertices.
    bool firstEdge(Edge& edge)
    {
        if (vertexCount < 2)
            return false;
        edge = {vertices[0], vertices[1], edgeFlags[0]};
        m_edgeCursor = 1;
        return true;
    }
    bool nextEdge(Edge& edge)
    {
        if (m_edgeCursor == -1)
            return false;
        const int k = m_edgeCursor++;
        const bool closing = m_edgeCursor == vertexCount;
        edge = {vertices[k], vertices[closing ? 0 : m_edgeCursor], edgeFlags[k]};
        if (closing)
            m_edgeCursor = -1;
        return true;
    }

    // Takes a polygon of an object's source data into the world through W: every edge a source
    // edge, the normal turned by W's rotation. False (the n-gon then holds no usable polygon)
    // when a corner or the normal is not finite or the normal is zero: such a polygon has no
    // plane to cut or face with. More than 32 corners throws as addVertex does.
    bool setFromPolygon(const P_SourceData& source, const P_PolygonBuffer::Polygon& polygon,
                        const M_Matrix4x3Template<float>& W);

    // True when every vertex and the plane are finite and the normal is not zero.
    bool isUsable() const;

private:
    [[noreturn]] static void throwOverVertexLimit();
};

// Asks for the first two cache lines of an n-gon (its counts, flags, plane and first vertices)
// ahead of their use.
inline void prefetchNgon(const Ngon& ngon)
{
    const char* record = reinterpret_cast<const char*>(&ngon);
    __builtin_prefetch(record);
    __builtin_prefetch(record + 64);
}

// Asks to own the cache lines of an n-gon's counts, plane and first five vertices before they
// are written.
inline void prefetchNgonForWriting(Ngon& ngon)
{
    char* record = reinterpret_cast<char*>(&ngon);
    __builtin_prefetch(record, 1);
    __builtin_prefetch(record + 64, 1);
    __builtin_prefetch(record + 128, 1);
}

// Distances within this of a plane count as on it.
inline constexpr float NGON_TOLERANCE = 0.0001f;

// x rounded to the nearest multiple of NGON_TOLERANCE, in double precision.
inline double roundToTolerance(float x)
{
    constexpr double inverse = 1.0 / static_cast<double>(NGON_TOLERANCE);
    return std::floor(static_cast<double>(x) * inverse + 0.5) * static_cast<double>(NGON_TOLERANCE);
}

// The smallest and largest distance of an n-gon's vertices from a plane. The scan stops once
// the n-gon is known to span the plane (min <= -tolerance and max >= tolerance). Without
// vertices, or with not-a-number distances only, min stays the largest float and max its
// negative, which matches no side.
struct NgonSpan {
    float min;
    float max;

    // Distances within the tolerance become 0 (a stopped scan is not changed by this).
    void snapToPlane()
    {
        if (max > -NGON_TOLERANCE && max < NGON_TOLERANCE)
            max = 0;
        if (min > -NGON_TOLERANCE && min < NGON_TOLERANCE)
            min = 0;
    }
};
// spanOf against the plane of unit normal `normal` whose points p have normal . p = offset.
// Without stopWhenSpanning every vertex is scanned: the side it tells is the same (a scan stops
// only with both ends past the tolerance), and for n-gons of a few corners the test at every
// vertex costs more than the vertices it saves, and is often mispredicted.
template <bool stopWhenSpanning = true>
inline NgonSpan spanOf(const Ngon& g, const Ngon::Vector& normal, float offset)
{
    using Vector = Ngon::Vector;
    NgonSpan span{FLT_MAX, -FLT_MAX};
    for (int k = 0; k < g.vertexCount; ++k) {
        const float d = Vector::dot(normal, g.vertices[k]) - offset;
        if (d < span.min)
            span.min = d;
        if (d > span.max)
            span.max = d;
        if (stopWhenSpanning && span.min <= -NGON_TOLERANCE && span.max >= NGON_TOLERANCE)
            break;
    }
    return span;
}
inline NgonSpan spanOf(const Ngon& g, const M_Plane3Template<float>& plane)
{
    return spanOf(g, plane.normal, Ngon::Vector::dot(plane.normal, plane.point));
}

// Cuts g by a plane: the part on the positive side into a, the rest into b (both take g's
// plane). Distances are rounded first; a vertex on the plane goes into both parts; the edges
// made by the cut get flag 0. Either output may end with fewer than 3 vertices. A part that
// would need a 33rd vertex throws as Ngon::addVertex does.
void splitNgon(Ngon& a, Ngon& b, const Ngon& g, const Ngon::Vector& normal, float offset);
inline void splitNgon(Ngon& a, Ngon& b, const Ngon& g, const M_Plane3Template<float>& plane)
{
    splitNgon(a, b, g, plane.normal, Ngon::Vector::dot(plane.normal, plane.point));
}
