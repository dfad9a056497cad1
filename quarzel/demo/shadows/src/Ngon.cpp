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

void Ngon::addVertex(const Vector& v, uint8_t edgeFlag)
{
    if (vertexCount == MAX_VERTICES) {
        R_Exception e;
        e.setError("Over 32 vertices in an ngon!");
        R_throw(e);
    }
    vertices[vertexCount] = v;
    edgeFlags[vertexCount] = edgeFlag;
    ++vertexCount;
}

bool Ngon::firstEdge(Edge& edge)
{
    if (vertexCount < 2)
        return false;
    edge = {vertices[0], vertices[1], edgeFlags[0]};
    m_edgeCursor = 1;
    return true;
}

bool Ngon::nextEdge(Edge& edge)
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

bool Ngon::setFromPolygon(const P_SourceData& source, const P_PolygonBuffer::Polygon& polygon,
                          const M_Matrix4x3Template<float>& W)
{
    reset();
    const auto& vertexBuffer = source.getVertexBuffer().m_pVertex;
    const int corners = polygon.getCornerCount();
    for (int k = 0; k < corners; ++k)
        addVertex(transformPoint(vertexBuffer[static_cast<size_t>(polygon.vertices[k])].position, W), SOURCE_EDGE);
    const Vector normal = M_Matrix3Template<float>::transform(polygon.normal, W.row);
    if (!isFinite(normal) || Vector::dot(normal, normal) == 0.0f)
        return false;
    plane.setNormal(normal);
    plane.point = corners ? vertices[0] : Vector();
    return isUsable();
}

bool Ngon::isUsable() const
{
    if (!isFinite(plane.normal) || !isFinite(plane.point) || Vector::dot(plane.normal, plane.normal) == 0.0f)
        return false;
    for (int k = 0; k < vertexCount; ++k)
        if (!isFinite(vertices[k]))
            return false;
    return true;
}

double roundToTolerance(float x)
{
    constexpr double inverse = 1.0 / static_cast<double>(NGON_TOLERANCE);
    return std::floor(static_cast<double>(x) * inverse + 0.5) * static_cast<double>(NGON_TOLERANCE);
}

void NgonSpan::snapToPlane()
{
    if (max > -NGON_TOLERANCE && max < NGON_TOLERANCE)
        max = 0;
    if (min > -NGON_TOLERANCE && min < NGON_TOLERANCE)
        min = 0;
}

NgonSpan spanOf(const Ngon& g, const M_Plane3Template<float>& plane)
{
    const float offset = Vector::dot(plane.normal, plane.point);
    NgonSpan span{FLT_MAX, -FLT_MAX};
    for (int k = 0; k < g.vertexCount; ++k) {
        const float d = Vector::dot(plane.normal, g.vertices[k]) - offset;
        if (d < span.min)
            span.min = d;
        if (d > span.max)
            span.max = d;
        if (span.min <= -NGON_TOLERANCE && span.max >= NGON_TOLERANCE)
            break;
    }
    return span;
}

void splitNgon(Ngon& a, Ngon& b, const Ngon& g, const M_Plane3Template<float>& plane)
{
    a.plane = g.plane;
    b.plane = g.plane;
    a.reset();
    b.reset();
    const int count = g.vertexCount;
    if (count == 0)
        return;
    const float offset = Vector::dot(plane.normal, plane.point);
    double d[Ngon::MAX_VERTICES];
    for (int k = 0; k < count; ++k)
        d[k] = roundToTolerance(Vector::dot(plane.normal, g.vertices[k]) - offset);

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
            side->addVertex(next, Ngon::CUT_EDGE);
            side = other(side);
        } else if ((d[k] > 0 && d[n] < 0) || (d[k] < 0 && d[n] > 0)) {
            const Vector edge = next - c;
            const float denominator = Vector::dot(plane.normal, edge);
            // Only float cancellation at huge coordinates makes this 0; the cut then falls on c.
            const float t = denominator != 0.0f ? (offset - Vector::dot(plane.normal, c)) / denominator : 0.0f;
            const Vector cut = c + edge * t;
            a.addVertex(cut, side == &a ? Ngon::CUT_EDGE : flag);
            b.addVertex(cut, side == &b ? Ngon::CUT_EDGE : flag);
            side = other(side);
        }
    }
}
