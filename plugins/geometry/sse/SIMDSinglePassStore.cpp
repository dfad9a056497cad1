// The SSE single-pass pipeline's block, its accessors, its light tables and its per-object set-up.

#include "P_SIMDSinglePassPipeline.h"

#include "qe_core/P_Material.h"
#include "qe_core/P_VirtualObject.h"

#include <algorithm>
#include <cmath>

using namespace geometry_common;
using namespace sse_geometry;

// Keeps the four-vertex block of the single-pass pipeline and the per-object state around it:
// light tables, matrix, camera and clip planes broadcast into SSE registers, plus the vertex cache
// and queues. startObject empties the queues and marks the set-up as pending; setUpObject then
// copies the driver's values and clears the mark. startMaterial rewinds the light tables, so it
// has to run before that material's prepareMaterial calls, which find their rows by call order.
// Alpha and fog lanes start at 255 and keep that value until something is stored in them.
P_SIMDSinglePassPipeline::P_SIMDSinglePassPipeline(P_PentiumIIICPUDriver* driver) : P_FieldAccessPipeline(driver)
{
    initialize(16);
    for (int lane = 0; lane < LANES; ++lane)
        m_store[ALPHA][lane] = m_store[FOG][lane] = 255.0f;
    m_vertexQueue.resize(32000);
    m_outcodes.resize(32000);
    m_vertexCache.resize(65536);
    m_clipLists[0].reserve(30);
    m_clipLists[1].reserve(30);
}

P_SIMDSinglePassPipeline::~P_SIMDSinglePassPipeline()
{
    deinitialize();
}

// Retires the cached vertices of earlier objects by raising the stamp, which spares a clear of all
// 65536 entries per object.
void P_SIMDSinglePassPipeline::startObject(int, int)
{
    // Stamp 0 is what a cleared entry holds: when the stamp wraps the cache starts over.
    if (++m_objectStamp == 0) {
        std::fill(m_vertexCache.begin(), m_vertexCache.end(), 0u);
        m_objectStamp = 1;
    }
    m_setUpPending = 1;
    // With every bit set no plane is ruled out yet, so loadObjectPlanes keeps each plane it is
    // given until this mask is narrowed.
    m_boxPlanes = ~0u;
    std::fill(std::begin(m_blockUV), std::end(m_blockUV), nullptr);
    m_iPolygonQueueEnd = m_iPolygonQueueStart = 0;
    m_queuedCornerEnd = 0;
    m_iQueueEnd = m_iQueueStart = 0;
    m_clipBudget = 0;
}

void P_SIMDSinglePassPipeline::startMaterial(bool, const G_FColor& colour, int stages, unsigned fillFlags, unsigned)
{
    m_directional.restartPreparation();
    m_point.restartPreparation();
    m_spot.restartPreparation();
    m_fastSpot.restartPreparation();
    const float c[4] = {colour.r, colour.g, colour.b, colour.a};
    for (int k = 0; k < 4; ++k)
        m_materialColour[k] = splat(c[k]);
    // The queues are not emptied between materials: the start moves up to the end, so with an end
    // of 12 the new material's polygons begin at 12. Only startObject goes back to 0.
    m_iPolygonQueueStart = m_iPolygonQueueEnd;
    m_queuedCornerEnd = 0;
    m_iQueueStart = m_iQueueEnd;
    m_iUVCount = std::clamp(stages, 0, 8);
    m_fillFlags = fillFlags;
}

void P_SIMDSinglePassPipeline::setUpObject()
{
    const Matrix& m = m_driver->getObjectToViewMatrix();
    const Vec3 rows[4] = {m.row[0], m.row[1], m.row[2], m.translation};
    for (int r = 0; r < 4; ++r) {
        // Entry 3 * r + c is component c of row r, with the translation in 9 to 11. View x is
        // therefore x * m[0] + y * m[3] + z * m[6] + m[9].
        m_matrix[3 * r] = splat(rows[r].x);
        m_matrix[3 * r + 1] = splat(rows[r].y);
        m_matrix[3 * r + 2] = splat(rows[r].z);
    }
    m_centreX = splat(m_driver->getCenterPoint().x);
    m_centreY = splat(m_driver->getCenterPoint().y);
    m_zg = splat(m_driver->getZG());
    m_zh = splat(m_driver->getZH());
    const Vec3& camera = m_driver->getCameraInObjectSpace().translation;
    m_camera[0] = splat(camera.x);
    m_camera[1] = splat(camera.y);
    m_camera[2] = splat(camera.z);
    m_viewPlanes.load(m_driver->getViewPlaneNormal(), m_driver->getViewPlaneD(),
                      std::min(m_driver->getViewPlaneNormal().getCurrentSize(), int(MAX_PLANES)));
    m_setUpPending = 0;
}

// Outcodes have 16 bits: further planes are not tested. Nor are planes the object's box lies
// inside: no vertex can be outside them.
void P_SIMDSinglePassPipeline::loadObjectPlanes(const M_Vector3Array& normals, const M_ScalarArray& d, int planes)
{
    m_planeCount = 0;
    for (int k = 0; k < planes; ++k) {
        if (!(m_boxPlanes & (1u << k)))
            continue;
        const Vec3 n = normals.get(k);
        __m128(&plane)[4] = m_planes[m_planeCount];
        plane[0] = splat(n.x);
        plane[1] = splat(n.y);
        plane[2] = splat(n.z);
        plane[3] = splat(d.get(k));
        // Planes are packed without gaps, so the slot is no longer the plane's number and
        // m_planeBit records it. With m_boxPlanes ending in 101 and three planes, slots 0 and 1
        // hold planes 0 and 2.
        m_planeBit[m_planeCount++] = k;
    }
}

// ---- Indices ----

int P_SIMDSinglePassPipeline::getFirstIndex()
{
    // The block is presented as vertices 0 up to LANES, whatever the vertices' places in the
    // object are.
    return round();
}

int P_SIMDSinglePassPipeline::getCurrentIndex()
{
    return LANES;
}

int P_SIMDSinglePassPipeline::round()
{
    return 0;
}

void P_SIMDSinglePassPipeline::getVertexPositions(int first, int end, float* x, float* y, float* z)
{
    // Only the whole block can be copied row by row; a partial range goes through the base class.
    // The stores are unaligned, so the caller's arrays need no 16-byte alignment.
    if (first != 0 || end != LANES) {
        P_FieldAccessPipeline::getVertexPositions(first, end, x, y, z);
        return;
    }
    _mm_storeu_ps(x, load(X));
    _mm_storeu_ps(y, load(Y));
    _mm_storeu_ps(z, load(Z));
}

void P_SIMDSinglePassPipeline::setVertexFogs(int first, int end, const float* fog)
{
    if (first != 0 || end != LANES) {
        P_FieldAccessPipeline::setVertexFogs(first, end, fog);
        return;
    }
    store(FOG, _mm_loadu_ps(fog));
}

// ---- Light tables ----

void P_SIMDSinglePassPipeline::resetLights()
{
    // Only the counts and cursors go back to 0; old rows stay in memory until add overwrites them.
    m_directional.reset();
    m_point.reset();
    m_spot.reset();
    m_fastSpot.reset();
}

void P_SIMDSinglePassPipeline::addDirectionalLight(const P_CPUDriver::DirectionalLightData* data)
{
    m_directional.add(data);
}

void P_SIMDSinglePassPipeline::addPointLight(const P_CPUDriver::PointLightData* data)
{
    m_point.add(data);
}

void P_SIMDSinglePassPipeline::addSpotLight(const P_CPUDriver::SpotLightData* data)
{
    m_spot.add(data);
}

void P_SIMDSinglePassPipeline::addFastSpotLight(const P_CPUDriver::FastSpotLightData* data)
{
    m_fastSpot.add(data);
}

void P_SIMDSinglePassPipeline::prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data,
                                                               P_Material* material, unsigned flags)
{
    // The row is picked by the table's cursor and not by data, so a call out of add order would
    // put one light's specular values into another's row.
    m_directional.prepareMaterial(data, *material, flags);
}

void P_SIMDSinglePassPipeline::prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material,
                                                         unsigned flags)
{
    m_point.prepareMaterial(data, *material, flags);
}

void P_SIMDSinglePassPipeline::prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material,
                                                        unsigned flags)
{
    m_spot.prepareMaterial(data, *material, flags);
}

void P_SIMDSinglePassPipeline::prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data,
                                                            P_Material* material, unsigned flags)
{
    m_fastSpot.prepareMaterial(data, *material, flags);
}

// The four light calls do nothing here, as this pipeline holds its lights in the tables filled by
// the add methods.
void P_SIMDSinglePassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData*, unsigned) {}

void P_SIMDSinglePassPipeline::lightPoint(const P_CPUDriver::PointLightData*, unsigned) {}

void P_SIMDSinglePassPipeline::lightSpot(const P_CPUDriver::SpotLightData*, unsigned) {}

void P_SIMDSinglePassPipeline::lightFastSpot(const P_CPUDriver::FastSpotLightData*, unsigned) {}
