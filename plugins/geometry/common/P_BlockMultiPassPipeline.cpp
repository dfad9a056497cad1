#include "P_BlockMultiPassPipeline.h"

#include <cstring>

using namespace geometry_common;

namespace {
uint32_t bitsOf(const float* lane)
{
    uint32_t u;
    std::memcpy(&u, lane, sizeof u);
    return u;
}
}

void P_BlockMultiPassPipeline::LaneFill::setOutcode(unsigned outcode) const
{
    std::memcpy(store.at(index, Row::OUTCODE), &outcode, sizeof outcode);
}

void P_BlockMultiPassPipeline::LaneFill::setNormal(const Vec3& n) const
{
    set(Row::NORMAL_X, n.x);
    set(Row::NORMAL_Y, n.y);
    set(Row::NORMAL_Z, n.z);
}

void P_BlockMultiPassPipeline::LaneFill::setDiffuseAndAlpha(const G_FColor& c) const
{
    set(Row::RED, c.r);
    set(Row::GREEN, c.g);
    set(Row::BLUE, c.b);
    set(Row::ALPHA, c.a);
}

void P_BlockMultiPassPipeline::LaneFill::setSpecularAndFog(const G_FColor& c) const
{
    set(Row::SPECULAR_RED, c.r);
    set(Row::SPECULAR_GREEN, c.g);
    set(Row::SPECULAR_BLUE, c.b);
    set(Row::FOG, c.a);
}

unsigned P_BlockMultiPassPipeline::vertexOutcode(int i) const
{
    return bitsOf(at(i, Row::OUTCODE));
}

const M_Matrix4x3Template<float>& P_BlockMultiPassPipeline::camera() const
{
    return m_driver->getCameraInObjectSpace();
}

void P_BlockMultiPassPipeline::startBatch()
{
    m_currentIndex = roundToGranularity(m_currentIndex);
    if (m_currentIndex >= m_capacity)
        reallocateVertices(2 * m_capacity);
    m_firstIndex = m_currentIndex;
}

void P_BlockMultiPassPipeline::reserve(int n)
{
    int capacity = m_capacity;
    while (m_currentIndex + n >= capacity)
        capacity *= 2;
    reallocateVertices(capacity);
}

int P_BlockMultiPassPipeline::round()
{
    const int n = roundToGranularity(m_currentIndex);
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
