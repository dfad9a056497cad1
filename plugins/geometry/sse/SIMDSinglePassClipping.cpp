// The SSE single-pass pipeline's clipping of a fan triangle that crosses view planes: the corners
// lit and transformed again as a block, clipped against exactly the planes of the polygon's
// outcode OR with every attribute interpolated, made vertices written as device vertices of
// their own.

#include "P_SIMDSinglePassPipeline.h"

#include "DeviceOutput.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PolygonClipper.h"

#include <algorithm>

using namespace geometry_common;
using namespace sse_geometry;

namespace {
// 1/x from the estimate with one Newton step, one lane.
float reciprocal(float x)
{
    const __m128 v = _mm_set_ss(x);
    const __m128 r = _mm_rcp_ss(v);
    return _mm_cvtss_f32(_mm_sub_ss(_mm_add_ss(r, r), _mm_mul_ss(v, _mm_mul_ss(r, r))));
}

// Rows of four floats: position, diffuse, specular, then texture coordinates two sets a row.
constexpr int fixedRows = 3;
}

int P_SIMDSinglePassPipeline::clipTriangle(const int* engineIndices, unsigned orCode)
{
    const int lanes[LANES] = {engineIndices[0], engineIndices[1], engineIndices[2], engineIndices[2]};
    loadPositions(lanes);
    fillBlock(lanes);
    lightBlock();
    std::vector<ClipVertex>& polygon = m_clipLists[0];
    polygon.clear();
    for (int k = 0; k < 3; ++k) {
        ClipVertex v{};
        for (int c = 0; c < 3; ++c) {
            v.position[c] = m_store[X + c][k];
            v.diffuse[c] = m_store[RED + c][k];
            v.specular[c] = m_store[SPECULAR_RED + c][k];
        }
        v.diffuse[3] = m_store[ALPHA][k];
        v.specular[3] = m_store[FOG][k];
        if (const P_VertexBuffer::UV* uv = m_blockUV[k])
            for (int s = 0; s < m_iUVCount; ++s) {
                v.uv[s][0] = uv[s].u;
                v.uv[s][1] = uv[s].v;
            }
        v.local = static_cast<int>(m_vertexCache[static_cast<size_t>(engineIndices[k])] & 0xFFFF);
        v.outcode = m_outcodes[static_cast<size_t>(v.local)];
        polygon.push_back(v);
    }
    P_clipPolygon(
        polygon, m_clipLists[1], orCode, m_viewPlanes.count(), [](const ClipVertex& v) { return v.outcode; },
        [this](const ClipVertex& inside, const ClipVertex& outside, int plane) {
            return intersectClipEdge(inside, outside, plane);
        },
        true);
    if (polygon.empty())
        return 0;
    int created = 0;
    m_clipOutput.clear();
    for (ClipVertex& v : polygon) {
        if (v.local < 0) {
            v.local = m_iQueueEnd++;
            writeClipVertex(v);
            m_buffer->appendVertices(1);
            ++created;
        }
        m_clipOutput.push_back(v.local);
    }
    m_buffer->appendPolygon(m_clipOutput.data(), static_cast<unsigned>(m_clipOutput.size()));
    return created;
}

P_SIMDSinglePassPipeline::ClipVertex P_SIMDSinglePassPipeline::intersectClipEdge(const ClipVertex& in,
                                                                                 const ClipVertex& out,
                                                                                 int plane) const
{
    const Vec3& n = m_viewPlanes.normal(plane);
    const Vec3 pin(in.position[0], in.position[1], in.position[2]);
    const Vec3 pout(out.position[0], out.position[1], out.position[2]);
    const float a = -dot(n, pin);
    // Held to [0, 1]; a not-a-number becomes 0.
    const __m128 t = _mm_set_ss((a - m_viewPlanes.d(plane)) * reciprocal(dot(n, pout) + a));
    const float s = _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(t, _mm_setzero_ps()), _mm_set_ss(1.0f)));
    ClipVertex made = in;
    const int uvRows = (m_iUVCount + 1) / 2;
    float* to[fixedRows] = {made.position, made.diffuse, made.specular};
    const float* from[fixedRows] = {out.position, out.diffuse, out.specular};
    for (int r = 0; r < fixedRows; ++r)
        for (int c = 0; c < 4; ++c)
            to[r][c] += s * (from[r][c] - to[r][c]);
    for (int set = 0; set < 2 * uvRows; ++set)
        for (int c = 0; c < 2; ++c)
            made.uv[set][c] += s * (out.uv[set][c] - made.uv[set][c]);
    made.outcode = m_viewPlanes.outcode(Vec3(made.position[0], made.position[1], made.position[2]));
    made.local = -1;
    return made;
}

void P_SIMDSinglePassPipeline::writeClipVertex(const ClipVertex& v)
{
    const float rhw = reciprocal(v.position[2]);
    auto bound = [](float value, float limit) {
        return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(value), _mm_setzero_ps()), _mm_set_ss(limit)));
    };
    const float screen[4] = {bound(v.position[0] * rhw + _mm_cvtss_f32(m_centreX), _mm_cvtss_f32(m_width)),
                             bound(_mm_cvtss_f32(m_centreY) - v.position[1] * rhw, _mm_cvtss_f32(m_height)),
                             _mm_cvtss_f32(m_zg) - rhw * _mm_cvtss_f32(m_zh), rhw};
    const VertexColours colours{Vec3(v.diffuse[0], v.diffuse[1], v.diffuse[2]), v.diffuse[3],
                                Vec3(v.specular[0], v.specular[1], v.specular[2]), v.specular[3]};
    P_MaterialInfo& info = m_pAppendMaterial->getMaterialInfo();
    const int passes = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    for (int p = 0; p < passes; ++p) {
        const P_MaterialInfo::Pass& pass = info.passes[p];
        float*& out = m_ppWritePointers[p];
        std::copy(screen, screen + 4, out);
        if (pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA))
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::DIFFUSE,
                                         vertexColourWord(pass.diffuse, pass.alpha, colours, m_appendColours));
        if (pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG))
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::SPECULAR,
                                         vertexColourWord(pass.specular, pass.fog, colours, m_appendColours));
        const int sets = std::min(pass.texCoordCount, m_iTexCoordCount);
        for (int k = 0; k < sets; ++k) {
            const int record = pass.uvIndex[k];
            if (record < 0 || record >= 8)
                continue;
            out[P_DeviceVertex::u(k)] = v.uv[record][0];
            out[P_DeviceVertex::v(k)] = v.uv[record][1];
        }
        out += P_DeviceVertex::fieldsFor(m_iTexCoordCount);
    }
}
