/*
 * Fills n-gons from mesh polygons and splits them by a plane, keeping track of which edges come
 * from the source and which from a cut. Records with unusable numbers are reported to the caller,
 * who gives them back.
 */
#include "Ngon.h"

#include "qe_core/P_SourceData.h"
#include "yr_core/R_Exception.h"

#include <cfloat>
#include <cmath>

namespace {
using Vector = Ngon::Vector;

bool isFinite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

void Ngon::throwOverVertexLimit()
{
    R_Exception e;
    e.setError("Over 32 vertices in an ngon!");
    R_throw(e);
}

bool Ngon::setFromPolygon(const P_SourceData& source, const P_PolygonBuffer::Polygon& polygon,
                          const M_Matrix4x3Template<float>& W)
{
    reset();
    const auto& vertexBuffer = source.getVertexBuffer().m_pVertex;
    const int corners = polygon.getCornerCount();
    for (int k = 0; k < corners; ++k)
        addVertex(transformPoint(vertexBuffer[static_cast<size_t>(polygon.vertices[k])].position, W), SOURCE_EDGE);
    const Vector normal = M_Matrix3Template<float>::transform(polygon.normal, W.row);
    // NaN compares unequal to 0, so the zero test alone would let it through.
    if (!isFinite(normal) || Vector::dot(normal, normal) == 0.0f)
        return false;
    plane.setNormal(normal);
    plane.point = corners ? vertices[0] : Vector();
    return isUsable();
}

// Does not check the number of corners; callers that need three must test that themselves.
bool Ngon::isUsable() const
{
    if (!isFinite(plane.normal) || !isFinite(plane.point) || Vector::dot(plane.normal, plane.normal) == 0.0f)
        return false;
    for (int k = 0; k < vertexCount; ++k)
        if (!isFinite(vertices[k]))
            return false;
    return true;
}

// Walks the outline once, giving the positive side to a and the negative to b. Neither may be g,
// as both are reset first. The n-gon must really span the plane, since touching it switches sides.
// Distances 2, 2, -2, -2 give two pieces of four corners.
void splitNgon(Ngon& a, Ngon& b, const Ngon& g, const Vector& normal, float offset)
{
    a.plane = g.plane;
    b.plane = g.plane;
    a.reset();
    b.reset();
    const int count = g.vertexCount;
    if (count == 0)
        return;
    double d[Ngon::MAX_VERTICES];
    for (int k = 0; k < count; ++k)
        d[k] = roundToTolerance(Vector::dot(normal, g.vertices[k]) - offset);

    // A first corner on the plane has no side, so the second decides.
    const bool startPositive = d[0] > 0 || (d[0] == 0 && count > 1 && d[1] > 0);
    Ngon* side = startPositive ? &a : &b;
    auto other = [&](const Ngon* s) { return s == &a ? &b : &a; };
    for (int k = 0; k < count; ++k) {
        const int n = k + 1 == count ? 0 : k + 1;
        const Vector& c = g.vertices[k];
        const Vector& next = g.vertices[n];
        const uint8_t flag = g.edgeFlags[k];
        side->addVertex(c, flag);
        if (d[n] == 0) {
            // The corner closes this piece here and opens the other one in the next round.
            side->addVertex(next, Ngon::CUT_EDGE);
            side = other(side);
        } else if ((d[k] > 0 && d[n] < 0) || (d[k] < 0 && d[n] > 0)) {
            const Vector edge = next - c;
            const float denominator = Vector::dot(normal, edge);
            // Only float cancellation at huge coordinates makes this 0; the cut then falls on c.
            const float t = denominator != 0.0f ? (offset - Vector::dot(normal, c)) / denominator : 0.0f;
            const Vector cut = c + edge * t;
            // The piece being left continues along the plane; the piece being entered keeps the
            // rest of the source edge and its flag.
            a.addVertex(cut, side == &a ? Ngon::CUT_EDGE : flag);
            b.addVertex(cut, side == &b ? Ngon::CUT_EDGE : flag);
            side = other(side);
        }
    }
}
