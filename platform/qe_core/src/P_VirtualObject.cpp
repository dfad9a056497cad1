/*
 * Holds a scene object's optional geometry and the steps that work on it: bounding volumes,
 * view-volume test and polygon clipping. The bounds are computed lazily: the getters go through
 * ensureBounds, which recalculates when the object's or the geometry's flag says they are out of
 * date. The view test uses the bounding sphere in world space and records the planes it touches in
 * m_clipWord. Clipping works on the batch in P_PolygonBuffer2's static storage, not on the
 * object's own geometry.
 */
#include "qe_core/P_VirtualObject.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_PolygonBuffer2.h"
#include "qe_core/P_PolygonClipper.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

P_VirtualObject::P_VirtualObject() = default;

// The copy gets a P_SourceData object of its own, or none if the original has none, so the two
// never own the same one.
P_VirtualObject::P_VirtualObject(const P_VirtualObject& other)
    : P_BaseObject(other),
      m_sourceData(other.m_sourceData ? std::make_unique<P_SourceData>(*other.m_sourceData) : nullptr),
      m_boundingFlags(other.m_boundingFlags), m_boundingRadius(other.m_boundingRadius),
      m_boundingCentre(other.m_boundingCentre), m_boxMin(other.m_boxMin), m_boxMax(other.m_boxMax),
      m_collisionGroup(other.m_collisionGroup), m_collisionMask(other.m_collisionMask), m_layer(other.m_layer),
      m_materialLightingFlags(other.m_materialLightingFlags), m_singlePassEffects(other.m_singlePassEffects)
{
}

P_VirtualObject::~P_VirtualObject() = default;

// Replaces and destroys earlier source data, so iterators taken from its buffers must not be used
// afterwards.
void P_VirtualObject::createSourceData()
{
    m_sourceData = std::make_unique<P_SourceData>();
}

const char* P_VirtualObject::getObjectType() const
{
    return "P_VirtualObject";
}

int P_VirtualObject::executeAlways()
{
    return 0;
}

int P_VirtualObject::executeVisible()
{
    return 0;
}

void P_VirtualObject::singlePassEffects(P_BasePipeline&) {}

void P_VirtualObject::dump() const
{
    P_UserData::dump();
    const Vector& p = getPosition();
    R_System::instance().verbose("Type:\t%s\nPosition:\t%f %f %f\nBounding radius:\t%f\n", getObjectType(), p.x, p.y, p.z,
                                 m_boundingRadius);
}

// Builds a plain P_VirtualObject even when run on a derived object; the raw pointer comes from
// new, so the receiver has to take ownership.
P_VirtualObject* P_VirtualObject::duplicate() const
{
    return new P_VirtualObject(*this);
}

void P_VirtualObject::calculateNormals()
{
    if (m_sourceData)
        m_sourceData->calculateNormals();
}

P_VertexIterator P_VirtualObject::getFirstVertex() const
{
    if (!m_sourceData || m_sourceData->getVertexCount() == 0)
        return {};
    return P_VertexIterator(&m_sourceData->getVertexBuffer(), 0);
}

P_PolygonIterator P_VirtualObject::getFirstPolygon() const
{
    return P_PolygonIterator(m_sourceData ? m_sourceData->getPolygonBuffer().getFirst() : nullptr);
}

// Looks i up in the local vertex map to find the buffer index, whereas getWorldCoordinate takes a
// buffer index directly. Source data must exist and i must lie within the map.
P_VertexIterator P_VirtualObject::getMappedVertex(int i) const
{
    return P_VertexIterator(&m_sourceData->getVertexBuffer(), m_sourceData->getLocalVertexMap()[static_cast<size_t>(i)]);
}

M_Vector3Template<float> P_VirtualObject::getWorldCoordinate(int vertex)
{
    return transformPoint(m_sourceData->getVertexBuffer().m_pVertex[vertex].position, getObjectToWorldMatrix());
}

void P_VirtualObject::calculateBoundingVolumes()
{
    using Vector = M_Vector3Template<float>;
    // Inverted extremes make the first vertex replace both corners.
    Vector lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const int count = m_sourceData ? m_sourceData->getVertexCount() : 0;
    for (int i = 0; i < count; ++i) {
        const Vector& p = m_sourceData->getVertexBuffer().m_pVertex[i].position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Without vertices the corners would keep their FLT_MAX start values, so box, centre and
    // radius all collapse to zero.
    if (count == 0)
        lo = hi = Vector();
    m_boxMin = lo;
    m_boxMax = hi;
    m_boundingCentre = (lo + hi) * 0.5f;
    float radiusSquared = 0.0f;
    // Needs a second pass because the centre is known only once the box is complete. Vertices at x
    // = 0 and x = 4 give centre 2 and radius 2.
    for (int i = 0; i < count; ++i) {
        const Vector d = m_sourceData->getVertexBuffer().m_pVertex[i].position - m_boundingCentre;
        radiusSquared = std::max(radiusSquared, Vector::dot(d, d));
    }
    m_boundingRadius = std::sqrt(radiusSquared);
    m_boundingFlags |= BOUNDS_CURRENT;
    if (m_sourceData)
        m_sourceData->setFlags(m_sourceData->getFlags() | P_SourceData::FLAG_BOUNDS_CURRENT);
}

void P_VirtualObject::ensureBounds()
{
    // Geometry that moved clears the source data's bit; the volumes then follow it.
    const bool geometryMoved = m_sourceData && !(m_sourceData->getFlags() & P_SourceData::FLAG_BOUNDS_CURRENT);
    // Without BOUNDS_RECALCULATE the stored volumes are kept as they are, even when the geometry
    // has moved.
    if ((m_boundingFlags & BOUNDS_RECALCULATE) && (!(m_boundingFlags & BOUNDS_CURRENT) || geometryMoved))
        calculateBoundingVolumes();
}

float P_VirtualObject::getBoundingRadius()
{
    ensureBounds();
    return m_boundingRadius;
}

const M_Vector3Template<float>& P_VirtualObject::getBoundingCentre()
{
    ensureBounds();
    return m_boundingCentre;
}

const M_Vector3Template<float>& P_VirtualObject::getBoundingBoxMin()
{
    ensureBounds();
    return m_boxMin;
}

const M_Vector3Template<float>& P_VirtualObject::getBoundingBoxMax()
{
    ensureBounds();
    return m_boxMax;
}

bool P_VirtualObject::isInsideViewVolume(P_Camera& camera)
{
    using Vector = M_Vector3Template<float>;
    const Matrix& toWorld = getObjectToWorldMatrix();
    const Vector centre = transformPoint(getBoundingCentre(), toWorld);
    // The longest row bounds how far scaling can stretch the sphere.
    float stretch = 0.0f;
    for (const Vector& row : toWorld.row)
        stretch = std::max(stretch, Vector::dot(row, row));
    const float radius = getBoundingRadius() * std::sqrt(stretch);

    P_Camera::Planes planes;
    const int count = camera.getSystemClippingPlanes(planes);
    m_clipWord = 0;
    for (int j = 0; j < count; ++j) {
        // Positive distances lie outside the plane. With radius 2, a distance of 3 rejects the
        // object, 1 sets the plane's bit as crossed, and -2 leaves it clear because the sphere is
        // wholly inside.
        const float distance = Vector::dot(planes[j].normal, centre - planes[j].point);
        if (distance > radius)
            return false;
        if (distance > -radius)
            m_clipWord |= 1u << j;
    }
    return true;
}

void P_VirtualObject::sortByMaterial()
{
    if (m_sourceData)
        m_sourceData->getPolygonBuffer().sortByMaterial();
}

void P_VirtualObject::geometryPipeline(P_ExecuteBuffer&) {}

void P_VirtualObject::effects(P_BasePipeline& pipeline)
{
    if (m_singlePassEffects)
        singlePassEffects(pipeline);
}

void P_VirtualObject::clipper(P_MultiPassPipeline& pipeline, int)
{
    P_CPUDriver* driver = P_CPUDriver::m_activeDriver;
    if (!driver)
        return;
    const int planeCount = driver->getViewPlaneNormal().getCurrentSize();
    auto outcodeOf = [&pipeline](int v) { return pipeline.getVertexOutcode(v); };
    // A vertex made by the cut gets its outcode before its index is handed back, so outcodeOf can
    // answer for it at later planes.
    auto cut = [&pipeline, planeCount](int inside, int outside, int plane) {
        const int made = pipeline.clip(inside, outside, plane);
        pipeline.calculateOutcodeClipper(made, planeCount);
        return made;
    };
    std::vector<int> outline, scratch;
    for (int i = 0; i < P_PolygonBuffer2::m_polygonPosition; ++i) {
        P_PolygonBuffer2::Polygon& polygon = P_PolygonBuffer2::getPolygons()[i];
        if (polygon.clipCode == 0 || polygon.vertexCount == 0)
            continue;
        const int* corners = P_PolygonBuffer2::getIndices() + polygon.firstIndex;
        // Copied out because reallocateIndices below may move the index storage that corners
        // points into.
        outline.assign(corners, corners + polygon.vertexCount);
        // The union of the corners' outcodes: corners with codes 1 and 4 give 5, so just those two
        // planes concern this polygon.
        unsigned crossed = 0;
        for (int c : outline)
            crossed |= pipeline.getVertexOutcode(c);
        P_clipPolygon(outline, scratch, crossed, planeCount, outcodeOf, cut);
        polygon.vertexCount = static_cast<int>(outline.size());
        if (outline.empty())
            continue;
        // The clipped outline goes after the batch's indices; the polygon names it instead.
        const int needed = P_PolygonBuffer2::m_indexPosition + polygon.vertexCount;
        // With 90 indices used and a clipped outline of 5, needed is 95; if fewer are allocated,
        // room for 190 is requested, which spares regrowing for each polygon.
        if (needed > P_PolygonBuffer2::getAllocatedIndices())
            P_PolygonBuffer2::reallocateIndices(2 * needed);
        polygon.firstIndex = P_PolygonBuffer2::m_indexPosition;
        std::copy(outline.begin(), outline.end(), P_PolygonBuffer2::getIndices() + polygon.firstIndex);
        P_PolygonBuffer2::m_indexPosition = needed;
    }
}
