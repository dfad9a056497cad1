// The SSE multi-pass pipeline's store: batch set-up, accessors, appending and particle corners.

#include "P_PentiumIIIMultiPassPipeline.h"

#include "LightFormulas.h"
#include "MaterialInputs.h"
#include "P_PentiumIIICPUDriver.h"
#include "SSEMath.h"
#include "VertexFill.h"

#include "yr_core/R_Exception.h"

using namespace geometry_common;
using namespace sse_geometry;

namespace {
using Row = BlockStore::Row;

// One vertex's lanes as the target of the vertex fill.
struct LaneFill {
    BlockStore store;
    int index;
    P_VertexBuffer::UV*& uv;

    void set(Row row, float v) const { *store.at(index, row) = v; }
    void setUV(P_VertexBuffer::UV* p) { uv = p; }
    void setOutcode(unsigned outcode) { storeBits(store.at(index, Row::OUTCODE), outcode); }
    void setNormal(const Vec3& n) const
    {
        set(Row::NORMAL_X, n.x);
        set(Row::NORMAL_Y, n.y);
        set(Row::NORMAL_Z, n.z);
    }
    void setDiffuseAndAlpha(const G_FColor& c) const
    {
        set(Row::RED, c.r);
        set(Row::GREEN, c.g);
        set(Row::BLUE, c.b);
        set(Row::ALPHA, c.a);
    }
    void setSpecularAndFog(const G_FColor& c) const
    {
        set(Row::SPECULAR_RED, c.r);
        set(Row::SPECULAR_GREEN, c.g);
        set(Row::SPECULAR_BLUE, c.b);
        set(Row::FOG, c.a);
    }
};
}

P_PentiumIIIMultiPassPipeline::P_PentiumIIIMultiPassPipeline(P_PentiumIIICPUDriver* driver)
    : P_ReferenceMultiPassPipeline(driver)
{
    // Cleared storage: the spare lanes of a first block hold defined values.
    initialize(32, true);
}

P_PentiumIIIMultiPassPipeline::~P_PentiumIIIMultiPassPipeline()
{
    deinitialize();
}

const M_Matrix4x3Template<float>& P_PentiumIIIMultiPassPipeline::camera() const
{
    return m_driver->getCameraInObjectSpace();
}

P_PentiumIIICPUDriver& P_PentiumIIIMultiPassPipeline::sseDriver() const
{
    return static_cast<P_PentiumIIICPUDriver&>(*m_driver);
}

void P_PentiumIIIMultiPassPipeline::startBatch()
{
    m_currentIndex = roundToGranularity(m_currentIndex);
    if (m_currentIndex >= m_capacity)
        reallocateVertices(2 * m_capacity);
    m_firstIndex = m_currentIndex;
}

int P_PentiumIIIMultiPassPipeline::round()
{
    const int n = roundToGranularity(m_currentIndex);
    if (m_currentIndex > 0)
        for (int i = m_currentIndex; i < n; ++i)
            m_uvPointers[i] = m_uvPointers[m_currentIndex - 1];
    return n - m_currentIndex;
}

// ---- Accessors ----

float* P_PentiumIIIMultiPassPipeline::getVertexPointer(int i)
{
    return at(i, Row::X);
}

void P_PentiumIIIMultiPassPipeline::getVertexPosition(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::X), *at(i, Row::Y), *at(i, Row::Z));
}

void P_PentiumIIIMultiPassPipeline::getVertexNormal(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::NORMAL_X), *at(i, Row::NORMAL_Y), *at(i, Row::NORMAL_Z));
}

unsigned P_PentiumIIIMultiPassPipeline::getVertexOutcode(int i)
{
    return bitsOf(at(i, Row::OUTCODE));
}

P_VertexBuffer::UV* P_PentiumIIIMultiPassPipeline::getVertexUVPointer(int i)
{
    return m_uvPointers[i];
}

void P_PentiumIIIMultiPassPipeline::getVertexDiffuseAndAlpha(G_FColor& out, int i)
{
    out = G_FColor(*at(i, Row::RED), *at(i, Row::GREEN), *at(i, Row::BLUE), *at(i, Row::ALPHA));
}

void P_PentiumIIIMultiPassPipeline::getVertexSpecularAndFog(G_FColor& out, int i)
{
    out = G_FColor(*at(i, Row::SPECULAR_RED), *at(i, Row::SPECULAR_GREEN), *at(i, Row::SPECULAR_BLUE),
                   *at(i, Row::FOG));
}

void P_PentiumIIIMultiPassPipeline::getVertexDiffuse(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::RED), *at(i, Row::GREEN), *at(i, Row::BLUE));
}

void P_PentiumIIIMultiPassPipeline::getVertexSpecular(M_Vector3Template<float>& out, int i)
{
    out = Vec3(*at(i, Row::SPECULAR_RED), *at(i, Row::SPECULAR_GREEN), *at(i, Row::SPECULAR_BLUE));
}

float P_PentiumIIIMultiPassPipeline::getVertexAlpha(int i)
{
    return *at(i, Row::ALPHA);
}

float P_PentiumIIIMultiPassPipeline::getVertexFog(int i)
{
    return *at(i, Row::FOG);
}

void P_PentiumIIIMultiPassPipeline::setVertexNormal(int i, const M_Vector3Template<float>& v)
{
    LaneFill{store(), i, m_uvPointers[i]}.setNormal(v);
}

void P_PentiumIIIMultiPassPipeline::setVertexPosition(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::X) = v.x;
    *at(i, Row::Y) = v.y;
    *at(i, Row::Z) = v.z;
}

void P_PentiumIIIMultiPassPipeline::setVertexOutcode(int i, unsigned outcode)
{
    storeBits(at(i, Row::OUTCODE), outcode);
}

void P_PentiumIIIMultiPassPipeline::setVertexUVPointer(int i, P_VertexBuffer::UV* uv)
{
    m_uvPointers[i] = uv;
}

void P_PentiumIIIMultiPassPipeline::setVertexDiffuseAndAlpha(int i, const G_FColor& c)
{
    LaneFill{store(), i, m_uvPointers[i]}.setDiffuseAndAlpha(c);
}

void P_PentiumIIIMultiPassPipeline::setVertexSpecularAndFog(int i, const G_FColor& c)
{
    LaneFill{store(), i, m_uvPointers[i]}.setSpecularAndFog(c);
}

void P_PentiumIIIMultiPassPipeline::setVertexDiffuse(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::RED) = v.x;
    *at(i, Row::GREEN) = v.y;
    *at(i, Row::BLUE) = v.z;
}

void P_PentiumIIIMultiPassPipeline::setVertexSpecular(int i, const M_Vector3Template<float>& v)
{
    *at(i, Row::SPECULAR_RED) = v.x;
    *at(i, Row::SPECULAR_GREEN) = v.y;
    *at(i, Row::SPECULAR_BLUE) = v.z;
}

void P_PentiumIIIMultiPassPipeline::setVertexAlpha(int i, float alpha)
{
    *at(i, Row::ALPHA) = alpha;
}

void P_PentiumIIIMultiPassPipeline::setVertexFog(int i, float fog)
{
    *at(i, Row::FOG) = fog;
}

// ---- Appending ----

int P_PentiumIIIMultiPassPipeline::appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp)
{
    if (n < 1)
        return 0;
    P_VertexBuffer& source = vertexBuffer();
    if (m_currentIndex + n >= m_capacity)
        reallocateVertices(m_capacity + 4 * n);
    const BlockStore s = store();
    const VertexFill fill{m_fillFlags, m_materialColor, m_driver->getCameraInObjectSpace().translation};
    int appended = 0;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source.m_pVertex[static_cast<size_t>(indices[k])];
        if (e.stamp >= stamp) {
            out[k] = static_cast<int>(e.stamp & 0xFFFF);
            continue;
        }
        if (m_currentIndex > 0xFFFF)
            R_raise("P_PentiumIIIMultiPassPipeline: an object takes at most 65536 vertices");
        const int index = m_currentIndex++;
        e.stamp = static_cast<unsigned>(index) | stamp;
        *s.at(index, Row::X) = e.position.x;
        *s.at(index, Row::Y) = e.position.y;
        *s.at(index, Row::Z) = e.position.z;
        LaneFill target{s, index, m_uvPointers[index]};
        fillVertex(target, fill, source, indices[k]);
        out[k] = index;
        ++appended;
    }
    return appended;
}
