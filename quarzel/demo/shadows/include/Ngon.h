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
    uint8_t edgeFlag(int k) const { return edgeFlags[k]; }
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

    // R_Exception "Over 32 vertices in an ngon!", for every polygon record of 32 vertices.
    [[noreturn]] static void throwOverVertexLimit();
};

// True when the count vertices and the plane are finite and the normal is not zero.
bool isUsablePolygon(const Ngon::Vector* vertices, int count, const M_Plane3Template<float>& plane);

// Asks for the first two cache lines of an n-gon (its counts, flags, plane and first vertices)
// ahead of their use.
inline void prefetchNgon(const Ngon& ngon)
{
    const char* record = reinterpret_cast<const char*>(&ngon);
    __builtin_prefetch(record);
    __builtin_prefetch(record + 64);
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
// Any polygon record with vertexCount and vertices will do.
template <bool stopWhenSpanning = true, class Polygon>
inline NgonSpan spanOf(const Polygon& g, const Ngon::Vector& normal, float offset)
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
template <class Polygon>
inline NgonSpan spanOf(const Polygon& g, const M_Plane3Template<float>& plane)
{
    return spanOf(g, plane.normal, Ngon::Vector::dot(plane.normal, plane.point));
}

// The cut of splitNgon on any polygon record with vertexCount, vertices, edgeFlag(k), reset()
// and addVertex(v, flag); what else a record carries is the caller's to copy.
template <class Polygon>
void splitPolygon(Polygon& a, Polygon& b, const Polygon& g, const Ngon::Vector& normal, float offset)
{
    using Vector = Ngon::Vector;
    a.reset();
    b.reset();
    const int count = g.vertexCount;
    if (count == 0)
        return;
    double d[Ngon::MAX_VERTICES];
    for (int k = 0; k < count; ++k)
        d[k] = roundToTolerance(Vector::dot(normal, g.vertices[k]) - offset);

    const bool startPositive = d[0] > 0 || (d[0] == 0 && count > 1 && d[1] > 0);
    Polygon* side = startPositive ? &a : &b;
    auto other = [&](const Polygon* s) { return s == &a ? &b : &a; };
    for (int k = 0; k < count; ++k) {
        const int n = k + 1 == count ? 0 : k + 1;
        const Vector& c = g.vertices[k];
        const Vector& next = g.vertices[n];
        const uint8_t flag = g.edgeFlag(k);
        side->addVertex(c, flag);
        if (d[n] == 0) {
            side->addVertex(next, Ngon::CUT_EDGE);
            side = other(side);
        } else if ((d[k] > 0 && d[n] < 0) || (d[k] < 0 && d[n] > 0)) {
            const Vector edge = next - c;
            const float denominator = Vector::dot(normal, edge);
            // Only float cancellation at huge coordinates makes this 0; the cut then falls on c.
            const float t = denominator != 0.0f ? (offset - Vector::dot(normal, c)) / denominator : 0.0f;
            const Vector cut = c + edge * t;
            a.addVertex(cut, side == &a ? Ngon::CUT_EDGE : flag);
            b.addVertex(cut, side == &b ? Ngon::CUT_EDGE : flag);
            side = other(side);
        }
    }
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
