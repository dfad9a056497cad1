// The SSE single-pass pipeline's clipping of a queued polygon that crosses view planes: its
// corners lit and transformed again as blocks, once for the whole fan, each fan triangle clipped
// against exactly the planes of the polygon's outcode OR with every attribute interpolated, and
// the made vertices written four at a time as device vertices of their own.

#include "P_SIMDSinglePassPipeline.h"

#include "DeviceOutput.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PolygonClipper.h"

#include <algorithm>
#include <bit>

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

// Records a triangle's clipping can make before the pool grows: two per plane of 16.
constexpr int madeRecords = 32;
}

void P_SIMDSinglePassPipeline::clipFan(const int* slots, int corners, unsigned orCode)
{
    m_clipRows = CLIP_FIXED_ROWS + (m_iUVCount + 1) / 2;
    const size_t need = static_cast<size_t>((corners + madeRecords) * m_clipRows);
    if (m_clipPool.size() < need)
        m_clipPool.resize(need);
    lightClipCorners(slots, corners);
    for (int k = 1; k + 1 < corners; ++k)
        clipTriangle({0, k, k + 1}, slots, corners, orCode);
}

// Every attribute of the corners as the block loop made it: lit lane by lane, whatever block
// the corner shares.
void P_SIMDSinglePassPipeline::lightClipCorners(const int* slots, int corners)
{
    const int uvSets = 2 * (m_clipRows - CLIP_FIXED_ROWS);
    // Sets past the vertex's records are 0.
    const int held = std::min(m_iUVCount, int(P_VertexBuffer::MAX_UV_SETS));
    for (int first = 0; first < corners; first += LANES) {
        // The lanes past the last corner repeat it.
        int lanes[LANES];
        for (int lane = 0; lane < LANES; ++lane)
            lanes[lane] = m_vertexQueue[static_cast<size_t>(slots[std::min(first + lane, corners - 1)])];
        loadPositions(lanes);
        fillBlock(lanes);
        lightBlock();
        __m128 rows[CLIP_FIXED_ROWS][LANES] = {{load(X), load(Y), load(Z), _mm_setzero_ps()},
                                               {load(RED), load(GREEN), load(BLUE), load(ALPHA)},
                                               {load(SPECULAR_RED), load(SPECULAR_GREEN), load(SPECULAR_BLUE),
                                                load(FOG)}};
        for (__m128(&r)[LANES] : rows)
            _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        const int count = std::min(LANES, corners - first);
        for (int lane = 0; lane < count; ++lane) {
            ClipRow* record = clipRecord(first + lane);
            for (int r = 0; r < CLIP_FIXED_ROWS; ++r)
                _mm_store_ps(record[r].f, rows[r][lane]);
            const P_VertexBuffer::UV* uv = m_blockUV[lane];
            for (int s = 0; s < uvSets; ++s) {
                const bool read = uv && s < held;
                float* pair = uvPair(record, s);
                pair[0] = read ? uv[s].u : 0.0f;
                pair[1] = read ? uv[s].v : 0.0f;
            }
        }
    }
}

void P_SIMDSinglePassPipeline::clipTriangle(const int (&records)[3], const int* slots, int corners, unsigned orCode)
{
    std::vector<ClipVertex>& polygon = m_clipLists[0];
    polygon.clear();
    unsigned triangleOr = 0;
    for (const int record : records) {
        const uint32_t outcode = m_outcodes[static_cast<size_t>(slots[record])];
        triangleOr |= outcode;
        polygon.push_back({outcode, record});
    }
    if (triangleOr == 0) {
        // Inside every plane: nothing to cut.
        const int whole[3] = {slots[records[0]], slots[records[1]], slots[records[2]]};
        m_buffer->appendPolygon(whole, 3);
        return;
    }
    m_clipRecords = corners;
    P_clipPolygon(
        polygon, m_clipLists[1], orCode, m_viewPlanes.count(), [](const ClipVertex& v) { return v.outcode; },
        [this, orCode](const ClipVertex& inside, const ClipVertex& outside, int plane) {
            return intersectClipEdge(inside, outside, plane, orCode & ((1u << plane) - 1));
        },
        true);
    if (polygon.empty())
        return;
    int made = 0;
    for (const ClipVertex& v : polygon)
        made += v.record >= corners;
    // Never past the room the run reserved (rounding on a sliver could ask for more).
    if (m_clipMade + made > m_clipBudget)
        return;
    m_clipMade += made;
    m_clipOutput.resize(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        const int record = polygon[i].record;
        if (record < corners) {
            m_clipOutput[i] = slots[record];
        } else {
            m_clipOutput[i] = m_iQueueEnd++;
            queueClipVertex(record);
        }
    }
    m_buffer->appendPolygon(m_clipOutput.data(), static_cast<unsigned>(m_clipOutput.size()));
}

// later: the planes still to clip, the only ones the made vertex's outcode is read for.
P_SIMDSinglePassPipeline::ClipVertex P_SIMDSinglePassPipeline::intersectClipEdge(const ClipVertex& inside,
                                                                                 const ClipVertex& outside,
                                                                                 int plane, unsigned later)
{
    if (static_cast<size_t>((m_clipRecords + 1) * m_clipRows) > m_clipPool.size())
        m_clipPool.resize(2 * m_clipPool.size());
    const ClipRow* in = clipRecord(inside.record);
    const ClipRow* out = clipRecord(outside.record);
    const Vec3& n = m_viewPlanes.normal(plane);
    const Vec3 pin(in[0].f[0], in[0].f[1], in[0].f[2]);
    const Vec3 pout(out[0].f[0], out[0].f[1], out[0].f[2]);
    const float a = -dot(n, pin);
    // Held to [0, 1]; a not-a-number becomes 0.
    const __m128 t = _mm_set_ss((a - m_viewPlanes.d(plane)) * reciprocal(dot(n, pout) + a));
    const __m128 s = _mm_shuffle_ps(t, t, 0);
    const __m128 held = _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const ClipVertex made{0, m_clipRecords++};
    ClipRow* to = clipRecord(made.record);
    for (int r = 0; r < m_clipRows; ++r) {
        const __m128 from = _mm_load_ps(in[r].f);
        _mm_store_ps(to[r].f, _mm_add_ps(from, _mm_mul_ps(held, _mm_sub_ps(_mm_load_ps(out[r].f), from))));
    }
    const Vec3 p(to[0].f[0], to[0].f[1], to[0].f[2]);
    uint32_t outcode = 0;
    for (unsigned planes = later; planes; planes &= planes - 1) {
        const int j = std::countr_zero(planes);
        if (signClear(m_viewPlanes.distance(j, p)))
            outcode |= 1u << j;
    }
    return {outcode, made.record};
}

void P_SIMDSinglePassPipeline::queueClipVertex(int record)
{
    const ClipRow* from = clipRecord(record);
    std::copy(from, from + m_clipRows, m_pendingClip[m_pendingClipCount]);
    if (++m_pendingClipCount == LANES)
        writeClipBlock();
}

// The block form of the single vertex's output: colour words rounded, as the reference's are.
void P_SIMDSinglePassPipeline::writeClipBlock()
{
    // Spare lanes repeat the last made vertex: they are the padding of the run's last block.
    for (int lane = m_pendingClipCount; lane < LANES; ++lane)
        std::copy(m_pendingClip[m_pendingClipCount - 1], m_pendingClip[m_pendingClipCount - 1] + m_clipRows,
                  m_pendingClip[lane]);
    m_pendingClipCount = 0;
    __m128 rows[CLIP_FIXED_ROWS][LANES];
    for (int r = 0; r < CLIP_FIXED_ROWS; ++r) {
        for (int lane = 0; lane < LANES; ++lane)
            rows[r][lane] = _mm_load_ps(m_pendingClip[lane][r].f);
        _MM_TRANSPOSE4_PS(rows[r][0], rows[r][1], rows[r][2], rows[r][3]);
    }
    const __m128(&position)[LANES] = rows[0];
    __m128 rhw = rcpN(position[2]);
    __m128 x = clamp(_mm_add_ps(_mm_mul_ps(position[0], rhw), m_centreX), _mm_setzero_ps(), m_width);
    __m128 y = clamp(_mm_sub_ps(m_centreY, _mm_mul_ps(position[1], rhw)), _mm_setzero_ps(), m_height);
    __m128 z = _mm_sub_ps(m_zg, _mm_mul_ps(rhw, m_zh));
    _MM_TRANSPOSE4_PS(x, y, z, rhw);
    const __m128 screen[LANES] = {x, y, z, rhw};
    const BlockColours colours{{rows[1][0], rows[1][1], rows[1][2]},
                               rows[1][3],
                               {rows[2][0], rows[2][1], rows[2][2]},
                               rows[2][3]};
    auto words = [&](uint32_t(&out)[LANES], const P_MaterialInfo::Variable& colour,
                     const P_MaterialInfo::Variable& alpha) {
        BlockColourEvaluator evaluator(m_appendConstants, splat(colour_terms::inverse255));
        evaluator.applyColour(termCount(&colour), colour.terms, colours);
        evaluator.applyAlpha(termCount(&alpha), alpha.terms, colours);
        evaluator.words(out, false);
    };
    P_MaterialInfo& info = m_pAppendMaterial->getMaterialInfo();
    const int passes = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    const int stride = P_DeviceVertex::fieldsFor(m_iTexCoordCount);
    for (int p = 0; p < passes; ++p) {
        const P_MaterialInfo::Pass& pass = info.passes[p];
        uint32_t diffuse[LANES], specular[LANES];
        const bool writesDiffuse = pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA);
        const bool writesSpecular = pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG);
        if (writesDiffuse)
            words(diffuse, pass.diffuse, pass.alpha);
        if (writesSpecular)
            words(specular, pass.specular, pass.fog);
        const int sets = std::min(pass.texCoordCount, m_iTexCoordCount);
        float*& out = m_ppWritePointers[p];
        for (int lane = 0; lane < LANES; ++lane) {
            _mm_storeu_ps(out + P_DeviceVertex::X, screen[lane]);
            if (writesDiffuse)
                P_DeviceVertex::setColorWord(out, P_DeviceVertex::DIFFUSE, diffuse[lane]);
            if (writesSpecular)
                P_DeviceVertex::setColorWord(out, P_DeviceVertex::SPECULAR, specular[lane]);
            for (int k = 0; k < sets; ++k) {
                const int record = pass.uvIndex[k];
                if (record < 0 || record >= 8)
                    continue;
                // Sets past the material's stages are 0.
                const bool held = record < m_iUVCount;
                const float* pair = uvPair(m_pendingClip[lane], record);
                out[P_DeviceVertex::u(k)] = held ? pair[0] : 0.0f;
                out[P_DeviceVertex::v(k)] = held ? pair[1] : 0.0f;
            }
            out += stride;
        }
    }
}
