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

// ---- Accessors ----

float* P_BlockMultiPassPipeline::getVertexPointer(int i)
{
    return at(i, Row::X);
}

void P_BlockMultiPassPipeline::getVertexPosition(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::X), *at(i, Row::Y), *at(i, Row::Z));
}

void P_BlockMultiPassPipeline::getVertexNormal(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::NORMAL_X), *at(i, Row::NORMAL_Y), *at(i, Row::NORMAL_Z));
}

unsigned P_BlockMultiPassPipeline::getVertexOutcode(int i)
{
    return bitsOf(at(i, Row::OUTCODE));
}

P_VertexBuffer::UV* P_BlockMultiPassPipeline::getVertexUVPointer(int i)
{
    return m_uvPointers[i];
}

void P_BlockMultiPassPipeline::getVertexDiffuseAndAlpha(G_FColor& out, int i)
{
    out = G_FColor(*at(i, Row::RED), *at(i, Row::GREEN), *at(i, Row::BLUE), *at(i, Row::ALPHA));
}

void P_BlockMultiPassPipeline::getVertexSpecularAndFog(G_FColor& out, int i)
{
    out = G_FColor(*at(i, Row::SPECULAR_RED), *at(i, Row::SPECULAR_GREEN), *at(i, Row::SPECULAR_BLUE),
                   *at(i, Row::FOG));
}

void P_BlockMultiPassPipeline::getVertexDiffuse(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::RED), *at(i, Row::GREEN), *at(i, Row::BLUE));
}

void P_BlockMultiPassPipeline::getVertexSpecular(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::SPECULAR_RED), *at(i, Row::SPECULAR_GREEN), *at(i, Row::SPECULAR_BLUE));
}

float P_BlockMultiPassPipeline::getVertexAlpha(int i)
{
    return *at(i, Row::ALPHA);
}

float P_BlockMultiPassPipeline::getVertexFog(int i)
{
    return *at(i, Row::FOG);
}

void P_BlockMultiPassPipeline::setVertexNormal(int i, const M_Vector3Template<float>& v)
{
    lanes(i).setNormal(v);
}

void P_BlockMultiPassPipeline::setVertexPosition(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::X) = v.x;
    *at(i, Row::Y) = v.y;
    *at(i, Row::Z) = v.z;
}

void P_BlockMultiPassPipeline::setVertexOutcode(int i, unsigned outcode)
{
    lanes(i).setOutcode(outcode);
}

void P_BlockMultiPassPipeline::setVertexUVPointer(int i, P_VertexBuffer::UV* uv)
{
    m_uvPointers[i] = uv;
}

void P_BlockMultiPassPipeline::setVertexDiffuseAndAlpha(int i, const G_FColor& c)
{
    lanes(i).setDiffuseAndAlpha(c);
}

void P_BlockMultiPassPipeline::setVertexSpecularAndFog(int i, const G_FColor& c)
{
    lanes(i).setSpecularAndFog(c);
}

void P_BlockMultiPassPipeline::setVertexDiffuse(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::RED) = v.x;
    *at(i, Row::GREEN) = v.y;
    *at(i, Row::BLUE) = v.z;
}

void P_BlockMultiPassPipeline::setVertexSpecular(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::SPECULAR_RED) = v.x;
    *at(i, Row::SPECULAR_GREEN) = v.y;
    *at(i, Row::SPECULAR_BLUE) = v.z;
}

void P_BlockMultiPassPipeline::setVertexAlpha(int i, float alpha)
{
    *at(i, Row::ALPHA) = alpha;
}

void P_BlockMultiPassPipeline::setVertexFog(int i, float fog)
{
    *at(i, Row::FOG) = fog;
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
