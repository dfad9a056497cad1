#pragma once
// The scalar multi-pass pipeline: a store of 64-byte vertex records (MultiPassVertex) growing
// downwards from the base's storage pointer, filled batch by batch and carried through each
// stage over the whole batch [first index, current index): outcodes, lighting (object space),
// rotation into view space, clipping, colour evaluation and conversion into device vertices.

#include "VertexFill.h"
#include "VertexRecords.h"

#include "P_ReferenceMultiPassPipeline.h"

class P_CeleronMultiPassPipeline : public P_ReferenceMultiPassPipeline {
public:
    explicit P_CeleronMultiPassPipeline(P_CPUDriver* driver);
    ~P_CeleronMultiPassPipeline() override;

    // ---- P_BasePipeline ----
    void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags, unsigned clipFlags) override;
    float* getVertexPointer(int i) override;
    void getVertexPosition(M_Vector3Template<float>& out, int i) override;
    void getVertexNormal(M_Vector3Template<float>& out, int i) override;
    unsigned getVertexOutcode(int i) override;
    P_VertexBuffer::UV* getVertexUVPointer(int i) override;
    void getVertexDiffuseAndAlpha(G_FColor& out, int i) override;
    void getVertexSpecularAndFog(G_FColor& out, int i) override;
    void getVertexDiffuse(M_Vector3Template<float>& out, int i) override;
    void getVertexSpecular(M_Vector3Template<float>& out, int i) override;
    float getVertexAlpha(int i) override;
    float getVertexFog(int i) override;
    void setVertexNormal(int i, const M_Vector3Template<float>& v) override;
    void setVertexPosition(int i, const M_Vector3Template<float>& v) override;
    void setVertexOutcode(int i, unsigned outcode) override;
    void setVertexUVPointer(int i, P_VertexBuffer::UV* uv) override;
    void setVertexDiffuseAndAlpha(int i, const G_FColor& c) override;
    void setVertexSpecularAndFog(int i, const G_FColor& c) override;
    void setVertexDiffuse(int i, const M_Vector3Template<float>& v) override;
    void setVertexSpecular(int i, const M_Vector3Template<float>& v) override;
    void setVertexAlpha(int i, float alpha) override;
    void setVertexFog(int i, float fog) override;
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
    scalar_geometry::MultiPassVertex& record(int i)
    {
        return *reinterpret_cast<scalar_geometry::MultiPassVertex*>(m_storage - 64 * (static_cast<ptrdiff_t>(i) + 1));
    }
    // The fill flags with a diffuse colour, towards the camera kept by startMaterial.
    scalar_geometry::VertexFill vertexFill(unsigned flags, const G_FColor& diffuse) const;
    template <class Light>
    void lightBatch(const Light& light);

    M_Matrix4x3Template<float> m_cameraInObjectSpace;  // taken by startMaterial
};
