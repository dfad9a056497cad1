#include "P_PentiumIIICPUDriver.h"

#include "P_PentiumIIIMultiPassPipeline.h"
#include "P_SIMDSinglePassPipeline.h"

#include "qe_core/P_PipelineContainer.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <memory>

P_PentiumIIICPUDriver::P_PentiumIIICPUDriver()
{
    // The same processors the SSE math driver accepts: another vendor's SSE is refused too.
    constexpr unsigned needed = R_System::CapsMMX | R_System::CapsSSE;
    if (Sys->getProcessorVendor() != R_System::VendorIntel || (Sys->getProcessorCaps() & needed) != needed)
        R_throw(R_CPUException_NoCaps());
    linkCPUDriver("Intel Pentium(t)III", R_CPUDriver::IntelPentiumIII);
    initialize();
    m_l1DataCacheSize = 16384;
}

P_PentiumIIICPUDriver::~P_PentiumIIICPUDriver()
{
    deinitialize();
}

// One value for both: four vertices (or planes) per instruction.
int P_PentiumIIICPUDriver::getSIMDSize() const
{
    return 4;
}

int P_PentiumIIICPUDriver::getStructureGranularity() const
{
    return getSIMDSize();
}

int P_PentiumIIICPUDriver::getMemoryAlignment() const
{
    return 16;
}

// What the single-pass pipeline numbers in one 16-bit run with room left for what clipping
// makes; larger objects go through the multi-pass pipeline. Every smaller object is faster in a
// single pass, which reads its vertices once for all its materials.
int P_PentiumIIICPUDriver::getSinglePassVertexLimit() const
{
    return P_SIMDSinglePassPipeline::VERTEX_LIMIT;
}

void P_PentiumIIICPUDriver::setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix)
{
    const float m[12] = {matrix.row[0].x, matrix.row[0].y, matrix.row[0].z, matrix.row[1].x,
                         matrix.row[1].y, matrix.row[1].z, matrix.row[2].x, matrix.row[2].y,
                         matrix.row[2].z, matrix.translation.x, matrix.translation.y, matrix.translation.z};
    for (int k = 0; k < 12; ++k)
        _mm_store_ps(m_viewMatrixSplat[k], _mm_set1_ps(m[k]));
    m_objectToViewMatrix = matrix;
}

P_PipelineContainer* P_PentiumIIICPUDriver::createPipelineContainer()
{
    return orOutOfMemory([this] {
        // The engine owns all three once the container exists.
        auto single = std::make_unique<P_SIMDSinglePassPipeline>(this);
        auto multi = std::make_unique<P_PentiumIIIMultiPassPipeline>(this);
        auto* container = new P_PipelineContainer(single.get(), multi.get());
        single.release();
        multi.release();
        return container;
    });
}
