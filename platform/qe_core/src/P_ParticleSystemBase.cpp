/*
 * Runs a pool of particles and turns the live ones into quads. Live slots form a chain from oldest
 * to newest through two index arrays, with m_previous leading to the older neighbour and m_next to
 * the newer. Taking or unlinking a slot marks the bounds stale, and getBoundingRadius() recomputes
 * them when asked. geometryPipeline() walks the chain from newest to oldest, cuts it into batches
 * of one material, culls and builds the quads, then sends each non-empty batch through effects,
 * lighting, hooks, rotation and clipping to the vertex buffer.
 */
#include "qe_core/P_ParticleSystemBase.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_PolygonBuffer2.h"
#include "qe_core/P_Statistics.h"
#include "qe_core/P_VertexHooks.h"

#include "yr_core/R_Random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

P_ParticleSystemBase::P_ParticleSystemBase()
{
    setFlags((getFlags() & ~0x688u) | 0x13u);
    setBoundingFlags((getBoundingFlags() | BOUNDS_RECALCULATE) & ~BOUNDS_LIGHTS_MOVED);
    // Texture corners run round the quad, and are passed beside the four corner vertices in
    // geometryPipeline(), so both orders must agree.
    m_quadUV[0].u = 0.0f, m_quadUV[0].v = 0.0f;
    m_quadUV[1].u = 1.0f, m_quadUV[1].v = 0.0f;
    m_quadUV[2].u = 1.0f, m_quadUV[2].v = 1.0f;
    m_quadUV[3].u = 0.0f, m_quadUV[3].v = 1.0f;
}

const char* P_ParticleSystemBase::getObjectType() const
{
    return "P_ParticleSystemTemplate";
}

// ---- The pool ----

void P_ParticleSystemBase::freeAllSlots(int poolSize)
{
    m_poolSize = poolSize > 0 ? poolSize : 0;
    // FREE in m_previous is what marks a slot as unused. A live slot holds an index or END there,
    // so the two markers must differ.
    m_previous.assign(static_cast<size_t>(m_poolSize), FREE);
    m_next.assign(static_cast<size_t>(m_poolSize), FREE);
    m_newest = m_oldest = END;
    m_liveCount = 0;
    m_lowestFree = 0;
}

int P_ParticleSystemBase::takeSlot()
{
    if (m_poolSize <= 0)
        return -1;
    // A full pool gives up a particle only under the two kill policies; otherwise the caller gets
    // -1. As all slots are live here, a random index always hits a live particle.
    if (m_liveCount >= m_poolSize) {
        if (m_creationType == KILLOLDEST && m_oldest != END)
            killParticle(&particleAt(m_oldest));
        else if (m_creationType == KILLRANDOM)
            killParticle(&particleAt(R_Random::rand() % m_poolSize));
        else
            return -1;
    }
    // No slot below m_lowestFree is free, so the search can start there. If 3 and then 1 are freed
    // in a full pool of five, it drops to 1; the next take returns 1 and sets it to 2, and the one
    // after that finds 3.
    const auto free = std::find(m_previous.begin() + m_lowestFree, m_previous.end(), FREE);
    if (free == m_previous.end())
        return -1;
    const int slot = static_cast<int>(free - m_previous.begin());
    m_lowestFree = slot + 1;
    if (m_liveCount == 0)
        m_oldest = slot;
    // The former newest must be linked forward before m_newest is overwritten.
    if (m_newest != END)
        m_next[static_cast<size_t>(m_newest)] = slot;
    m_previous[static_cast<size_t>(slot)] = m_newest;
    m_next[static_cast<size_t>(slot)] = END;
    m_newest = slot;
    clearBoundsCurrent();
    ++m_liveCount;
    return slot;
}

void P_ParticleSystemBase::unlinkSlot(int slot)
{
    // Unlinking a slot that is already free does nothing, so the live count can't drop twice for
    // one particle.
    if (slot < 0 || slot >= m_poolSize || m_previous[static_cast<size_t>(slot)] == FREE)
        return;
    const int older = m_previous[static_cast<size_t>(slot)];
    const int newer = m_next[static_cast<size_t>(slot)];
    if (slot == m_newest && slot == m_oldest) {
        m_newest = m_oldest = END;
    } else if (slot == m_newest) {
        m_newest = older;
        m_next[static_cast<size_t>(older)] = END;
    } else if (slot == m_oldest) {
        m_oldest = newer;
        m_previous[static_cast<size_t>(newer)] = END;
    } else {
        // With 0, 1, 2 from oldest to newest, unlinking 1 sets m_next[0] = 2 and m_previous[2] =
        // 0.
        m_next[static_cast<size_t>(older)] = newer;
        m_previous[static_cast<size_t>(newer)] = older;
    }
    clearBoundsCurrent();
    --m_liveCount;
    m_previous[static_cast<size_t>(slot)] = m_next[static_cast<size_t>(slot)] = FREE;
    m_lowestFree = std::min(m_lowestFree, slot);
}

float P_ParticleSystemBase::getBoundingRadius()
{
    const uint32_t bounds = getBoundingFlags();
    // World-space particles are measured from the object's position, so the radius can change when
    // the object moves though no particle does. With flag 0x40 set, such a system is therefore
    // measured again even if its bounds are marked current.
    if ((bounds & BOUNDS_RECALCULATE)
        && (!(bounds & BOUNDS_CURRENT) || (m_objectSpace == 0 && (getFlags() & 0x40)))) {
        const M_Vector3Template<float> centre =
            m_objectSpace ? M_Vector3Template<float>() : getObjectToWorldMatrix().translation;
        float largestSize = -FLT_MAX, largestDistance = 0.0f;
        for (int slot = m_newest; slot != END; slot = m_previous[static_cast<size_t>(slot)]) {
            const P_Particle& p = particleAt(slot);
            largestSize = std::max({largestSize, p.size.x, p.size.y});
            const M_Vector3Template<float> d = p.position - centre;
            largestDistance = std::max(largestDistance, M_Vector3Template<float>::dot(d, d));
        }
        // Largest size and largest distance may come from different particles, so the sum is
        // generous: sizes 2 and 1 at distances 3 and 5 give 2 + 5 = 7. With no particles the size
        // is clamped to 0 and the radius is 0.
        setBoundingRadius(std::max(largestSize, 0.0f) + std::sqrt(largestDistance));
        setBoundingFlags(getBoundingFlags() | BOUNDS_CURRENT);
    }
    return P_VirtualObject::getBoundingRadius();
}

// ---- The renderer ----

void P_ParticleSystemBase::setUpMaterial(P_ExecuteBuffer& buffer, P_MultiPassPipeline& pipeline,
                                         P_Material* material, bool clipped)
{
    // Builds the light, fill and clip masks from the vertex inputs the material uses. With diffuse
    // alone, fill becomes 0xC and clip 2; the last steps make them 0xD and 3, or 0xF and 3 when
    // clipping is on.
    const unsigned usage = material->getMaterialInfo().getVertexUsage();
    unsigned state = 0, fill = 0, clip = 0;
    if (usage & P_MaterialInfo::VERTEX_DIFFUSE) {
        state |= P_BasePipeline::LIGHT_DIFFUSE;
        fill = 0xC;
        clip = 2;
    }
    if (usage & P_MaterialInfo::VERTEX_SPECULAR) {
        state |= P_BasePipeline::LIGHT_SPECULAR;
        fill |= 0x14;
        clip |= 8;
    }
    if (usage)
        fill |= 4;
    if (usage & P_MaterialInfo::VERTEX_DIFFUSE)
        clip |= 2, fill |= 8;
    if (usage & P_MaterialInfo::VERTEX_ALPHA)
        clip |= 4, fill |= 8;
    if (usage & P_MaterialInfo::VERTEX_SPECULAR)
        clip |= 8, fill |= 0x10;
    if (usage & P_MaterialInfo::VERTEX_FOG)
        clip |= 0x10, fill |= 0x10;
    if ((state & 3) && (getBoundingFlags() & BOUNDS_LIGHTS_MOVED))
        state |= P_BasePipeline::LIGHT_NORMALS;
    // The container has no colour of its own here: a lit particle takes its material's.
    const bool lit = (state & 3) || usage;
    if (lit)
        m_litColour = material->getColor();
    fill |= clipped ? 3u : 1u;
    clip |= 1u;
    buffer.startMaterial(material);
    pipeline.startMaterial(lit, m_litColour, 1, fill, clip);
    // Kept for geometryPipeline(), which lights the later batches of this material without calling
    // here again.
    m_lightState = state;
}

void P_ParticleSystemBase::geometryPipeline(P_ExecuteBuffer& buffer)
{
    P_CPUDriver* driver = P_CPUDriver::m_activeDriver;
    P_PipelineContainer* container = driver ? driver->getPipelineContainer() : nullptr;
    P_MultiPassPipeline* pipeline = container ? container->getMultiPassPipeline() : nullptr;
    // Without a driver, container or pipeline nothing is drawn and the statistics stay untouched.
    if (!pipeline)
        return;
    const bool clipped = getClipWord() != 0;
    P_Statistics::m_polygonsInViewVolume += m_liveCount;
    P_Statistics::m_verticesInViewVolume += 4 * m_liveCount;
    buffer.setCameraConstants(this, getCamera(),
                              m_objectSpace ? P_ExecuteBuffer::SPACE_OBJECT : P_ExecuteBuffer::SPACE_WORLD);
    pipeline->setVertexBuffer(nullptr);
    // Four vertices for each live particle is an upper limit, since culling below can only lower
    // the number.
    pipeline->startObject(m_liveCount, 4 * m_liveCount);

    P_Material* current = nullptr;
    bool drawable = false;
    P_VertexBuffer::Vertex corners[4];
    int slot = m_newest;
    while (slot != END) {
        // These positions are static and shared, so each batch starts them again from zero.
        P_PolygonBuffer2::m_polygonPosition = P_PolygonBuffer2::m_indexPosition = 0;
        // Setup runs only where the material changes along the chain. Particles without a material
        // match the initial null or reset drawable, so they are skipped.
        if (particleAt(slot).material != current) {
            current = particleAt(slot).material;
            drawable = false;
            if (current) {
                if (current->getValidatedDriver() != P_Driver::m_initializedDriver)
                    current->validate();
                drawable = current->getMaterialInfo().passCount > 0;
            }
            if (drawable)
                setUpMaterial(buffer, *pipeline, current, clipped);
        }
        pipeline->startBatch();
        int appended = 0;
        // Only quads actually appended count towards BATCH_SIZE, so culled particles don't use up
        // a batch.
        while (slot != END && appended < BATCH_SIZE && particleAt(slot).material == current) {
            const P_Particle& p = particleAt(slot);
            // Step on before the tests below, as their continue statements would otherwise repeat
            // the same particle forever.
            slot = m_previous[static_cast<size_t>(slot)];
            if (!drawable)
                continue;
            ++P_Statistics::m_particlesHandled;
            unsigned outcode = 0;
            // The sphere's radius is the mean of the two sizes: 2 by 4 gives 3. With clipping off
            // the test is skipped and outcode stays 0, which also skips the corner test.
            if (clipped && !pipeline->calculateSphereIntersectionObjectSpace(outcode, p.position,
                                                                              (p.size.x + p.size.y) * 0.5f))
                continue;
            ++P_Statistics::m_particlesAfterBoundingSphere;
            // The array is reused for each particle, so outcodes from the previous quad must be
            // cleared.
            for (P_VertexBuffer::Vertex& corner : corners)
                corner.outcode = 0;
            pipeline->calculateParticleVertices(corners, p.position, p.size, p.rotation);
            if (outcode) {
                ++P_Statistics::m_particlesOutcodeCalculated;
                unsigned andCode = 0;
                pipeline->calculateOutcode(andCode, outcode, driver->getObjectPlaneNormal(), driver->getObjectPlaneD(),
                                           corners, 4);
                // Dropped here, the quad has not yet taken any polygon or index space.
                if (andCode)
                    continue;
            }
            // The added constants let growth start from an empty buffer: polygons go 0, 1, 3 and
            // indices 0, 8, 24.
            if (P_PolygonBuffer2::m_polygonPosition + 1 > P_PolygonBuffer2::getAllocatedPolygons())
                P_PolygonBuffer2::reallocatePolygons(2 * P_PolygonBuffer2::getAllocatedPolygons() + 1);
            if (P_PolygonBuffer2::m_indexPosition + 4 > P_PolygonBuffer2::getAllocatedIndices())
                P_PolygonBuffer2::reallocateIndices(2 * P_PolygonBuffer2::getAllocatedIndices() + 8);
            // The arrays are fetched after the growth above, which may have moved them.
            P_PolygonBuffer2::Polygon& polygon = P_PolygonBuffer2::getPolygons()[P_PolygonBuffer2::m_polygonPosition++];
            polygon = {outcode, P_PolygonBuffer2::m_indexPosition, 4};
            P_PolygonBuffer2::m_indexPosition += 4;
            pipeline->appendVertices(P_PolygonBuffer2::getIndices() + polygon.firstIndex, corners, m_quadUV, 4);
            ++appended;
        }
        // Nothing survived in this run, but slot has moved on, so the outer loop still ends.
        if (appended == 0)
            continue;
        pipeline->appendVerticesFlush();
        effects(*pipeline);
        if ((m_lightState & 3) && buffer.getRenderer())
            buffer.getRenderer()->lightBatch(*current, m_lightState);
        // The hooks get just the vertex range of this batch, after lighting and before rotation.
        P_runVertexHooks(*current, *this, *pipeline, pipeline->getFirstIndex(), pipeline->getCurrentIndex());
        pipeline->rotation();
        if (P_PolygonBuffer2::m_polygonPosition > 0)
            clipper(*pipeline, 1);
        buffer.convertToVertexBuffer(*pipeline);
    }
}
