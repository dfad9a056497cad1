// The stages of the scalar multi-pass pipeline over a batch: culling, outcodes, lighting,
// rotation, clipping, colour evaluation and conversion into device vertices.

#include "P_CeleronMultiPassPipeline.h"

#include "Culling.h"
#include "DeviceOutput.h"
#include "LightFormulas.h"
#include "MaterialInputs.h"
#include "Planes.h"

#include "qe_core/P_Material.h"

#include <algorithm>
#include <cstring>

using namespace scalar_geometry;

// ---- Culling ----

P_PolygonBuffer::Polygon* P_CeleronMultiPassPipeline::backfaceCull(int& visible, int& walked,
                                                                  P_PolygonBuffer::Polygon* first, P_Material* material)
{
    // The test reads each polygon's stored plane, so no vertex positions are passed. The camera is
    // the copy taken by startMaterial, which therefore has to run before culling.
    return cullPolygons(FacingTest::StoredPlane, m_cameraInObjectSpace.translation, nullptr,
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

// ---- Outcodes, bounding sphere ----

int P_CeleronMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_VertexBuffer::Vertex* v, int n)
{
    Planes planes;
    // The plane count comes from the driver's object planes, not from the arrays passed in, so
    // both have to describe the same set.
    planes.load(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    // The AND starts with every bit set and the OR with none, so the first vertex decides both.
    // Codes 0x1 and 0x3 give andCode 0x1 (all beyond one plane) and orCode 0x3. With n = 0,
    // andCode stays all ones.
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

// Computes an outcode once per stamp for vertices that several index lists share, and returns how
// many were computed rather than n. An entry counts as done when its stamp is not below the given
// one, so stamps have to rise between uses.
int P_CeleronMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_Vertex* indices, int n, unsigned stamp)
{
    Planes planes;
    planes.load(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    int computed = 0;
    // An empty list never asks for the vertex buffer.
    P_VertexBuffer::Vertex* source = n > 0 ? vertexBuffer().m_pVertex.data() : nullptr;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source[indices[k]];
        if (e.stamp < stamp) {
            e.stamp = stamp;
            e.outcode = planes.outcode(e.position);
            ++computed;
        }
        // Reused outcodes enter the summary as well, so it covers the whole list and not just the
        // fresh vertices.
        andCode &= e.outcode;
        orCode |= e.outcode;
    }
    return computed;
}

// ---- Rotation and clipping ----

void P_CeleronMultiPassPipeline::rotation()
{
    // Overwrites object-space positions with view-space ones, so it may run once per batch and
    // only after lighting, which measures against an object-space camera. Normals are not turned
    // with the positions.
    const M_Matrix4x3Template<float> m = m_driver->getObjectToViewMatrix();
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        MultiPassVertex& r = record(i);
        r.position = transformAsPoint(r.position, m);
    }
}

// ---- Lighting ----

template <class Light>
void P_CeleronMultiPassPipeline::lightBatch(const Light& light)
{
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        MultiPassVertex& r = record(i);
        // The light formula receives the record's own position, normal and colours, so successive
        // lights work on the same diffuse and specular values.
        light(LitVertex{r.position, r.normal, r.colours.diffuse, r.colours.specular});
    }
}

void P_CeleronMultiPassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags)
{
    // The light is loaded into a local record once, before the loop, and serves the whole batch.
    const DirectionalRecord light = loadRecord<DirectionalRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightDirectional(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags)
{
    const PointRecord light = loadRecord<PointRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightPoint(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags)
{
    const SpotRecord light = loadRecord<SpotRecord>(*data);
    const Vec3 camera = m_cameraInObjectSpace.translation;
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightSpot(light, flags, camera, v); });
}

void P_CeleronMultiPassPipeline::lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags)
{
    // Unlike the other three lights, this formula is given no camera position.
    const FastSpotRecord light = loadRecord<FastSpotRecord>(*data);
    lightBatch([&](const LitVertex& v) { scalar_geometry::lightFastSpot(light, flags, v); });
}

// ---- Colours and conversion ----

void P_CeleronMultiPassPipeline::evaluateColor(unsigned char* out, int stride, P_Material* material,
                                               P_MaterialInfo::Variable* colourVariable,
                                               P_MaterialInfo::Variable* alphaVariable)
{
    // The material's constants are collected once per call; the callback then supplies each
    // record's lit colours by pipeline index.
    evaluateColourWords(out, stride, m_firstIndex, m_currentIndex, colourVariable, alphaVariable,
                        materialColoursOf(*material), [this](int i) -> const VertexColours& { return record(i).colours; });
}

void P_CeleronMultiPassPipeline::convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats)
{
    const P_MaterialInfo& info = material->getMaterialInfo();
    // A coordinate set is two floats: texCoordFloats 4 gives 2 sets.
    const int sets = static_cast<int>(texCoordFloats / 2);
    const int stride = static_cast<int>(P_DeviceVertex::sizeFor(sets));
    // Colours have to be written before the loop, because the loop moves the out pointers on.
    // Afterwards each out[p] points just past the last vertex of its pass.
    const int passes = evaluatePassColours(out, material, stride);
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
