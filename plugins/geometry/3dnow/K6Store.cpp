// The 3DNow! multi-pass pipeline's store: set-up, the three appending forms and the particle
// corners.

#include "P_AMDK63DMultiPassPipeline.h"

#include "FastSinCos.h"
#include "P_AMDK63DCPUDriver.h"
#include "ReferenceOperations.h"

#include "PfUnit.h"

using namespace geometry_common;
using namespace pf;

P_AMDK63DMultiPassPipeline::P_AMDK63DMultiPassPipeline(P_AMDK63DCPUDriver* driver)
    : P_BlockMultiPassPipeline(driver)
{
    // Cleared storage: the spare lanes of a first block hold defined values.
    initialize(32, true);
}

// Undoes the constructor's initialize while the base class is still alive.
P_AMDK63DMultiPassPipeline::~P_AMDK63DMultiPassPipeline()
{
    deinitialize();
}

void P_AMDK63DMultiPassPipeline::fill(LaneFill& target, const P_VertexBuffer::Vertex& from,
                                      P_VertexBuffer::UV* uv) const
{
    target.setOutcode(from.outcode);
    target.setUV(uv);
    // Only the low eight bits decide, and the match below is exact: a value with just one of the
    // two flags, or neither, still goes on to write a normal.
    const unsigned f = m_fillFlags & 0xFF;
    if (f == (FILL_UV | FILL_OUTCODE))
        return;
    if (f & FILL_CAMERA_NORMAL) {
        const Vec3& c = m_driver->getCameraInObjectSpace().translation;
        const Vec3 v(pfsub(c.x, from.position.x), pfsub(c.y, from.position.y), pfsub(c.z, from.position.z));
        // At the camera the estimate of 1/sqrt(0) is finite, so the zero vector stays zero.
        const float r = pfrsqrt(pfadd(pfadd(pfmul(v.x, v.x), pfmul(v.y, v.y)), pfmul(v.z, v.z)));
        target.setNormal(Vec3(pfmul(v.x, r), pfmul(v.y, r), pfmul(v.z, r)));
    } else {
        target.setNormal(from.normal);
    }
    // The lights add to the diffuse and specular rows, so a batch to be lit needs these starting
    // values; without the flags the rows keep their old contents.
    if (f & (FILL_DIFFUSE | FILL_SPECULAR)) {
        target.setDiffuseAndAlpha(m_materialColor);
        target.setSpecularAndFog(G_FColor(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

int P_AMDK63DMultiPassPipeline::appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp)
{
    const P_VertexBuffer* source = m_vertexBuffer;
    return appendIndexed(out, indices, n, stamp, [&](LaneFill& target, int e) {
        const auto i = static_cast<size_t>(e);
        // m_pUVPointer runs parallel to m_pVertex, one coordinate pointer per engine vertex, so
        // the same index picks both.
        fill(target, source->m_pVertex[i], source->m_pUVPointer[i]);
    });
}

// Takes consecutive store indices, writes the position itself and leaves the other rows to the
// callback. With m_currentIndex = 6 and n = 3, out receives 6, 7, 8: block 1 lanes 2 and 3, then
// block 2 lane 0.
template <class Fill>
int P_AMDK63DMultiPassPipeline::appendEach(int* out, P_VertexBuffer::Vertex* v, int n, Fill fill)
{
    if (n < 1)
        return 0;
    // Room for all n is made up front, because the loop takes indices without checking the
    // capacity.
    reserve(n);
    for (int k = 0; k < n; ++k) {
        const int index = m_currentIndex++;
        setVertexPosition(index, v[k].position);
        LaneFill target = lanes(index);
        fill(target, k);
        out[k] = index;
    }
    return n;
}

int P_AMDK63DMultiPassPipeline::appendVertices(int* out, P_VertexBuffer::Vertex* v, P_VertexBuffer::UV* uv, int n)
{
    return appendEach(out, v, n, [&](LaneFill& target, int k) { fill(target, v[k], &uv[k]); });
}

// Normal rows are not written, so this form supplies nothing for lights that use normals. colours
// is read only with a colour flag set, and then needs n entries.
int P_AMDK63DMultiPassPipeline::appendVertices(int* out, P_VertexBuffer::Vertex* v, const G_FColor* colours, int n)
{
    const bool coloured = m_fillFlags & (FILL_DIFFUSE | FILL_SPECULAR);
    return appendEach(out, v, n, [&](LaneFill& target, int k) {
        target.setOutcode(v[k].outcode);
        target.setUV(nullptr);  // none, rather than a pointer left from an earlier batch
        if (!coloured)
            return;
        target.setDiffuseAndAlpha(colours[k]);
        target.setSpecularAndFog(G_FColor(0.0f, 0.0f, 0.0f, 0.0f));
    });
}

void P_AMDK63DMultiPassPipeline::calculateParticleVertices(P_VertexBuffer::Vertex* out,
                                                           const M_Vector3Template<float>& centre,
                                                           const M_Vector2Template<float>& size, float angle)
{
    // Evaluated once per particle; both values go on together with the camera matrix.
    const k6_geometry::CosSin cs = k6_geometry::fastSinCos(angle);
    particleCorners(out, centre, size, cs.c, cs.s, m_driver->getCameraInObjectSpace());
}
