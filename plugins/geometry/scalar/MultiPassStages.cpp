// The stages of the scalar multi-pass pipeline over a batch: culling, outcodes, lighting,
// rotation, clipping, colour evaluation and conversion into device vertices.

#include "P_CeleronMultiPassPipeline.h"

#include "Culling.h"
#include "DeviceOutput.h"
#include "LightFormulas.h"
#include "MaterialInputs.h"
#include "Planes.h"
#include "ReferenceOperations.h"

#include "qe_core/P_Material.h"

#include <algorithm>
#include <cstring>

using namespace scalar_geometry;

// ---- Culling ----

P_PolygonBuffer::Polygon* P_CeleronMultiPassPipeline::backfaceCull(int& visible, int& walked,
                                                                  P_PolygonBuffer::Polygon* first, P_Material* material)
{
    return cullPolygons(FacingTest::StoredPlane, m_cameraInObjectSpace.translation, nullptr,
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

P_PolygonBuffer::Polygon* P_CeleronMultiPassPipeline::backfaceCullWithNormalCalculation(
    int& visible, int& walked, P_PolygonBuffer::Polygon* first, P_Material* material)
{
    return cullPolygons(FacingTest::CornerNormal, m_cameraInObjectSpace.translation, vertexBuffer().m_pVertex.data(),
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

P_PolygonBuffer::Polygon* P_CeleronMultiPassPipeline::backfaceCullDualSided(int& visible, int& walked,
                                                                           P_PolygonBuffer::Polygon* first,
                                                                           P_Material* material)
{
    return cullPolygons(FacingTest::DualSided, m_cameraInObjectSpace.translation, nullptr,
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

// ---- Outcodes, bounding sphere ----

int P_CeleronMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_VertexBuffer::Vertex* v, int n)
{
    Planes planes;
    planes.load(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    for (int k = 0; k < n; ++k) {
        const unsigned code = planes.outcode(v[k].position);
        v[k].outcode = code;
        andCode &= code;
        orCode |= code;
    }
    return n;
}

int P_CeleronMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_Vertex* indices, int n, unsigned stamp)
{
    Planes planes;
    planes.load(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    int computed = 0;
    P_VertexBuffer::Vertex* source = n > 0 ? vertexBuffer().m_pVertex.data() : nullptr;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source[indices[k]];
        if (e.stamp < stamp) {
            e.stamp = stamp;
            e.outcode = planes.outcode(e.position);
            ++computed;
        }
        andCode &= e.outcode;
        orCode |= e.outcode;
    }
    return computed;
}

unsigned P_CeleronMultiPassPipeline::calculateOutcodeClipper(int vertex, int planeCount)
{
    return clipperOutcode(*this, vertex, planeCount);
}

bool P_CeleronMultiPassPipeline::calculateSphereIntersectionObjectSpace(unsigned& outcode,
                                                                        const M_Vector3Template<float>& centre,
                                                                        float radius)
{
    return sphereIntersection(*m_driver, outcode, centre, radius);
}

// ---- Rotation and clipping ----

void P_CeleronMultiPassPipeline::rotation()
{
    const M_Matrix4x3Template<float> m = m_driver->getObjectToViewMatrix();
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        MultiPassVertex& r = record(i);
        r.position = transformAsPoint(r.position, m);
    }
}

int P_CeleronMultiPassPipeline::clip(int a, int b, int plane)
{
    const int index = takeIndex();
    clip(index, a, b, plane);
    return index;
}

void P_CeleronMultiPassPipeline::clip(int target, int a, int b, int plane)
{
    clipToPlane(*this, target, a, b, plane, m_stageCount, m_clipFlags);
}

// ---- Lighting ----

template <class Light>
void P_CeleronMultiPassPipeline::lightBatch(const Light& light)
{
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        MultiPassVertex& r = record(i);
        light(LitVertex{r.position, r.normal, r.colours.diffuse, r.colours.specular});
    }
}

void P_CeleronMultiPassPipeline::prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data,
                                                                 P_Material* material, unsigned flags)
{
    prepareMaterialRecord<DirectionalRecord>(data, *material, flags);
}

void P_CeleronMultiPassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags)
{
    const DirectionalRecord light = loadRecord<DirectionalRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightDirectional(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material,
                                                           unsigned flags)
{
    prepareMaterialRecord<PointRecord>(data, *material, flags);
}

void P_CeleronMultiPassPipeline::lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags)
{
    const PointRecord light = loadRecord<PointRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightPoint(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material,
                                                          unsigned flags)
{
    prepareMaterialRecord<SpotRecord>(data, *material, flags);
}

void P_CeleronMultiPassPipeline::lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags)
{
    const SpotRecord light = loadRecord<SpotRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightSpot(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data,
                                                              P_Material* material, unsigned flags)
{
    prepareMaterialRecord<FastSpotRecord>(data, *material, flags);
}

void P_CeleronMultiPassPipeline::lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags)
{
    const FastSpotRecord light = loadRecord<FastSpotRecord>(*data);
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightFastSpot(light, flags, v); });
}

// ---- Colours and conversion ----

void P_CeleronMultiPassPipeline::evaluateColor(unsigned char* out, int stride, P_Material* material,
                                               P_MaterialInfo::Variable* colourVariable,
                                               P_MaterialInfo::Variable* alphaVariable)
{
    const MaterialColours materialColours = materialColoursOf(*material);
    const int colourTerms = termCount(colourVariable);
    const int alphaTerms = termCount(alphaVariable);
    // Accumulators and operands carry over from vertex to vertex within the call.
    ColorEvaluator evaluator;
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        const VertexColours& c = record(i).colours;
        if (colourTerms > 0)
            evaluator.applyColour(colourTerms, colourVariable->terms, c, materialColours);
        if (alphaTerms > 0)
            evaluator.applyAlpha(alphaTerms, alphaVariable->terms, c);
        const uint32_t word = evaluator.word();
        std::memcpy(out, &word, sizeof word);
        out += stride;
    }
}

void P_CeleronMultiPassPipeline::convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats)
{
    P_MaterialInfo& info = material->getMaterialInfo();
    const int passes = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    const int sets = static_cast<int>(texCoordFloats / 2);
    const int stride = static_cast<int>(P_DeviceVertex::sizeFor(sets));
    for (int p = 0; p < passes; ++p) {
        P_MaterialInfo::Pass& pass = info.passes[p];
        auto* bytes = reinterpret_cast<unsigned char*>(out[p]);
        if (pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA))
            evaluateColor(bytes + 4 * P_DeviceVertex::DIFFUSE, stride, material, &pass.diffuse, &pass.alpha);
        if (pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG))
            evaluateColor(bytes + 4 * P_DeviceVertex::SPECULAR, stride, material, &pass.specular, &pass.fog);
    }
    const ScreenMapping screen = screenMappingOf(*m_driver);
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        float position[4];
        screen.project(record(i).position, position);
        const P_VertexBuffer::UV* uv = m_uvPointers[i];
        for (int p = 0; p < passes; ++p) {
            writeDevicePosition(out[p], position, info.passes[p], uv, sets);
            out[p] = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(out[p]) + stride);
        }
    }
}
