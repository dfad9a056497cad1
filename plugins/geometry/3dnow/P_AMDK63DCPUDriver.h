#pragma once
// The geometry driver of the AMD K6-3D choice (id 5, paired with the K6-3D math driver): the
// scalar reference's contract in 3DNow! single precision, four-vertex blocks, a multi-pass
// pipeline only. It exists on any processor with 3DNow! (capability bit 0x4, whatever the
// vendor), R_CPUException_NoCaps otherwise.

#include "P_GeometryCPUDriver.h"

class P_AMDK63DCPUDriver : public P_GeometryCPUDriver {
public:
    P_AMDK63DCPUDriver();
    ~P_AMDK63DCPUDriver() override;

    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;
    int getSinglePassVertexLimit() const override;
    // The eight corners in single precision with the unit's roundings: bit j where a corner lies
    // strictly beyond plane j (d_j > -(n_j . corner)); false when one plane has all corners
    // beyond it.
    bool boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min, const M_Vector3Template<float>& max,
                          const M_Matrix4x3Template<float>& matrix, const M_Vector3Template<float>* normals,
                          const float* d, int planeCount) const override;
    void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) override;
    // No single-pass pipeline: every object goes through the multi-pass one.
    P_PipelineContainer* createPipelineContainer() override;
};
