#pragma once
// The scalar multi-pass pipeline: a store of 64-byte vertex records (MultiPassVertex) growing
// downwards from the base's storage pointer, filled batch by batch and carried through each
// stage over the whole batch [first index, current index): outcodes, lighting (object space),
// rotation into view space, clipping, colour evaluation and conversion into device vertices.

#include "VertexFill.h"
#include "VertexRecords.h"

#include "P_FieldAccessPipeline.h"
#include "P_ReferenceMultiPassPipeline.h"

class P_CeleronMultiPassPipeline
    : public P_FieldAccessPipeline<P_ReferenceMultiPassPipeline, P_CeleronMultiPassPipeline> {
public:
    explicit P_CeleronMultiPassPipeline(P_CPUDriver* driver);
    ~P_CeleronMultiPassPipeline() override;

    // ---- P_BasePipeline ----
    void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags, unsigned clipFlags) override;
    void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) override;
    void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) override;
    void lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags) override;
    void lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags) override;
    int round() override;

    // ---- P_MultiPassPipeline ----
    void startBatch() override;
    // Pipeline indices stay below 65536 per object (they share the stamp word with the stamp);
    // a vertex past that is refused with R_Exception rather than given a wrong index.
    int appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp) override;
    using P_ReferenceMultiPassPipeline::appendVertices;
    P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                           P_Material* material) override;
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_VertexBuffer::Vertex* v, int n) override;
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_Vertex* indices, int n, unsigned stamp) override;
    void rotation() override;
    void convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats) override;
    void evaluateColor(unsigned char* out, int stride, P_Material* material, P_MaterialInfo::Variable* colourVariable,
                       P_MaterialInfo::Variable* alphaVariable) override;

protected:
    const M_Matrix4x3Template<float>& camera() const override { return m_cameraInObjectSpace; }

private:
    friend P_FieldAccessPipeline;

    scalar_geometry::MultiPassVertex& record(int i)
    {
        return *reinterpret_cast<scalar_geometry::MultiPassVertex*>(m_storage - 64 * (static_cast<ptrdiff_t>(i) + 1));
    }
    float* vertexField(int i, geometry_common::VertexField f)
    {
        return reinterpret_cast<float*>(&record(i)) + geometry_common::multiPassRow(f);
    }
    P_VertexBuffer::UV*& vertexUV(int i) { return m_uvPointers[i]; }
    unsigned vertexOutcode(int i) { return record(i).outcode; }
    void storeVertexOutcode(int i, unsigned outcode) { record(i).outcode = outcode; }
    // The fill flags with a diffuse colour, towards the camera kept by startMaterial.
    scalar_geometry::VertexFill vertexFill(unsigned flags, const G_FColor& diffuse) const;
    template <class Light>
    void lightBatch(const Light& light);

    M_Matrix4x3Template<float> m_cameraInObjectSpace;  // taken by startMaterial
};
