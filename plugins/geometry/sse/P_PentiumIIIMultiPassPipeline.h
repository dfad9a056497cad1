#pragma once
// The SSE multi-pass pipeline: the reference's contract over the four-lane block store
// (BlockStore: vertex i in block i / 4, lane i % 4). A batch starts on a block boundary; its
// last block's spare lanes are transformed, lit and coloured with the rest (round() gives them
// the last vertex's coordinates, the conversion steps over their device vertices). The
// transform, the engine-vertex outcodes, the point light and the colour evaluation work four
// vertices (or planes) per instruction; the other lights, the culls, the clipper's operations
// and the particle corners are the reference's.

#include "BlockStore.h"
#include "LightRecords.h"

#include "P_ReferenceMultiPassPipeline.h"

class P_PentiumIIICPUDriver;

class P_PentiumIIIMultiPassPipeline : public P_ReferenceMultiPassPipeline {
public:
    explicit P_PentiumIIIMultiPassPipeline(P_PentiumIIICPUDriver* driver);
    ~P_PentiumIIIMultiPassPipeline() override;

    // ---- P_BasePipeline ----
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
    // Gives the spare lanes of the last block the last vertex's coordinate pointer; answers their
    // count.
    int round() override;

    // ---- P_MultiPassPipeline ----
    // Rounds the current index up to a block boundary (growing the store when it reaches the
    // capacity) and starts the batch there.
    void startBatch() override;
    // Reserves the store once per call. Pipeline indices stay below 65536 per object (they share
    // the stamp word with the stamp): a vertex past that is refused with R_Exception.
    int appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp) override;
    using P_ReferenceMultiPassPipeline::appendVertices;
    // A polygon in the plane of the one before takes the distance computed last in the walk, also
    // when skipped polygons lie between them.
    P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                           P_Material* material) override;
    // Four planes per instruction, read in place when the arrays are laid out in groups of four.
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_VertexBuffer::Vertex* v, int n) override;
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_Vertex* indices, int n, unsigned stamp) override;
    // Whole blocks, four vertices per instruction.
    void rotation() override;
    // Also steps every stream over the spare vertices of the last block.
    void convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats) override;
    // One colour word per vertex of whole blocks (spare lanes included).
    void evaluateColor(unsigned char* out, int stride, P_Material* material, P_MaterialInfo::Variable* colourVariable,
                       P_MaterialInfo::Variable* alphaVariable) override;

protected:
    // The driver's: the pipeline keeps no copy.
    const M_Matrix4x3Template<float>& camera() const override;

private:
    geometry_common::BlockStore store() const { return {m_storage}; }
    float* at(int i, int row) const { return store().at(i, row); }
    P_PentiumIIICPUDriver& sseDriver() const;
    // Blocks holding the batch: [first block, end block).
    int firstBlock() const { return m_firstIndex / geometry_common::BlockStore::LANES; }
    int endBlock() const
    {
        return (m_currentIndex + geometry_common::BlockStore::LANES - 1) / geometry_common::BlockStore::LANES;
    }
    // Runs a reference light formula on every vertex of the batch.
    template <class Light>
    void lightEach(const Light& light);
};
