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
    if (!isFinite(normal) || Vector::dot(normal, normal) == 0.0f)
        return false;
    plane.setNormal(normal);
    plane.point = corners ? vertices[0] : Vector();
    return isUsable();
}

bool Ngon::isUsable() const
{
    return isUsablePolygon(vertices, vertexCount, plane);
}

bool isUsablePolygon(const Vector* vertices, int count, const M_Plane3Template<float>& plane)
{
    if (!isFinite(plane.normal) || !isFinite(plane.point) || Vector::dot(plane.normal, plane.normal) == 0.0f)
        return false;
    for (int k = 0; k < count; ++k)
        if (!isFinite(vertices[k]))
            return false;
    return true;
}

void splitNgon(Ngon& a, Ngon& b, const Ngon& g, const Vector& normal, float offset)
{
    a.plane = g.plane;
    b.plane = g.plane;
    splitPolygon(a, b, g, normal, offset);
}
