#pragma once
// The SSE multi-pass pipeline: the reference's contract over the four-lane block store. The
// last block's spare lanes are transformed, lit and coloured with the rest (the conversion steps
// over their device vertices). The transform, the engine-vertex outcodes, the point light and
// the colour evaluation work four vertices (or planes) per instruction; the other lights, the
// culls, the clipper's operations and the particle corners are the reference's.

#include "P_BlockMultiPassPipeline.h"

class P_PentiumIIICPUDriver;

class P_PentiumIIIMultiPassPipeline : public P_BlockMultiPassPipeline {
public:
    explicit P_PentiumIIIMultiPassPipeline(P_PentiumIIICPUDriver* driver);
    ~P_PentiumIIIMultiPassPipeline() override;

    void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) override;
    void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) override;

    // ---- P_MultiPassPipeline ----
    // Reserves the store once per call.
    int appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp) override;
    using P_BlockMultiPassPipeline::appendVertices;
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

private:
    P_PentiumIIICPUDriver& sseDriver() const;
};
