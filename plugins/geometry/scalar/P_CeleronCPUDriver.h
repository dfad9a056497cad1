#pragma once
// The reference geometry driver: plain single-precision code for every x86 processor, paired
// with the scalar math driver (id 4, "Intel Celeron"). Its container holds the scalar
// single-pass and multi-pass pipelines.

#include "P_GeometryCPUDriver.h"

class P_CeleronCPUDriver : public P_GeometryCPUDriver {
public:
    P_CeleronCPUDriver();
    ~P_CeleronCPUDriver() override;

    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;
    int getSinglePassVertexLimit() const override;
    void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) override;
    P_PipelineContainer* createPipelineContainer() override;
};
