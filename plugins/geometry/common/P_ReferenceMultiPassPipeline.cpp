/*
 * Carries out the multi-pass work that does not depend on how vertices are laid out in memory.
 * Starting an object resets the indices, and starting a material stores the flags, colour and
 * stage count that later appends and clips read. New vertices get their slot from takeIndex and
 * are written by index through virtual accessors, so a deriving pipeline supplies only its
 * storage. Culling, outcodes, clipping and light formulas are delegated to shared functions, with
 * the camera taken from camera().
 */
#include "P_ReferenceMultiPassPipeline.h"

#include "Culling.h"
#include "MaterialInputs.h"
#include "ReferenceOperations.h"
#include "VertexFill.h"

#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_Material.h"

#include "yr_core/R_Exception.h"

#include <algorithm>

using namespace geometry_common;

void P_ReferenceMultiPassPipeline::startObject(int polygons, int vertices)
{
    // Only the indices are reset; the storage keeps its capacity and new vertices overwrite the
    // previous object's.
    m_currentIndex = 0;
    m_firstIndex = 0;
    m_iPolygonCount = polygons;
    m_iVertexCount = vertices;
}

// These settings hold until the next call, so it must come before the appends and clips that
// depend on them.
void P_ReferenceMultiPassPipeline::startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags,
                                                 unsigned clipFlags)
{
    m_lit = lit;
    m_materialColor = colour;
    m_stageCount = stages;
    m_fillFlags = fillFlags;
    m_clipFlags = clipFlags;
    m_rowCount = 16;
}

int P_ReferenceMultiPassPipeline::evaluatePassColours(float** out, P_Material* material, int stride)
{
    P_MaterialInfo& info = material->getMaterialInfo();
    // The clamp keeps p inside info.passes; a negative count yields no passes. The caller gets the
    // clamped number, and out needs that many valid pointers.
    const int passes = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    for (int p = 0; p < passes; ++p) {
        P_MaterialInfo::Pass& pass = info.passes[p];
        auto* bytes = reinterpret_cast<unsigned char*>(out[p]);
        // Colour and alpha are evaluated together, so either usage bit is enough to trigger the
        // call. A pass with neither leaves those output bytes untouched. The factor 4 turns a slot
        // number into a byte offset.
        if (pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA))
            evaluateColor(bytes + 4 * P_DeviceVertex::DIFFUSE, stride, material, &pass.diffuse, &pass.alpha);
        if (pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG))
            evaluateColor(bytes + 4 * P_DeviceVertex::SPECULAR, stride, material, &pass.specular, &pass.fog);
    }
    return passes;
}

// Hands out the next slot and keeps m_currentIndex below the capacity. With capacity 16, taking
// index 15 makes the current index 16, so the store doubles to 32 before the caller writes slot
// 15. Vertex addresses obtained before this call must not be used after it.
int P_ReferenceMultiPassPipeline::takeIndex()
{
    const int index = m_currentIndex++;
    // Grown before the vertex is written, so that it lands in the new storage.
    if (m_currentIndex >= m_capacity)
        reallocateVertices(2 * m_capacity);
    return index;
}

// Raises an exception instead of returning a reference through a null pointer, so callers need no
// check of their own.
P_VertexBuffer& P_ReferenceMultiPassPipeline::vertexBuffer()
{
    if (!m_vertexBuffer)
        R_raise("multi-pass pipeline: engine vertex indices without the object's vertex buffer");
    return *m_vertexBuffer;
}

void P_ReferenceMultiPassPipeline::prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data,
                                                                   P_Material* material, unsigned flags)
{
    prepareMaterialRecord<DirectionalRecord>(data, *material, flags);
}

// As with the other three light kinds, the record type named here must match the data's layout,
// because it is copied bit for bit. Only the header goes to the material step, so position and
// ranges come back unchanged.
void P_ReferenceMultiPassPipeline::prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material,
                                                             unsigned flags)
{
    prepareMaterialRecord<PointRecord>(data, *material, flags);
}

void P_ReferenceMultiPassPipeline::prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material,
                                                            unsigned flags)
{
    prepareMaterialRecord<SpotRecord>(data, *material, flags);
}

void P_ReferenceMultiPassPipeline::prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data,
                                                                P_Material* material, unsigned flags)
{
    prepareMaterialRecord<FastSpotRecord>(data, *material, flags);
}

int P_ReferenceMultiPassPipeline::appendVertices(int* out, P_VertexBuffer::Vertex* v, P_VertexBuffer::UV* uv, int n)
{
    // Flags, colour and camera are the same for the whole run, so they are gathered once.
    const VertexFill fill{m_fillFlags, m_materialColor, camera().translation};
    for (int k = 0; k < n; ++k) {
        const int index = takeIndex();
        setVertexPosition(index, v[k].position);
        // The target refers to the vertex by pipeline and index, not by address, so it is built
        // only after takeIndex may have grown the store.
        PipelineVertex target{*this, index};
        fillVertex(target, fill, v[k], &uv[k]);
        out[k] = index;
    }
    return n;
}

int P_ReferenceMultiPassPipeline::appendVertices(int* out, P_VertexBuffer::Vertex* v, const G_FColor* colours, int n)
{
    // The vertex's own colour; no coordinates and no normal.
    const unsigned flags = m_fillFlags & (FILL_OUTCODE | FILL_DIFFUSE | FILL_SPECULAR);
    // The mask above removes every fill except outcode, diffuse and specular, which is why a zero
    // camera position and a null coordinate pointer can be passed here.
    for (int k = 0; k < n; ++k) {
        const int index = takeIndex();
        setVertexPosition(index, v[k].position);
        PipelineVertex target{*this, index};
        fillVertex(target, VertexFill{flags, colours[k], Vec3()}, v[k], nullptr);
        out[k] = index;
    }
    return n;
}

void P_ReferenceMultiPassPipeline::calculateParticleVertices(P_VertexBuffer::Vertex* out,
                                                             const M_Vector3Template<float>& centre,
                                                             const M_Vector2Template<float>& size, float angle)
{
    particleCorners(out, centre, size, angle, camera());
}

P_PolygonBuffer::Polygon* P_ReferenceMultiPassPipeline::backfaceCullWithNormalCalculation(
    int& visible, int& walked, P_PolygonBuffer::Polygon* first, P_Material* material)
{
    // This facing test reads the engine's vertices, so it raises an exception when the object has
    // no vertex buffer.
    return cullPolygons(FacingTest::CornerNormal, camera().translation, vertexBuffer().m_pVertex.data(),
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

P_PolygonBuffer::Polygon* P_ReferenceMultiPassPipeline::backfaceCullDualSided(int& visible, int& walked,
                                                                             P_PolygonBuffer::Polygon* first,
                                                                             P_Material* material)
{
    // No engine vertices are passed, so this variant also works without a vertex buffer.
    return cullPolygons(FacingTest::DualSided, camera().translation, nullptr, {m_visible, m_visibleCapacity},
                        visible, walked, first, material);
}

unsigned P_ReferenceMultiPassPipeline::calculateOutcodeClipper(int vertex, int planeCount)
{
    return clipperOutcode(*this, vertex, planeCount);
}

bool P_ReferenceMultiPassPipeline::calculateSphereIntersectionObjectSpace(unsigned& outcode,
                                                                          const M_Vector3Template<float>& centre,
                                                                          float radius)
{
    return sphereIntersection(*m_driver, outcode, centre, radius);
}

// The slot is taken first, so any growth happens before the edge's ends are read; a and b are
// indices and stay valid across it. The other overload then writes the new vertex.
int P_ReferenceMultiPassPipeline::clip(int a, int b, int plane)
{
    const int index = takeIndex();
    clip(index, a, b, plane);
    return index;
}

// Writes into a slot the caller already owns and takes no index; the stage count and clip flags
// are those of the last startMaterial.
void P_ReferenceMultiPassPipeline::clip(int target, int a, int b, int plane)
{
    clipToPlane(*this, target, a, b, plane, m_stageCount, m_clipFlags);
}
