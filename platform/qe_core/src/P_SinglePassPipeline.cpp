/*
 * Supplies the pipeline variant that skips run tests: its start hook is empty and drawsNothing
 * answers false for whatever it is given, so no polygon is rejected here.
 */
#include "qe_core/P_SinglePassPipeline.h"

P_SinglePassPipeline::P_SinglePassPipeline(P_CPUDriver* driver) : P_BasePipeline(driver) {}

P_SinglePassPipeline::~P_SinglePassPipeline() = default;

void P_SinglePassPipeline::initialize(int visible)
{
    // At least one polygon is reserved, so 0 or a negative count becomes 1.
    reserveVisiblePolygons(visible < 1 ? 1 : visible);
}

void P_SinglePassPipeline::deinitialize()
{
    releaseVisiblePolygons();
}

void P_SinglePassPipeline::startRunTests(P_VirtualObject&) {}

bool P_SinglePassPipeline::drawsNothing(const P_PolygonBuffer::Polygon*, unsigned)
{
    return false;
}
