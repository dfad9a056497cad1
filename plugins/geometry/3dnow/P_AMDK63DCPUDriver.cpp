/*
 * Announces a 3DNow! geometry driver to the engine, reports its block layout and tests bounding
 * boxes against planes. The processor check comes first in construction, ahead of linking and
 * initialising. The pipeline it creates is given a pointer to the driver and reads the camera,
 * planes and matrices through it, so the driver must outlive the pipeline. The box test works from
 * its arguments alone and touches none of that state.
 */
#include "P_AMDK63DCPUDriver.h"

#include "P_AMDK63DMultiPassPipeline.h"
#include "PlaneLanes.h"

#include "PfUnit.h"

#include "qe_core/P_PipelineContainer.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <memory>

using namespace pf;

P_AMDK63DCPUDriver::P_AMDK63DCPUDriver()
{
    // The bit the K6-3D math driver tests: no vendor test and no MMX test.
    if (!(Sys->getProcessorCaps() & R_System::Caps3DNow))
        R_throw(R_CPUException_NoCaps());
    linkCPUDriver("AMD K6-3D", R_CPUDriver::AMDK63D);
    initialize();
    const unsigned l1 = Sys->getL1DataCacheSize();
    // A reported size of 0 is replaced, so the stored size is never zero.
    m_l1DataCacheSize = l1 ? l1 : 16384;
}

P_AMDK63DCPUDriver::~P_AMDK63DCPUDriver()
{
    deinitialize();
}

// One value for both: two vertices per register, four-vertex blocks.
int P_AMDK63DCPUDriver::getSIMDSize() const
{
    // Has to agree with BlockStore::LANES, the step of the pipeline's block loops.
    return 4;
}

int P_AMDK63DCPUDriver::getStructureGranularity() const
{
    return getSIMDSize();
}

int P_AMDK63DCPUDriver::getMemoryAlignment() const
{
    return 32;
}

int P_AMDK63DCPUDriver::getSinglePassVertexLimit() const
{
    return 0x7fffffff;
}

void P_AMDK63DCPUDriver::setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix)
{
    m_objectToViewMatrix = matrix;
}

bool P_AMDK63DCPUDriver::boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min,
                                          const M_Vector3Template<float>& max, const M_Matrix4x3Template<float>& m,
                                          const M_Vector3Template<float>* normals, const float* d,
                                          int planeCount) const
{
    const geometry_common::Vec3 corners[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z},
                                              {min.x, max.y, min.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z},
                                              {min.x, max.y, max.z}, {max.x, max.y, max.z}};
    // Held to 32 because each plane owns one bit of a 32-bit outcode; a negative count tests no
    // plane and the result is true.
    const int count = planeCount < 0 ? 0 : (planeCount > 32 ? 32 : planeCount);
    unsigned all = 0xFFFFFFFFu, any = 0;
    for (const auto& c : corners) {
        const float x = pfadd(pfadd(pfadd(pfmul(c.x, m.row[0].x), pfmul(c.y, m.row[1].x)), pfmul(c.z, m.row[2].x)),
                              m.translation.x);
        const float y = pfadd(pfadd(pfadd(pfmul(c.x, m.row[0].y), pfmul(c.y, m.row[1].y)), pfmul(c.z, m.row[2].y)),
                              m.translation.y);
        const float z = pfadd(pfadd(pfadd(m.translation.z, pfmul(c.x, m.row[0].z)), pfmul(c.y, m.row[1].z)),
                              pfmul(c.z, m.row[2].z));
        unsigned code = 0;
        for (int j = 0; j < count; ++j) {
            const auto& n = normals[j];
            // t is the negated dot product, so d > t means n . corner + d > 0. With normal (0, 0,
            // 1) and d = -10, a corner at z = 12 gives -10 > -12, beyond; at z = 10 the two are
            // equal and it is not.
            const float t = pfadd(pfadd(pfmul(n.x, flipSign(x)), pfmul(n.y, flipSign(y))), pfmul(n.z, flipSign(z)));
            code |= pfcmpgt(d[j], t) & (1u << j);
        }
        all &= code;
        any |= code;
    }
    outcode = any & geometry_common::planeMask(count);
    // A bit survives in all only if the eight corners share it. True does not prove the box
    // visible: its corners may be beyond different planes.
    return all == 0;
}

P_PipelineContainer* P_AMDK63DCPUDriver::createPipelineContainer()
{
    return orOutOfMemory([this] {
        // The unique_ptr frees the pipeline if creating the container throws; it lets go only once
        // the container exists.
        auto multi = std::make_unique<P_AMDK63DMultiPassPipeline>(this);
        auto* container = new P_PipelineContainer(nullptr, multi.get());
        multi.release();
        return container;
    });
}
