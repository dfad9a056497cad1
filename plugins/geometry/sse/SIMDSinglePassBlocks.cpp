// The SSE single-pass pipeline's polygon runs: facing tests, queueing, the block loop and the
// writing of device vertices.

#include "P_SIMDSinglePassPipeline.h"

#include "BlockColours.h"
#include "BoundingChecks.h"
#include "Culling.h"
#include "DeviceOutput.h"
#include "ObjectInputs.h"
#include "ScreenMapping.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_SourceData.h"
#include "qe_core/P_VirtualObject.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

using namespace geometry_common;
using namespace sse_geometry;

namespace {
// The queue slots after a batch that the lanes of its last block and the look-ahead read.
constexpr int lookAhead = 8;
// The most vertices clipping one triangle against 16 planes can leave, all of them made.
constexpr int madePerTriangle = 19;

int roundUpToBlock(int n)
{
    return (n + P_SIMDSinglePassPipeline::LANES - 1) & ~(P_SIMDSinglePassPipeline::LANES - 1);
}

template <class T>
[[gnu::noinline]] void grow(std::vector<T>& v, size_t size)
{
    v.resize(std::max(size, 2 * v.size()));
}

// The test inline, the growing out of line: the walk asks for room per polygon.
template <class T>
void growTo(std::vector<T>& v, size_t size)
{
    if (v.size() < size)
        grow(v, size);
}
}

// ---- Facing tests ----

P_PolygonBuffer::Polygon* P_SIMDSinglePassPipeline::backfaceCull(int& visible, int& walked,
                                                                P_PolygonBuffer::Polygon* first, P_Material* material)
{
    return cullPolygons(FacingTest::StoredPlaneAboveZero, m_driver->getCameraInObjectSpace().translation, nullptr,
                        {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

P_PolygonBuffer::Polygon* P_SIMDSinglePassPipeline::backfaceCullWithNormalCalculation(
    int& visible, int& walked, P_PolygonBuffer::Polygon* first, P_Material* material)
{
    if (!m_vertexBuffer)
        R_raise("P_SIMDSinglePassPipeline: a corner-normal cull before the object's vertex buffer is known");
    return cullPolygons(FacingTest::CornerNormal, m_driver->getCameraInObjectSpace().translation,
                        m_vertexBuffer->m_pVertex.data(), {m_visible, m_visibleCapacity}, visible, walked, first,
                        material);
}

P_PolygonBuffer::Polygon* P_SIMDSinglePassPipeline::backfaceCullDualSided(int& visible, int& walked,
                                                                         P_PolygonBuffer::Polygon* first,
                                                                         P_Material* material)
{
    return cullPolygons(FacingTest::DualSided, Vec3(), nullptr, {m_visible, m_visibleCapacity}, visible, walked,
                        first, material);
}

// Cull mode 0: the stored plane, a distance of 0 kept. 2: the corner normal on the side the
// reference keeps. Others: no test.
inline bool P_SIMDSinglePassPipeline::facesCamera(const P_PolygonBuffer::Polygon& p, unsigned cullMode,
                                                  const Vec3& camera, bool& previousTested, bool& previousFaces) const
{
    if (cullMode == 0)
        return !(dot(camera, p.normal) + p.d < 0.0f);
    if (cullMode == 2)
        return cornerNormalFacesInRun(p, m_vertexBuffer->m_pVertex.data(), camera, previousTested, previousFaces);
    return true;
}

// ---- Queueing ----

void P_SIMDSinglePassPipeline::growQueues(int slots)
{
    // The slots a batch's blocks cover and the look-ahead after them.
    const size_t need = static_cast<size_t>(roundUpToBlock(slots) + lookAhead);
    growTo(m_vertexQueue, need);
    growTo(m_outcodes, need);
}

void P_SIMDSinglePassPipeline::appendPolygons(P_PolygonBuffer::Polygon** polygons, P_VirtualObject* object,
                                              P_ExecuteBuffer* buffer, unsigned cullMode)
{
    m_pObject = object;
    m_buffer = buffer;
    m_vertexBuffer = &object->getSourceData()->getVertexBuffer();
    // An object wholly inside the view planes needs no outcodes: its polygons go to the buffer
    // at once and its batches run unclipped.
    const M_Vector3Array& normals = m_driver->getObjectPlaneNormal();
    const M_ScalarArray& d = m_driver->getObjectPlaneD();
    const int planes = std::clamp(std::min(normals.getCurrentSize(), d.getCurrentSize()), 0, MAX_PLANES);
    m_boxPlanes = planesReachedByBox(normals, d, planes, object->getBoundingBoxMin(), object->getBoundingBoxMax());
    loadObjectPlanes(normals, d, planes);
    const bool clip = (m_fillFlags & FILL_OUTCODE) != 0 && m_boxPlanes != 0;
    // Each engine vertex takes a slot once in a run: room for all of them first.
    growQueues(m_iQueueEnd + std::min(static_cast<int>(m_vertexBuffer->m_pVertex.size()), SLOT_BUDGET));
    growTo(m_vertexCache, m_vertexBuffer->m_pVertex.size());
    if (clip)
        *polygons = queuePolygons<true>(*polygons, cullMode);
    else
        *polygons = queuePolygons<false>(*polygons, cullMode);
}

template <bool CLIP>
P_PolygonBuffer::Polygon* P_SIMDSinglePassPipeline::queuePolygons(P_PolygonBuffer::Polygon* first, unsigned cullMode)
{
    switch (cullMode) {
    case 0: return queuePolygons<CLIP, 0>(first);
    case 2: return queuePolygons<CLIP, 2>(first);
    default: return queuePolygons<CLIP, 1>(first);
    }
}

template <bool CLIP, unsigned CULL>
P_PolygonBuffer::Polygon* P_SIMDSinglePassPipeline::queuePolygons(P_PolygonBuffer::Polygon* p)
{
    P_ExecuteBuffer& buffer = *m_buffer;
    P_Material* material = buffer.getAppendMaterial();
    const uint32_t stamp = uint32_t(m_objectStamp) << 16;
    const Vec3 camera = m_driver->getCameraInObjectSpace().translation;
    // The queues' ends and the tables' addresses are held in locals over the walk (the corner
    // stores could alias the members, which were read again for every corner); whatever grows
    // a table takes them afresh.
    int queueEnd = m_iQueueEnd;
    int clipBudget = m_clipBudget;
    int cornerEnd = m_queuedCornerEnd;
    int polygonEnd = m_iPolygonQueueEnd;
    int* queue = m_vertexQueue.data();
    size_t queueSize = m_vertexQueue.size();
    uint32_t* cache = m_vertexCache.data();
    size_t cacheSize = m_vertexCache.size();
    int* queued = m_queuedCorners.data();
    size_t queuedSize = m_queuedCorners.size();
    // The corner's slot, a vertex met for the first time taking the next.
    const auto slotOf = [&](int e) {
        // A corner past the object's vertices (a malformed mesh) still gets an entry.
        if (static_cast<size_t>(e) >= cacheSize) {
            growTo(m_vertexCache, static_cast<size_t>(e) + 1);
            cache = m_vertexCache.data();
            cacheSize = m_vertexCache.size();
        }
        uint32_t entry = cache[static_cast<size_t>(e)];
        if ((entry & 0xFFFF0000u) != stamp) {
            entry = stamp | static_cast<uint32_t>(queueEnd);
            cache[static_cast<size_t>(e)] = entry;
            queue[static_cast<size_t>(queueEnd++)] = e;
        }
        return static_cast<int>(entry & 0xFFFF);
    };
    bool previousTested = false;
    bool previousFaces = false;
    int beyondPlane = 0;
    for (; p && p->material == material; p = p->next) {
        _mm_prefetch(reinterpret_cast<const char*>(p->next), _MM_HINT_T0);
        if (p->flags & P_PolygonBuffer::FLAG_SKIP) {
            previousTested = false;
            continue;
        }
        if (!facesCamera(*p, CULL, camera, previousTested, previousFaces))
            continue;
        const int corners = p->getCornerCount();
        // One with every corner beyond one plane would be dropped by the output: its corners
        // need no slots for it. Tested for up to four corners, the lanes of one block (the
        // spare ones repeat the last); a larger one is left to the output.
        if constexpr (CLIP) {
            const int32_t* c = p->vertices;
            const P_VertexBuffer::Vertex* v = m_vertexBuffer->m_pVertex.data();
            const auto beyond = [&](auto last) {
                return lanesBeyondOnePlane({&v[c[0]].position.x, &v[c[std::min(1, int(last))]].position.x,
                                            &v[c[std::min(2, int(last))]].position.x, &v[c[last]].position.x},
                                           beyondPlane);
            };
            // A triangle's lanes without the clamps.
            if (corners == 3 ? beyond(std::integral_constant<int, 2>{})
                             : corners > 0 && corners <= LANES && beyond(corners - 1))
                continue;
        }
        const int made = CLIP ? madePerTriangle * std::max(corners - 2, 0) : 0;
        // A full run leaves the rest for the next (it takes at least one polygon).
        if (queueEnd + clipBudget > 0 && queueEnd + corners + clipBudget + made > SLOT_BUDGET)
            break;
        clipBudget += made;
        // All room first: the corner loop then cannot fail half-way through a polygon. The
        // queues have room unless corners name vertices the buffer does not hold.
        if (static_cast<size_t>(queueEnd + corners + lookAhead) > queueSize) {
            growQueues(queueEnd + corners);
            queue = m_vertexQueue.data();
            queueSize = m_vertexQueue.size();
        }
        // A clipped polygon's flags and slots wait in the corner queue, so the output reads
        // neither its record nor the cache again (clipping finds the corners' engine vertices
        // through the vertex queue); an unclipped one's slots go to the buffer at once, a
        // triangle's from the stack.
        int triangle[3];
        int* local = triangle;
        if constexpr (CLIP) {
            if (static_cast<size_t>(cornerEnd + 1 + corners) > queuedSize) {
                growTo(m_queuedCorners, static_cast<size_t>(cornerEnd + 1 + corners));
                queued = m_queuedCorners.data();
                queuedSize = m_queuedCorners.size();
            }
            queued[cornerEnd] = static_cast<int>(p->flags);
            local = queued + cornerEnd + 1;
        } else if (corners > 3) {
            growTo(m_corners, static_cast<size_t>(corners));
            local = m_corners.data();
        }
        const int32_t* vertices = p->vertices;
        if (corners == 3) {
            // Most polygons: the corners without the loop.
            local[0] = slotOf(vertices[0]);
            local[1] = slotOf(vertices[1]);
            local[2] = slotOf(vertices[2]);
        } else {
            for (int k = 0; k < corners; ++k)
                local[k] = slotOf(vertices[k]);
        }
        if constexpr (CLIP) {
            cornerEnd += 1 + corners;
            ++polygonEnd;
        } else {
            // Its corners are written by processPolygonNoClip, before the buffer draws.
            buffer.appendPolygon(local, p->flags);
        }
    }
    m_iQueueEnd = queueEnd;
    m_clipBudget = clipBudget;
    m_queuedCornerEnd = cornerEnd;
    m_iPolygonQueueEnd = polygonEnd;
    return p;
}

// The lanes' positions all outside one plane, by the block loop's own outcode arithmetic.
// `plane` is tried first and left at the plane found: neighbouring polygons mostly lie beyond
// the same one.
[[gnu::always_inline]] inline bool P_SIMDSinglePassPipeline::lanesBeyondOnePlane(const float* const (&lanes)[LANES],
                                                                                int& plane) const
{
    __m128 x, y, z;
    transposeRows(lanes, x, y, z);
    // No lane with its sign set, inside.
    const auto beyond = [&](int k) { return _mm_movemask_ps(planeDistance(k, x, y, z)) == 0; };
    if (beyond(plane))
        return true;
    for (int k = 0; k < m_planeCount; ++k)
        if (k != plane && beyond(k)) {
            plane = k;
            return true;
        }
    return false;
}

// ---- Block loop ----

void P_SIMDSinglePassPipeline::takeRunInputs(P_VirtualObject* object, P_ExecuteBuffer* buffer)
{
    if (m_setUpPending)
        setUpObject();
    ScreenMapping screen;
    screen.takeDisplaySize();
    m_width = splat(screen.width);
    m_height = splat(screen.height);
    m_pObject = object;
    m_buffer = buffer;
    m_vertexBuffer = &object->getSourceData()->getVertexBuffer();
    m_pAppendMaterial = buffer->getAppendMaterial();
    m_appendColours = materialColoursOf(*m_pAppendMaterial);
    m_appendConstants = BlockColourConstants(m_appendColours);
    m_lightFlags = object->getMaterialLightingFlags();
    m_runsEffects = hasSinglePassEffects(*object, *m_pAppendMaterial);
    m_blockStages = chooseBlockStages();
}

void P_SIMDSinglePassPipeline::reserve(int count)
{
    m_buffer->beginSinglePassPolygon(count, m_ppWritePointers, m_iTexCoordCount);
    planBlockOutput();
}

void P_SIMDSinglePassPipeline::fillBlock(const int* e)
{
    const P_VertexBuffer::Vertex* v = m_vertexBuffer->m_pVertex.data();
    if (m_fillFlags & FILL_NORMAL) {
        loadRows(NORMAL_X, {&v[e[0]].normal.x, &v[e[1]].normal.x, &v[e[2]].normal.x, &v[e[3]].normal.x});
    } else if (m_fillFlags & FILL_CAMERA_NORMAL) {
        const __m128 x = _mm_sub_ps(m_camera[0], load(X)), y = _mm_sub_ps(m_camera[1], load(Y)),
                     z = _mm_sub_ps(m_camera[2], load(Z));
        const __m128 r = rsqrtN(dot3(x, y, z, x, y, z));
        store(NORMAL_X, _mm_mul_ps(x, r));
        store(NORMAL_Y, _mm_mul_ps(y, r));
        store(NORMAL_Z, _mm_mul_ps(z, r));
    }
    fillUVs(e);
    if (m_fillFlags & FILL_DIFFUSE)
        for (int k = 0; k < 4; ++k)
            store(RED + k, m_materialColour[k]);
    if (m_fillFlags & FILL_SPECULAR)
        for (int k = 0; k < 4; ++k)
            store(SPECULAR_RED + k, _mm_setzero_ps());
}

// The four lanes' codes side by side in 16-bit fields of one word: a plane's outside lanes
// (the movemask) spread to bit 0 of their fields, shifted to the plane's bit.
unsigned P_SIMDSinglePassPipeline::computeBlockOutcodes(int firstSlot)
{
    static constexpr auto spread = [] {
        std::array<uint64_t, 16> table{};
        for (unsigned mask = 0; mask < 16; ++mask)
            for (int lane = 0; lane < LANES; ++lane)
                if (mask & (1u << lane))
                    table[mask] |= uint64_t(1) << (16 * lane);
        return table;
    }();
    const __m128 x = load(X), y = load(Y), z = load(Z);
    uint64_t codes = 0;
    for (int k = 0; k < m_planeCount; ++k)
        codes |= spread[~static_cast<unsigned>(_mm_movemask_ps(planeDistance(k, x, y, z))) & 0xF] << m_planeBit[k];
    // The four fields are the block's four queue entries as they lie in memory.
    static_assert(sizeof(m_outcodes[0]) * LANES == sizeof codes, "a block's outcodes fill one word");
    std::memcpy(&m_outcodes[static_cast<size_t>(firstSlot)], &codes, sizeof codes);
    // Every lane outside some plane: no field is zero.
    constexpr uint64_t ones = 0x0001000100010001u, highs = 0x8000800080008000u;
    return ((codes - ones) & ~codes & highs) == 0;
}

void P_SIMDSinglePassPipeline::planBlockOutput()
{
    const P_MaterialInfo& info = m_pAppendMaterial->getMaterialInfo();
    m_passCount = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    // A multiply scales by the constant.
    const __m128 inverse255 = splat(0.003921569f);
    for (int p = 0; p < m_passCount; ++p) {
        const P_MaterialInfo::Pass& pass = info.passes[p];
        PassOutput& o = m_passOutput[p];
        o.writesDiffuse = pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA);
        o.writesSpecular = pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG);
        if (o.writesDiffuse)
            o.diffuse = BlockWordPlan(pass.diffuse, pass.alpha, m_appendConstants, inverse255);
        if (o.writesSpecular)
            o.specular = BlockWordPlan(pass.specular, pass.fog, m_appendConstants, inverse255);
        o.singleUVRecord = std::min(pass.texCoordCount, m_iTexCoordCount) == 1 ? pass.uvIndex[0] : -1;
        o.usual = o.singleUVRecord >= 0 && o.writesDiffuse && o.writesSpecular;
        o.wordsFromRows = o.usual && o.diffuse.fromRowsUnscaled() && o.specular.fromRowsUnscaled();
    }
}

// Inline in the two block loops, its only callers, and its lanes' writing with it: left to
// itself the compiler calls that once per pass of every block.
[[gnu::always_inline]] inline void P_SIMDSinglePassPipeline::writeBlock()
{
    __m128 rhw = rcpN(load(Z));
    __m128 x = clamp(_mm_add_ps(_mm_mul_ps(load(X), rhw), m_centreX), _mm_setzero_ps(), m_width);
    __m128 y = clamp(_mm_sub_ps(m_centreY, _mm_mul_ps(load(Y), rhw)), _mm_setzero_ps(), m_height);
    __m128 z = _mm_sub_ps(m_zg, _mm_mul_ps(rhw, m_zh));
    // Rows to lanes: each lane's screen fields as one device vertex's first four floats.
    _MM_TRANSPOSE4_PS(x, y, z, rhw);
    const __m128 screen[LANES] = {x, y, z, rhw};
    const P_MaterialInfo& info = m_pAppendMaterial->getMaterialInfo();
    const __m128* colourRows = reinterpret_cast<const __m128*>(m_store[RED]);
    const int stride = P_DeviceVertex::fieldsFor(m_iTexCoordCount);
    for (int p = 0; p < m_passCount; ++p) {
        const PassOutput& o = m_passOutput[p];
        uint32_t diffuse[4], specular[4];
        // Read once: the stores below may alias them as far as the compiler knows.
        const int uvRecord = o.singleUVRecord;
        const bool writesDiffuse = o.writesDiffuse, writesSpecular = o.writesSpecular;
        float* out = m_ppWritePointers[p];
        // usual: one coordinate set and both colour words; fromRows: their words from the rows
        // unscaled. Both known without a test.
        const auto writeLanes = [&](auto usual, auto fromRows) __attribute__((always_inline)) {
            constexpr bool USUAL = decltype(usual)::value;
            if (USUAL || writesDiffuse)
                o.diffuse.words<decltype(fromRows)::value>(diffuse, colourRows, m_appendConstants);
            if (USUAL || writesSpecular)
                o.specular.words<decltype(fromRows)::value>(specular, colourRows, m_appendConstants);
            for (int lane = 0; lane < LANES; ++lane) {
                _mm_storeu_ps(out + P_DeviceVertex::X, screen[lane]);
                const P_VertexBuffer::UV* uv = m_blockUV[lane];
                if (!USUAL && uvRecord < 0) {
                    writeDeviceCoordinates(out, info.passes[p], uv, m_iTexCoordCount);
                } else if (uv) {
                    out[P_DeviceVertex::u(0)] = uv[uvRecord].u;
                    out[P_DeviceVertex::v(0)] = uv[uvRecord].v;
                }
                if (USUAL || writesDiffuse)
                    P_DeviceVertex::setColorWord(out, P_DeviceVertex::DIFFUSE, diffuse[lane]);
                if (USUAL || writesSpecular)
                    P_DeviceVertex::setColorWord(out, P_DeviceVertex::SPECULAR, specular[lane]);
                out += stride;
            }
        };
        if (o.wordsFromRows)
            writeLanes(std::true_type{}, std::true_type{});
        else if (o.usual)
            writeLanes(std::true_type{}, std::false_type{});
        else
            writeLanes(std::false_type{}, std::false_type{});
        m_ppWritePointers[p] = out;
    }
}

void P_SIMDSinglePassPipeline::skipVertices(int n)
{
    for (int p = 0; p < m_passCount; ++p)
        m_ppWritePointers[p] += P_DeviceVertex::fieldsFor(m_iTexCoordCount) * n;
    m_buffer->appendVertices(n);
}

void P_SIMDSinglePassPipeline::processPolygonNoClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned)
{
    if (m_setUpPending)
        setUpObject();
    if (m_iQueueEnd == m_iQueueStart)
        return;
    takeRunInputs(object, buffer);
    const int n = m_iQueueEnd - m_iQueueStart + 3;
    reserve(n);
    // The lanes of an incomplete last block repeat the last vertex.
    std::fill_n(m_vertexQueue.begin() + m_iQueueEnd, lookAhead, m_vertexQueue[size_t(m_iQueueEnd - 1)]);
    const BlockStages stages = m_blockStages;
    for (int slot = m_iQueueStart; slot + LANES <= m_iQueueStart + n; slot += LANES) {
        const int* e = &m_vertexQueue[static_cast<size_t>(slot)];
        prefetchVertices(e + LANES);
        loadPositions(e);
        (this->*stages)(e);
        writeBlock();
        buffer->appendVertices(LANES);
    }
    m_iQueueEnd = m_iQueueStart = roundUpToBlock(m_iQueueEnd);
    m_iPolygonQueueStart = m_iPolygonQueueEnd;
    m_queuedCornerEnd = 0;
    m_clipBudget = 0;
}

void P_SIMDSinglePassPipeline::processPolygonClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned)
{
    if (m_boxPlanes == 0) {
        // appendPolygons queued no polygon: nothing to clip.
        processPolygonNoClip(object, buffer, 0);
        return;
    }
    if (m_setUpPending)
        setUpObject();
    if (m_iQueueEnd == m_iQueueStart && m_iPolygonQueueEnd == m_iPolygonQueueStart)
        return;
    takeRunInputs(object, buffer);
    const int count = m_iQueueEnd - m_iQueueStart;
    // The blocks, and the most the queued polygons' clipping can make with its padding: room
    // first, however many vertices clipping makes.
    reserve(count + 3 + m_clipBudget + 3);
    if (count > 0) {
        std::fill_n(m_vertexQueue.begin() + m_iQueueEnd, lookAhead, m_vertexQueue[size_t(m_iQueueEnd - 1)]);
        // Blocks with every lane outside a plane are never referred to: a row of them is passed
        // over in one step.
        int skipped = 0;
        const BlockStages stages = m_blockStages;
        for (int slot = m_iQueueStart; slot < m_iQueueEnd; slot += LANES) {
            const int* e = &m_vertexQueue[static_cast<size_t>(slot)];
            prefetchVertices(e + LANES);
            loadPositions(e);
            if (computeBlockOutcodes(slot)) {
                skipped += LANES;
                continue;
            }
            if (skipped > 0) {
                skipVertices(skipped);
                skipped = 0;
            }
            (this->*stages)(e);
            buffer->appendVertices(LANES);
            writeBlock();
        }
        if (skipped > 0)
            skipVertices(skipped);
    }
    m_iQueueEnd = roundUpToBlock(m_iQueueEnd);
    m_clipMade = 0;
    const int* queued = m_queuedCorners.data();
    // Held in a local: the buffer's stores could alias the member as far as the compiler knows.
    const uint16_t* outcodes = m_outcodes.data();
    for (int q = m_iPolygonQueueStart; q < m_iPolygonQueueEnd; ++q) {
        const auto flags = static_cast<unsigned>(*queued);
        const int corners = static_cast<int>(flags & P_PolygonBuffer::CORNER_MASK);
        const int* corner = queued + 1;
        queued += 1 + corners;
        unsigned orCode = 0, andCode = 0xFFFF;
        if (corners == 3) {
            // Most polygons: their codes without the loop and its exit the predictor misses
            // where triangles and larger polygons mix.
            const unsigned a = outcodes[corner[0]], b = outcodes[corner[1]], c = outcodes[corner[2]];
            orCode = a | b | c;
            andCode = a & b & c;
        } else {
            for (int k = 0; k < corners; ++k) {
                orCode |= outcodes[corner[k]];
                andCode &= outcodes[corner[k]];
            }
        }
        if (andCode != 0)
            continue;
        if (orCode == 0) {
            buffer->appendPolygon(corner, flags);
            continue;
        }
        clipFan(corner, corners, orCode);
    }
    // What clipping made, padded to a whole block.
    if (m_pendingClipCount > 0)
        writeClipBlock();
    const int pad = (LANES - m_clipMade % LANES) % LANES;
    buffer->appendVertices(m_clipMade + pad);
    m_iQueueEnd += pad;
    m_iPolygonQueueStart = m_iPolygonQueueEnd;
    m_queuedCornerEnd = 0;
    m_iQueueStart = m_iQueueEnd;
    m_clipBudget = 0;
}
