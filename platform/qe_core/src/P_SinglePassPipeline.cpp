#include "qe_core/P_SinglePassPipeline.h"

P_SinglePassPipeline::P_SinglePassPipeline(P_CPUDriver* driver) : P_BasePipeline(driver) {}

P_SinglePassPipeline::~P_SinglePassPipeline() = default;

void P_SinglePassPipeline::initialize(int visible)
{
    reserveVisiblePolygons(visible < 1 ? 1 : visible);
}

void P_SinglePassPipeline::deinitialize()
{
    releaseVisiblePolygons();
}
