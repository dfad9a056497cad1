/*
 * Supplies vertex-by-vertex versions of the block reads and writes, and a list of visible polygon
 * pointers that grows on demand and is freed with the pipeline.
 */
#include "qe_core/P_BasePipeline.h"

#include "yr_core/R_Memory.h"

#include <algorithm>

int P_BasePipeline::m_iPolygonCount = 0;
int P_BasePipeline::m_iVertexCount = 0;

P_BasePipeline::P_BasePipeline(P_CPUDriver* driver) : m_driver(driver) {}

P_BasePipeline::~P_BasePipeline()
{
    releaseVisiblePolygons();
}

void P_BasePipeline::getVertexPositions(int first, int end, float* x, float* y, float* z)
{
    // The outputs start at index 0 whatever first is: with first 8, vertex 10 goes to x[2].
    for (int i = first; i < end; ++i) {
        M_Vector3Template<float> p;
        getVertexPosition(p, i);
        x[i - first] = p.x;
        y[i - first] = p.y;
        z[i - first] = p.z;
    }
}

void P_BasePipeline::setVertexFogs(int first, int end, const float* fog)
{
    for (int i = first; i < end; ++i)
        setVertexFog(i, fog[i - first]);
}

void P_BasePipeline::releaseVisiblePolygons()
{
    if (m_visible)
        R_Memory::release(m_visible);
    m_visible = nullptr;
    m_visibleCapacity = 0;
}

void P_BasePipeline::reserveVisiblePolygons(int count)
{
    if (count <= m_visibleCapacity)
        return;
    // The new block is obtained before the old one goes, so a throwing allocation leaves the list
    // intact. Old entries are not carried over: the grown list starts out null.
    auto* grown = static_cast<P_PolygonBuffer::Polygon**>(
        R_Memory::allocate(sizeof(P_PolygonBuffer::Polygon*) * static_cast<size_t>(count)));
    std::fill(grown, grown + count, nullptr);
    releaseVisiblePolygons();
    m_visible = grown;
    m_visibleCapacity = count;
}
