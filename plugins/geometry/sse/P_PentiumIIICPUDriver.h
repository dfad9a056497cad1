#pragma once
// The geometry driver of the Pentium III choice (id 3, paired with the SSE math driver): the
// scalar reference's contract computed four vertices at a time. It exists only on an Intel
// processor with MMX and SSE (R_CPUException_NoCaps otherwise, as the SSE math driver refuses
// other processors), and keeps the object-to-view matrix broadcast element by element for the
// multi-pass transform.

#include "P_GeometryCPUDriver.h"

#include <xmmintrin.h>

class P_PentiumIIICPUDriver : public P_GeometryCPUDriver {
public:
    P_PentiumIIICPUDriver();
    ~P_PentiumIIICPUDriver() override;

    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;
    int getSinglePassVertexLimit() const override;
    void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) override;
    P_PipelineContainer* createPipelineContainer() override;

    // Element k (rows x, y, z, then the translation) of the last matrix given to
    // setObjectToViewMatrix in all four lanes; zeros before the first.
    __m128 viewMatrixSplat(int k) const { return _mm_load_ps(m_viewMatrixSplat[k]); }

private:
    alignas(16) float m_viewMatrixSplat[12][4] = {};
};
