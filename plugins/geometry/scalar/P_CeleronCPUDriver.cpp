#include "P_CeleronCPUDriver.h"

#include "P_CeleronMultiPassPipeline.h"
#include "P_ScalarSinglePassPipeline.h"

#include "qe_core/P_PipelineContainer.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_System.h"

#include <memory>

P_CeleronCPUDriver::P_CeleronCPUDriver()
{
    linkCPUDriver("Intel Celeron", R_CPUDriver::IntelCeleron);
    initialize();
    const unsigned l1 = Sys->getL1DataCacheSize();
    m_l1DataCacheSize = l1 != 0 ? l1 : 16384;
}

P_CeleronCPUDriver::~P_CeleronCPUDriver()
{
    deinitialize();
}

// One value for both: the scalar code handles one vertex at a time.
int P_CeleronCPUDriver::getSIMDSize() const
{
    return 1;
}

int P_CeleronCPUDriver::getStructureGranularity() const
{
    return getSIMDSize();
}

int P_CeleronCPUDriver::getMemoryAlignment() const
{
    return 32;
}

// No limit of the driver's own: the single-pass pipeline grows its tables as objects need.
int P_CeleronCPUDriver::getSinglePassVertexLimit() const
{
    return 0x7FFFFFFF;
}

void P_CeleronCPUDriver::setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix)
{
    m_objectToViewMatrix = matrix;
}

P_PipelineContainer* P_CeleronCPUDriver::createPipelineContainer()
{
    return orOutOfMemory([this] {
        // The engine owns all three once the container exists.
        auto single = std::make_unique<P_ScalarSinglePassPipeline>(this);
        auto multi = std::make_unique<P_CeleronMultiPassPipeline>(this);
        auto* container = new P_PipelineContainer(single.get(), multi.get());
        single.release();
        multi.release();
        return container;
    });
}
