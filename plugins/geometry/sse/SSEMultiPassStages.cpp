// The stages of the SSE multi-pass pipeline over a batch: culling, outcodes, rotation, clipping,
// lighting, colour evaluation and conversion into device vertices.

#include "P_PentiumIIIMultiPassPipeline.h"

#include "BlockColours.h"
#include "Culling.h"
#include "DeviceOutput.h"
#include "LightFormulas.h"
#include "MaterialInputs.h"
#include "P_PentiumIIICPUDriver.h"
#include "PlaneLanes.h"
#include "SSEMath.h"

#include "qe_core/P_Material.h"

#include <algorithm>
#include <cstring>

using namespace geometry_common;
using namespace sse_geometry;

namespace {
// The clip planes four to an instruction (PlaneLanes' rows, a group of four planes per
// register).
class PlaneGroups {
public:
    static constexpr int MAX_GROUPS = PlaneLanes::MAX / 4;

    // The group count is rounded up, so 5 planes take 2 groups and leave 3 lanes over; m_mask
    // later removes the bits that belong to no plane. The aligned loads need PlaneLanes' arrays to
    // start on 16-byte boundaries.
    PlaneGroups(const M_Vector3Array& normals, const M_ScalarArray& d, int count)
    {
        const PlaneLanes lanes(normals, d, count);
        m_groups = (lanes.count + 3) / 4;
        m_mask = lanes.mask;
        for (int g = 0; g < m_groups; ++g) {
            m_x[g] = _mm_load_ps(lanes.x + 4 * g);
            m_y[g] = _mm_load_ps(lanes.y + 4 * g);
            m_z[g] = _mm_load_ps(lanes.z + 4 * g);
            m_d[g] = _mm_load_ps(lanes.d + 4 * g);
        }
    }

    // Calls f with the kernel for this plane count, its group count a constant of the loop.
    template <class F>
    void withKernel(F f) const
    {
        // The choice is made once per batch, outside the vertex loop. f is a template that gets a
        // different lambda type in each case, so the compiler can unroll and inline the plane loop
        // for that count.
        switch (m_groups) {
        case 0: return f([this](const Vec3& p) { return outcode<0>(p); });
        case 1: return f([this](const Vec3& p) { return outcode<1>(p); });
        case 2: return f([this](const Vec3& p) { return outcode<2>(p); });
        case 3: return f([this](const Vec3& p) { return outcode<3>(p); });
        case 4: return f([this](const Vec3& p) { return outcode<4>(p); });
        case 5: return f([this](const Vec3& p) { return outcode<5>(p); });
        case 6: return f([this](const Vec3& p) { return outcode<6>(p); });
        case 7: return f([this](const Vec3& p) { return outcode<7>(p); });
        default: return f([this](const Vec3& p) { return outcode<8>(p); });
        }
    }

private:
    // Bit j when ((x nx + y ny) + z nz) + d of plane j has its sign bit clear.
    template <int GROUPS>
    unsigned outcode(const Vec3& p) const
    {
        const __m128 x = splat(p.x), y = splat(p.y), z = splat(p.z);
        unsigned code = 0;
        for (int g = 0; g < GROUPS; ++g) {
            const __m128 s = _mm_add_ps(dot3(x, y, z, m_x[g], m_y[g], m_z[g]), m_d[g]);
            // movemask gathers the sign bits, and the inversion turns them into bits for results
            // that are not negative. Signs 0101 give 1010, which group 1 shifts to 10100000. A
            // vertex exactly on a plane with a sum of +0 gets its bit set.
            code |= unsigned(~_mm_movemask_ps(s) & 0xF) << (4 * g);
        }
        return code & m_mask;
    }

    int m_groups = 0;
    uint32_t m_mask = 0;
    __m128 m_x[MAX_GROUPS], m_y[MAX_GROUPS], m_z[MAX_GROUPS], m_d[MAX_GROUPS];
};

const __m128 one = _mm_set1_ps(1.0f);
const __m128 half = _mm_set1_ps(0.5f);
const __m128 zero = _mm_setzero_ps();
}

// ---- Culling ----

P_PolygonBuffer::Polygon* P_PentiumIIIMultiPassPipeline::backfaceCull(int& visible, int& walked,
                                                                     P_PolygonBuffer::Polygon* first,
                                                                     P_Material* material)
{
    // The shared cullPolygons does the walk. It is given the camera's position in object space, so
    // polygons are tested before any rotation into view space.
    return cullPolygons(FacingTest::StoredPlaneLastComputed, m_driver->getCameraInObjectSpace().translation, nullptr,
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

// ---- Outcodes, bounding sphere ----

int P_PentiumIIIMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                    M_ScalarArray& d, P_VertexBuffer::Vertex* v, int n)
{
    // The plane count comes from the driver's object planes and not from the arrays passed in, so
    // normals and d must hold at least that many entries.
    const PlaneGroups planes(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    // These are the neutral values for AND and OR. Codes 011 and 010 end as all = 010 and any =
    // 011: a bit in all is set for every vertex, and a bit missing from any is set for none. With
    // no vertices the neutral values are returned as they are.
    unsigned all = 0xFFFFFFFFu, any = 0;
    planes.withKernel([&](auto outcode) {
        for (int k = 0; k < n; ++k) {
            const unsigned code = outcode(v[k].position);
            v[k].outcode = code;
            all &= code;
            any |= code;
        }
    });
    andCode = all;
    orCode = any;
    return n;
}

int P_PentiumIIIMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                    M_ScalarArray& d, P_Vertex* indices, int n, unsigned stamp)
{
    // Both results are set before the early return, so an empty list yields the same neutral codes
    // as the other overload, without building the planes.
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    if (n < 1)
        return 0;
    const PlaneGroups planes(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize());
    int computed = 0;
    // The return value is the number that indexedOutcodes reports, which can differ from n,
    // whereas the unindexed overload returns n itself.
    planes.withKernel([&](auto outcode) { computed = indexedOutcodes(andCode, orCode, indices, n, stamp, outcode); });
    return computed;
}

// ---- Rotation and clipping ----

void P_PentiumIIIMultiPassPipeline::rotation()
{
    // Transforms the positions in place, so the object-space positions are lost afterwards.
    // Lighting compares positions with the object-space camera and must come before this;
    // convertToVertexBuffer divides by view z and must come after.
    const P_PentiumIIICPUDriver& driver = sseDriver();
    __m128 m[12];
    for (int k = 0; k < 12; ++k)
        m[k] = driver.viewMatrixSplat(k);
    const BlockStore s = store();
    for (int b = firstBlock(); b < endBlock(); ++b) {
        float* r = s.block(b);
        // All three rows are loaded before the inner loop writes any of them. Reading y or z
        // inside the loop would mix new coordinates into the later sums.
        const __m128 x = _mm_load_ps(r), y = _mm_load_ps(r + 4), z = _mm_load_ps(r + 8);
        for (int c = 0; c < 3; ++c) {
            const __m128 v = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m[c]), _mm_mul_ps(y, m[3 + c])), _mm_mul_ps(z, m[6 + c])),
                m[9 + c]);
            _mm_store_ps(r + 4 * c, v);
        }
    }
}

// ---- Lighting ----

void P_PentiumIIIMultiPassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags)
{
    const DirectionalRecord light = loadRecord<DirectionalRecord>(*data);
    const Vec3 camera = m_driver->getCameraInObjectSpace().translation;
    // Works vertex by vertex through the shared scalar formula, unlike lightPoint. The record and
    // camera are copied once, ahead of the loop.
    lightEach([&](const LitVertex& v) { geometry_common::lightDirectional(light, flags, camera, v); });
}

// Four vertices per block, lanes chosen by compare masks, the processor's estimates of 1/sqrt
// and 1/x without refinement; a block with no vertex in range is passed over.
void P_PentiumIIIMultiPassPipeline::lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags)
{
    const PointRecord light = loadRecord<PointRecord>(*data);
    const bool diffuse = flags & LIGHT_DIFFUSE;
    const bool normals = flags & LIGHT_NORMALS;
    // A highlight depends on the angle to the normal, so the specular flag has no effect without
    // normals. If diffuse is off as well, the light adds nothing and the blocks are not visited.
    const bool specular = (flags & LIGHT_SPECULAR) && normals;
    if (!diffuse && !specular)
        return;
    const Vec3 cam = m_driver->getCameraInObjectSpace().translation;
    const __m128 qx = splat(light.position.x), qy = splat(light.position.y), qz = splat(light.position.z);
    const __m128 cx = splat(cam.x), cy = splat(cam.y), cz = splat(cam.z);
    const __m128 falloff2 = splat(light.falloff2), hotspot2 = splat(light.hotspot2);
    const __m128 reciprocal = splat(light.reciprocal), brightness = splat(light.h.brightness);
    const __m128 e = splat(light.h.exponent);
    const __m128 colour[3] = {splat(light.h.colour.r), splat(light.h.colour.g), splat(light.h.colour.b)};
    const __m128 specularColour[3] = {splat(light.h.materialColour.r), splat(light.h.materialColour.g),
                                      splat(light.h.materialColour.b)};
    const BlockStore s = store();
    for (int b = firstBlock(); b < endBlock(); ++b) {
        float* r = s.block(b);
        const __m128 px = _mm_load_ps(r), py = _mm_load_ps(r + 4), pz = _mm_load_ps(r + 8);
        const __m128 lx = _mm_sub_ps(qx, px), ly = _mm_sub_ps(qy, py), lz = _mm_sub_ps(qz, pz);
        const __m128 d2 = dot3(lx, ly, lz, lx, ly, lz);
        // The comparison is strict, so a vertex exactly at the falloff distance is unlit. Working
        // with squared distances avoids a square root for blocks that are out of range.
        const __m128 inRange = _mm_cmplt_ps(d2, falloff2);
        if (none(inRange))
            continue;
        // Full strength up to the hotspot, then a fall that is linear in the squared distance.
        // With hotspot2 = 100, reciprocal = 1/300 and d2 = 250 the factor is 1 - 150/300 = 0.5.
        // Both branches are computed for all lanes and select picks one.
        const __m128 a =
            select(_mm_cmple_ps(d2, hotspot2), one, _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(d2, hotspot2), reciprocal)));
        const __m128 nx = _mm_load_ps(r + 12), ny = _mm_load_ps(r + 16), nz = _mm_load_ps(r + 20);
        const __m128 ba = _mm_mul_ps(brightness, a);
        if (diffuse) {
            __m128 lit = inRange, k;
            if (normals) {
                const __m128 t = dot3(nx, ny, nz, lx, ly, lz);
                lit = _mm_and_ps(inRange, _mm_cmpgt_ps(t, zero));
                // t divided by the distance is the cosine for a normal of unit length. At the
                // light's own position d2 is 0 and the product is not a number, but t is 0 there
                // too, so lit already excludes the lane.
                k = _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_rsqrt_ps(d2), t), ba), one);
            } else {
                // Without normals there is no angle to weigh, so each vertex in range takes the
                // attenuated brightness, capped at 1.
                k = _mm_min_ps(ba, one);
            }
            if (!none(lit)) {
                // Unlit lanes become 0, so the additions below leave their colours unchanged while
                // the whole row is written.
                k = keep(lit, k);
                for (int c = 0; c < 3; ++c) {
                    float* row = r + 4 * (Row::RED + c);
                    // Light is added to what the row holds, so several lights accumulate and the
                    // rows must have their starting colours before the first one.
                    _mm_store_ps(row, _mm_add_ps(_mm_load_ps(row), _mm_mul_ps(colour[c], k)));
                }
            }
        }
        if (specular) {
            const __m128 vx = _mm_sub_ps(cx, px), vy = _mm_sub_ps(cy, py), vz = _mm_sub_ps(cz, pz);
            const __m128 rv = _mm_rsqrt_ps(dot3(vx, vy, vz, vx, vy, vz));
            // A component that is zero stays zero (at the camera the estimate is infinite).
            auto unit = [&](__m128 v) { return keep(_mm_cmpneq_ps(v, zero), _mm_mul_ps(v, rv)); };
            // The unit view vector is stretched to the length of the light vector so that their
            // half sum bisects the angle. For a light vector (3, 0, 0) and a view direction (0, 0,
            // 1) it gives (1.5, 0, 1.5). With unequal lengths the half vector would lean towards
            // the longer one.
            const __m128 length = _mm_rcp_ps(_mm_rsqrt_ps(d2));
            const __m128 hx = _mm_mul_ps(_mm_add_ps(lx, _mm_mul_ps(unit(vx), length)), half);
            const __m128 hy = _mm_mul_ps(_mm_add_ps(ly, _mm_mul_ps(unit(vy), length)), half);
            const __m128 hz = _mm_mul_ps(_mm_add_ps(lz, _mm_mul_ps(unit(vz), length)), half);
            const __m128 sdot = dot3(nx, ny, nz, hx, hy, hz);
            // A half vector of zero gives sdot = 0 and drops the lane here, so the infinite
            // estimate in the cosine below never reaches a colour row.
            const __m128 lit = _mm_and_ps(inRange, _mm_cmpgt_ps(sdot, zero));
            if (!none(lit)) {
                // The cosine from estimates may pass 1, where the factor heads for its pole.
                const __m128 c = _mm_min_ps(_mm_mul_ps(sdot, _mm_rsqrt_ps(dot3(hx, hy, hz, hx, hy, hz))), one);
                const __m128 denominator = _mm_sub_ps(_mm_add_ps(e, c), _mm_mul_ps(e, c));
                const __m128 k = keep(
                    lit, _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(a, c), _mm_rcp_ps(denominator)), brightness), one));
                for (int ch = 0; ch < 3; ++ch) {
                    float* row = r + 4 * (Row::SPECULAR_RED + ch);
                    // Highlights gather in rows of their own, apart from the diffuse sums, so
                    // material terms can use the two separately.
                    _mm_store_ps(row, _mm_add_ps(_mm_load_ps(row), _mm_mul_ps(specularColour[ch], k)));
                }
            }
        }
    }
}

// ---- Colours and conversion ----


void P_PentiumIIIMultiPassPipeline::evaluateColor(unsigned char* out, int stride, P_Material* material,
                                                  P_MaterialInfo::Variable* colourVariable,
                                                  P_MaterialInfo::Variable* alphaVariable)
{
    // A variable pointer may be null. Its term count then has to be 0, because the general path
    // below reads terms as soon as the count is positive.
    const int colourTerms = termCount(colourVariable);
    const int alphaTerms = termCount(alphaVariable);
    // Accumulators and operands carry over from block to block within the call; a multiply
    // scales by the processor's estimate of 1/255.
    const BlockColourConstants constants(materialColoursOf(*material));
    const __m128 inverse255 = _mm_rcp_ps(splat(255.0f));
    const BlockStore s = store();
    if (BlockColourEvaluator::blockIndependent(colourVariable, false)
        && BlockColourEvaluator::blockIndependent(alphaVariable, true)) {
        // Nothing carries over: the words planned once for the call, rounded.
        const P_MaterialInfo::Variable none;
        // A null variable is replaced by the empty one, so the plan always receives two valid
        // references.
        const BlockWordPlan plan(colourVariable ? *colourVariable : none, alphaVariable ? *alphaVariable : none,
                                 constants, inverse255, false);
        for (int b = firstBlock(); b < endBlock(); ++b) {
            // The plan reads consecutive rows from RED onwards, so the order of the colour rows in
            // the block is part of its contract.
            const __m128* rows = reinterpret_cast<const __m128*>(s.block(b) + 4 * Row::RED);
            uint32_t words[4];
            plan.words(words, rows, constants);
            for (uint32_t word : words) {
                // All four words are written even when the last block is only partly used, so each
                // output needs room for whole blocks. stride counts bytes here, and memcpy works
                // for any alignment of out.
                std::memcpy(out, &word, sizeof word);
                out += stride;
            }
        }
        return;
    }
    BlockColourEvaluator evaluator(constants, inverse255);
    for (int b = firstBlock(); b < endBlock(); ++b) {
        const float* r = s.block(b);
        auto row = [r](int n) { return _mm_load_ps(r + 4 * n); };
        const BlockColours colours{{row(Row::RED), row(Row::GREEN), row(Row::BLUE)},
                                   row(Row::ALPHA),
                                   {row(Row::SPECULAR_RED), row(Row::SPECULAR_GREEN), row(Row::SPECULAR_BLUE)},
                                   row(Row::FOG)};
        if (colourTerms > 0)
            evaluator.applyColour(colourTerms, colourVariable->terms, colours);
        if (alphaTerms > 0)
            evaluator.applyAlpha(alphaTerms, alphaVariable->terms, colours);
        uint32_t words[4];
        // The words are fetched even if neither variable had terms, so every vertex receives a
        // colour word.
        evaluator.words(words, false);
        for (uint32_t word : words) {
            std::memcpy(out, &word, sizeof word);
            out += stride;
        }
    }
}

void P_PentiumIIIMultiPassPipeline::convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats)
{
    const P_MaterialInfo& info = material->getMaterialInfo();
    // A set is a pair of floats, so 4 floats make 2 sets.
    const int sets = static_cast<int>(texCoordFloats / 2);
    const int stride = static_cast<int>(P_DeviceVertex::sizeFor(sets));
    // The colour words of all passes are written first. The returned pass count is also the number
    // of pointers in out that the loops below use and advance.
    const int passes = evaluatePassColours(out, material, stride);
    // The reference's projection (an exact 1 / z), four vertices at a time.
    const ScreenMapping screen = screenMappingOf(*m_driver);
    const __m128 centreX = splat(screen.centreX), centreY = splat(screen.centreY);
    const __m128 zg = splat(screen.zg), zh = splat(screen.zh);
    const __m128 width = splat(screen.width), height = splat(screen.height);
    const BlockStore s = store();
    const int strideFloats = stride / int(sizeof(float));
    for (int b = firstBlock(); b < endBlock(); ++b) {
        const float* r = s.block(b);
        // The division is exact where lighting uses estimates, since an error here would shift
        // vertices on screen. With x = 2, z = 4 and centreX = 320 the screen x is 0.25 * 2 + 320 =
        // 320.5; y is subtracted because screen y runs downwards.
        const __m128 w = _mm_div_ps(one, _mm_load_ps(r + 8));
        // Screen x, y, depth and w rows, turned into one (x, y, depth, w) per vertex.
        __m128 screen[4] = {clamp(_mm_add_ps(_mm_mul_ps(w, _mm_load_ps(r)), centreX), zero, width),
                            clamp(_mm_sub_ps(centreY, _mm_mul_ps(w, _mm_load_ps(r + 4))), zero, height),
                            _mm_sub_ps(zg, _mm_mul_ps(w, zh)), w};
        _MM_TRANSPOSE4_PS(screen[0], screen[1], screen[2], screen[3]);
        // Limits the last block to its real vertices: with m_currentIndex = 10, block 2 writes
        // min(4, 10 - 8) = 2 of them. Reading further would use texture pointers past the batch.
        const int lanes = std::min(BlockStore::LANES, m_currentIndex - BlockStore::LANES * b);
        for (int l = 0; l < lanes; ++l) {
            const P_VertexBuffer::UV* uv = m_uvPointers[BlockStore::LANES * b + l];
            for (int p = 0; p < passes; ++p) {
                // Each pass repeats the same four position floats and differs in its coordinates
                // and colour. The store is unaligned because the vertex stride need not be a
                // multiple of 16 bytes.
                _mm_storeu_ps(out[p] + P_DeviceVertex::X, screen[l]);
                writeDeviceCoordinates(out[p], info.passes[p], uv, sets);
                out[p] += strideFloats;
            }
        }
    }
    // Over the spare vertices, whose colour words the evaluation wrote.
    const int spare = roundToGranularity(m_currentIndex) - m_currentIndex;
    // With 10 vertices and a granularity of 4, the loop above advanced each pointer by 10 vertices
    // and this adds 2, so the next batch starts at vertex 12.
    for (int p = 0; p < passes; ++p)
        out[p] += spare * strideFloats;
}
