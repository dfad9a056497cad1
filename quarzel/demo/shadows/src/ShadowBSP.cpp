#include "ShadowBSP.h"

#include "AllocationFailure.h"

#include "qe_core/P_Mesh.h"

#include <algorithm>
#include <cmath>

namespace {
using Vector = ShadowBSP::Vector;
using Rotation = M_Matrix3Template<float>;

int32_t s_maxNodeCount = 0;
int32_t s_maxNgonsInUse = 0;
Vector s_publishedLightPosition;

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v scaled to unit length; the zero vector stays zero.
Vector unitOrZero(const Vector& v)
{
    const float length2 = Vector::dot(v, v);
    return length2 > 0.0f ? v * (1.0f / std::sqrt(length2)) : Vector();
}

// The unit normal of the plane through the light (the origin), a and b, as a x b; zero when a
// and b are in line with the light. Taken in double precision: for the long thin volumes of far
// small edges the float cross product is off by more than the edge's own angle, and such a
// plane lets light through a crack or shadows beside its fragment.
Vector planeThroughLight(const Vector& a, const Vector& b)
{
    const double x = double(a.y) * b.z - double(a.z) * b.y;
    const double y = double(a.z) * b.x - double(a.x) * b.z;
    const double z = double(a.x) * b.y - double(a.y) * b.x;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length))
        return Vector();
    return Vector(float(x / length), float(y / length), float(z / length));
}

constexpr size_t LIT_PREFETCH = 16;

Vector turn(const Vector& v, const ShadowBSP::Matrix& m)
{
    return Rotation::transform(v, m.row);
}
}

ShadowBSP::ShadowBSP(const Matrix& lightToWorld)
try {
    reset(lightToWorld);
} catch (const std::bad_alloc&) {
    R_throw(R_MemoryException_Allocation());
}

ShadowBSP::~ShadowBSP() = default;

int32_t ShadowBSP::getMaxNodeCount()
{
    return s_maxNodeCount;
}

int32_t ShadowBSP::getMaxNgonsInUse()
{
    return s_maxNgonsInUse;
}

const Vector& ShadowBSP::getPublishedLightPosition()
{
    return s_publishedLightPosition;
}

void ShadowBSP::reset(const Matrix& lightToWorld)
{
    translateAllocationFailure([&] {
        m_light = lightToWorld;
        m_lightPosition = lightToWorld.translation;
        Rotation inverse(lightToWorld.row[0], lightToWorld.row[1], lightToWorld.row[2]);
        inverse.invert();
        for (int i = 0; i < 3; ++i)
            m_inverseLight.row[i] = inverse.row[i];
        m_inverseLight.translation = Rotation::transform(m_lightPosition, inverse.row) * -1.0f;
        s_publishedLightPosition = m_lightPosition;

        m_nodes.restart();
        m_ngons.restart();
        m_root = -1;
        m_lit.clear();
        m_lit.reserve(4096);
        m_litVertices = 0;
        m_shadowed.clear();
        m_shadowed.reserve(4096);

        m_lightCamera.accessLocalMatrix() = lightToWorld;
        m_lightCamera.setFOV(FIELD_OF_VIEW);
        P_Camera::Planes planes;
        m_lightCamera.getSystemClippingPlanes(planes);
        // The near plane moves onto the light, so the volume starts there.
        planes[0].point = m_lightPosition;
        m_clipPlanes.clear();
        for (int i = 0; i < P_Camera::SYSTEM_PLANES; ++i) {
            Plane plane;
            plane.point = transformPoint(planes[i].point, m_inverseLight);
            plane.setNormal(turn(planes[i].normal * -1.0f, m_inverseLight));
            m_clipPlanes.push_back(plane);
        }
    });
}

int32_t ShadowBSP::allocateNgon()
{
    const int32_t index = m_ngons.allocate();
    m_ngons[index].reset();
    // Split pieces are never given back within a frame, so a large scene's frame writes its way
    // through a pool far larger than the caches: the next record is asked for while this one
    // is filled.
    if (const int32_t next = m_ngons.peekNext(1); next != -1)
        prefetchNgonForWriting(m_ngons[next]);
    s_maxNgonsInUse = std::max(s_maxNgonsInUse, m_ngons.inUse());
    return index;
}

int32_t ShadowBSP::allocateNode()
{
    const int32_t index = m_nodes.allocate();
    m_nodes[index].front = -1;
    m_nodes[index].back = -1;
    s_maxNodeCount = std::max(s_maxNodeCount, m_nodes.inUse());
    return index;
}

int32_t ShadowBSP::getNodeCount() const
{
    return m_nodes.inUse();
}

void ShadowBSP::addPolygon(const Ngon& source)
{
    if (source.vertexCount < 3)
        return;
    translateAllocationFailure([&] {
        const int32_t g = allocateNgon();
        Ngon& ngon = m_ngons[g];
        for (int k = 0; k < source.vertexCount; ++k)
            ngon.addVertex(transformPoint(source.vertices[k], m_inverseLight), Ngon::SOURCE_EDGE);
        ngon.plane.setNormal(turn(source.plane.normal, m_inverseLight));
        ngon.plane.point = transformPoint(source.plane.point, m_inverseLight);
        if (!ngon.isUsable()) {
            m_ngons.release(g);
            return;
        }
        insert(g);
    });
}

void ShadowBSP::insert(int32_t g)
{
    {
        const Ngon& ngon = m_ngons[g];
        const Vector towards = unitOrZero(ngon.plane.point);
        if (roundToTolerance(Vector::dot(ngon.plane.normal, towards)) > 0) {
            m_shadowed.push_back(g);
            return;
        }
    }
    for (const Plane& plane : m_clipPlanes) {
        const NgonSpan span = spanOf(m_ngons[g], plane);
        const double min = roundToTolerance(span.min), max = roundToTolerance(span.max);
        if (min <= 0 && max <= 0) {
            m_shadowed.push_back(g);
            return;
        }
        if (min >= 0)
            continue;
        const int32_t inside = allocateNgon();
        const int32_t outside = allocateNgon();
        splitNgon(m_ngons[inside], m_ngons[outside], m_ngons[g], plane);
        m_ngons.release(g);
        m_shadowed.push_back(outside);
        g = inside;
    }
    // A sliver that lost its area to the rounding has nothing left to light.
    if (m_ngons[g].vertexCount < 3) {
        m_ngons.release(g);
        return;
    }
    if (m_root == -1)
        // Every fragment lies in front of the light's own plane.
        m_root = addShadowVolume(g, m_clipPlanes.front().normal,
                                 Vector::dot(m_clipPlanes.front().normal, m_clipPlanes.front().point));
    else
        filter(m_root, g);
}

void ShadowBSP::filter(int32_t node, int32_t g)
{
    for (;;) {
        NgonSpan span = spanOf<false>(m_ngons[g], m_nodes[node].normal, m_nodes[node].offset);
        span.snapToPlane();
        bool inFront;
        if (span.min >= 0 && span.max > 0) {
            inFront = true;
        } else if (span.min < 0 && span.max <= 0) {
            inFront = false;
        } else if (span.min < 0 && span.max > 0) {
            const int32_t front = allocateNgon();
            const int32_t back = allocateNgon();
            splitNgon(m_ngons[front], m_ngons[back], m_ngons[g], m_nodes[node].normal, m_nodes[node].offset);
            // The cut n-gon and a sliver piece are given back at once: the records filtered
            // next take them while they are still in the caches, where a frame that kept
            // them would write its way through a pool several times larger.
            m_ngons.release(g);
            passOrRelease(node, front, true);
            passOrRelease(node, back, false);
            return;
        } else {
            // In the shadow plane (which passes through the light): seen edge-on, it is dropped.
            return;
        }
        const int32_t next = inFront ? m_nodes[node].front : m_nodes[node].back;
        if (next == -1) {
            settle(node, g, inFront);
            return;
        }
        node = next;
    }
}

void ShadowBSP::passOrRelease(int32_t node, int32_t g, bool inFront)
{
    if (m_ngons[g].vertexCount < 3) {
        m_ngons.release(g);
        return;
    }
    const int32_t next = inFront ? m_nodes[node].front : m_nodes[node].back;
    if (next == -1)
        settle(node, g, inFront);
    else
        filter(next, g);
}

void ShadowBSP::settle(int32_t node, int32_t g, bool inFront)
{
    // In front of the last plane of a chain is inside that volume; behind a plane without a
    // back child is outside every volume on the way.
    if (inFront) {
        m_shadowed.push_back(g);
    } else {
        const int32_t chain = addShadowVolume(g, m_nodes[node].normal * -1.0f, -m_nodes[node].offset);
        m_nodes[node].back = chain;
    }
}

int32_t ShadowBSP::addShadowVolume(int32_t g, const Vector& closingNormal, float closingOffset)
{
    Ngon& ngon = m_ngons[g];
    // The winding as seen from the light, summed over the fan of the whole polygon: a cut can
    // leave its first three corners in line, and their sign alone would turn the volume inside out.
    const Vector& p0 = ngon.vertices[0];
    float winding = 0;
    for (int k = 1; k + 1 < ngon.vertexCount; ++k)
        winding += Vector::dot(ngon.vertices[k + 1] - p0, cross(ngon.vertices[k], p0));
    const bool reversed = winding < 0;
    int32_t first = -1, last = -1;
    bool sourceEdges = false;
    Ngon::Edge edge;
    for (bool more = ngon.firstEdge(edge); more; more = ngon.nextEdge(edge)) {
        if (edge.flag == Ngon::CUT_EDGE)
            continue;
        sourceEdges = true;
        const Vector& a = reversed ? edge.current : edge.next;
        const Vector& b = reversed ? edge.next : edge.current;
        const Vector normal = planeThroughLight(a, b);
        // An edge in line with the light spans no plane.
        if (Vector::dot(normal, normal) == 0.0f)
            continue;
        const int32_t node = allocateNode();
        m_nodes[node].normal = normal;
        m_nodes[node].offset = 0.0f;
        if (first == -1)
            first = node;
        else
            m_nodes[last].front = node;
        last = node;
    }
    // Without a source edge the fragment was cut on every side by the planes that bound its
    // cell: it covers the cell's whole cross-section, and all that comes later in the cell is
    // behind it. One plane with the whole cell in front of it makes the cell a shadow.
    if (!sourceEdges) {
        first = allocateNode();
        m_nodes[first].normal = closingNormal;
        m_nodes[first].offset = closingOffset;
    }
    m_lit.push_back(g);
    m_litVertices += ngon.vertexCount;
    return first;
}

std::unique_ptr<P_Mesh> ShadowBSP::buildLitMesh(P_Material* material, const Vector& eye) const
{
    const int total = m_litVertices;
    if (total == 0)
        return nullptr;
    return translateAllocationFailure([&] {
        auto mesh = std::make_unique<P_Mesh>(static_cast<int>(m_lit.size()), total, total);
        int vertex = mesh->allocateVertex(total);
        P_VertexBuffer& vertices = mesh->getSourceData()->getVertexBuffer();
        for (size_t i = 0; i < m_lit.size(); ++i) {
            // The lit n-gons lie scattered over a pool far larger than the caches: ask for them
            // a few ahead so that their loads overlap.
            if (i + LIT_PREFETCH < m_lit.size())
                prefetchNgon(m_ngons[m_lit[i + LIT_PREFETCH]]);
            const Ngon& ngon = m_ngons[m_lit[i]];
            const Vector normal = turn(ngon.plane.normal, m_light);
            P_PolygonBuffer::Polygon* polygon = mesh->allocatePolygon(ngon.vertexCount, material, 1);
            for (int k = 0; k < ngon.vertexCount; ++k, ++vertex) {
                const Vector& v = ngon.vertices[k];
                const Vector world = transformPoint(v, m_light);
                P_VertexBuffer::Vertex& record = vertices.getVertexStructure(vertex);
                record.position = world + (eye - world) * 0.01f;
                record.normal = normal;
                vertices.setMaterial(vertex, material);
                vertices.setUV(vertex, 0,
                               v.z > 0 ? P_VertexBuffer::UV(0.73f * v.x / v.z + 0.5f, 0.98f * v.y / v.z + 0.5f)
                                       : P_VertexBuffer::UV(0.5f, 0.5f));
                polygon->vertices[k] = vertex;
            }
            polygon->normal = normal;
            polygon->d = -Vector::dot(normal, vertices.getVertexStructure(polygon->vertices[0]).position);
        }
        return mesh;
    });
}
