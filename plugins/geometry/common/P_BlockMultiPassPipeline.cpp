/*
 * Manages the index range and spare lanes of block-stored vertices and sends spot lights through
 * the reference formulas, one vertex at a time over the current batch.
 */
#include "P_BlockMultiPassPipeline.h"

using namespace geometry_common;

const M_Matrix4x3Template<float>& P_BlockMultiPassPipeline::camera() const
{
    return m_driver->getCameraInObjectSpace();
}

void P_BlockMultiPassPipeline::startBatch()
{
    // Index 5 becomes 8; if the capacity is also 8, the store doubles to 16 so that slot 8 exists.
    m_currentIndex = roundToGranularity(m_currentIndex);
    if (m_currentIndex >= m_capacity)
        reallocateVertices(2 * m_capacity);
    m_firstIndex = m_currentIndex;
}

void P_BlockMultiPassPipeline::reserve(int n)
{
    int capacity = m_capacity;
    // Index 10 with 30 more and capacity 16 needs two doublings: 40 >= 32 still fails, 64 holds.
    while (m_currentIndex + n >= capacity)
        capacity *= 2;
    reallocateVertices(capacity);
}

int P_BlockMultiPassPipeline::round()
{
    const int n = roundToGranularity(m_currentIndex);
    // Six vertices give slots 6 and 7 the pointer of vertex 5 and return 2; an empty store has no
    // vertex to copy from.
    if (m_currentIndex > 0)
        for (int i = m_currentIndex; i < n; ++i)
            m_uvPointers[i] = m_uvPointers[m_currentIndex - 1];
    return n - m_currentIndex;
}

// ---- Spot lights: the reference formulas vertex by vertex ----

void P_BlockMultiPassPipeline::lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags)
{
    const SpotRecord light = loadRecord<SpotRecord>(*data);
    const Vec3 eye = m_driver->getCameraInObjectSpace().translation;
    lightEach([&](const LitVertex& v) { geometry_common::lightSpot(light, flags, eye, v); });
}

void P_BlockMultiPassPipeline::lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags)
{
    const FastSpotRecord light = loadRecord<FastSpotRecord>(*data);
    lightEach([&](const LitVertex& v) { geometry_common::lightFastSpot(light, flags, v); });
}
