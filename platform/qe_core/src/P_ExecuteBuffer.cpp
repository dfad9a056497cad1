/*
 * Gathers vertices and polygon corners into runs and draws each run once per material pass.
 * Opening a run reserves room in the current slot and locks the driver's buffers; the caller
 * writes through the returned pointers; end unlocks, settles the corners and draws. Runs follow
 * one another within a slot, so corners count from the run's first vertex until they are moved to
 * slot numbers. Polygons that name unwritten vertices are counted and dropped. A frame observer,
 * when present, receives a copy of what is drawn.
 */
#include "qe_core/P_ExecuteBuffer.h"

#include "qe_core/P_Statistics.h"

#include "qe_core/P_ActionObject.h"
#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_FrameObserver.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_PolygonBuffer2.h"
#include "qe_core/P_StaticBuffers.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr int kMinimumCapacity = 256;
int g_sortMethod = P_ExecuteBuffer::SORT_SUBMISSION;

// The run's device vertices as they are written, kept while a frame observer watches: copied
// out of the driver's buffers before every unlock, since a relock may hand out other memory.
struct RunCapture {
    float* pointers[P_ExecuteBuffer::MAX_BUFFERS] = {};
    int passes = 0;
    int lockedFrom = 0;  // slot vertex number the pointers start at
    int stride = 0;      // floats a vertex
    std::vector<float> vertices[P_ExecuteBuffer::MAX_BUFFERS];

    // A new run empties the copies; a further batch of the same run keeps them, so its vertices
    // are added behind the earlier ones.
    void locked(float** writePointers, int passCount, int sets, int from, bool newRun)
    {
        passes = passCount;
        stride = P_DeviceVertex::fieldsFor(sets);
        lockedFrom = from;
        for (int p = 0; p < passes; ++p) {
            pointers[p] = writePointers[p];
            if (newRun)
                vertices[p].clear();
        }
    }
    // Keeps the vertices written through the current pointers, up to slot vertex `end`.
    void collect(int end)
    {
        // Going from slot vertex 100 to 140 with a stride of 8 copies 320 floats from each pass.
        // An end before the start copies nothing.
        const size_t floats = static_cast<size_t>(std::max(end - lockedFrom, 0)) * static_cast<size_t>(stride);
        for (int p = 0; p < passes; ++p)
            if (pointers[p])
                vertices[p].insert(vertices[p].end(), pointers[p], pointers[p] + floats);
        // Moving the start stops a repeated call with the same end from copying twice. The
        // pointers stay put, so more vertices need a new lock first.
        lockedFrom = end;
    }
};

// Shared by all execute buffers, so it can follow only one observed run at a time.
RunCapture g_capture;

// Four entries a step: a run's corners move to the slot's numbers once per run, and the
// compiler leaves the plain loop scalar.
void addToAll(uint32_t* entries, size_t count, uint32_t value)
{
    const __m128i add = _mm_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    // Unaligned loads and stores are used because the array need not start on a 16-byte boundary.
    // Of 10 entries, 8 are handled here and 2 by the loop below.
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(entries + i);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), add));
    }
    for (; i < count; ++i)
        entries[i] += value;
}

}  // namespace

P_ExecuteBuffer::~P_ExecuteBuffer() = default;

// At least doubles the storage, so repeated appends stay cheap: a list of 256 that needs 257 grows
// to 512. Only the first m_size entries carry over; the rest stay uninitialised.
void P_ExecuteBuffer::IndexList::grow(size_t need)
{
    const size_t capacity = std::max({need, 2 * m_capacity, size_t(kMinimumCapacity)});
    std::unique_ptr<uint32_t[]> grown(new uint32_t[capacity]);
    std::copy(m_data.get(), m_data.get() + m_size, grown.get());
    m_data = std::move(grown);
    m_capacity = capacity;
}

// The setting is global and applies to all execute buffers.
void P_ExecuteBuffer::setSortMethod(int method)
{
    g_sortMethod = method;
}

int P_ExecuteBuffer::getSortMethod()
{
    return g_sortMethod;
}

// Calls after the first do nothing until deallocate, whatever slot count they ask for. Runs call
// this on opening, so buffers can also be made on demand.
void P_ExecuteBuffer::allocate(int slots)
{
    if (m_allocated)
        return;
    m_slots.assign(static_cast<size_t>(slots < 1 ? 1 : slots), Slot{});
    m_currentSlot = 0;
    DRV_allocateBuffers();
    m_allocated = true;
}

void P_ExecuteBuffer::deallocate()
{
    if (!m_allocated)
        return;
    // An open run must be unlocked before its buffers are released.
    finishRender();
    DRV_deallocateBuffers();
    // With capacity and buffer count back at their defaults, the slots no longer claim room in the
    // released buffers.
    for (Slot& slot : m_slots)
        slot = Slot{};
    m_allocated = false;
}

// Closes a render without drawing: an open run is only unlocked, and its pending polygons are
// counted as refused. Call end first if the run should appear.
void P_ExecuteBuffer::finishRender()
{
    if (!m_allocated)
        return;
    if (m_inRun)
        DRV_unlockBuffers(m_currentSlot, m_passes);
    m_inRun = false;
    refusePending();
    reportRefused();
    // The next render writes from the start, as into new buffers.
    for (Slot& slot : m_slots)
        slot.written = 0;
    m_material = nullptr;
}

// Grows the slot when it has too few vertices or too few streams. With 200 written, a capacity of
// 256 and 100 more wanted, 300 are needed and 512 are requested. Callers check beforehand that the
// need fits the slot limit, since the capacity is capped there.
void P_ExecuteBuffer::reserve(int passes, int vertices)
{
    Slot& slot = getSlot(m_currentSlot);
    const int needed = slot.written + vertices;
    if (needed > slot.capacity || passes > slot.bufferCount) {
        const int capacity = std::min(MAX_SLOT_VERTICES, std::max({needed, slot.capacity * 2, kMinimumCapacity}));
        DRV_resizeBuffers(std::max(passes, slot.bufferCount), capacity);
    }
}

// Draws the previous run if one is open, then drops polygons appended outside a run, so the new
// run starts with no corners.
void P_ExecuteBuffer::begin(P_Material* material, int vertices, float**& writePointers, int& texCoordSets)
{
    if (m_inRun)
        end();
    refusePending();
    open(material, vertices, writePointers, texCoordSets);
}

void P_ExecuteBuffer::open(P_Material* material, int vertices, float**& writePointers, int& texCoordSets)
{
    if (vertices < 0 || vertices > MAX_SLOT_VERTICES)
        R_raise("P_ExecuteBuffer: a run holds up to 65536 vertices (%d)", vertices);
    allocate();
    m_material = material;
    const int passes = material ? material->getMaterialInfo().passCount : 0;
    // Every run has a stream to write into, even one whose material draws nothing.
    m_passes = std::clamp(passes, 1, MAX_BUFFERS);
    Slot& slot = getSlot(m_currentSlot);
    // Starts over at the front when the run does not fit behind the last one: 60000 written plus
    // 10000 wanted passes 65536, so the run begins at 0.
    if (slot.written + vertices > MAX_SLOT_VERTICES)
        slot.written = 0;  // what the slot held is drawn already
    reserve(m_passes, vertices);
    m_runFirst = slot.written;
    m_runVertices = 0;
    m_runReserved = vertices;
    DRV_lockBuffers(m_currentSlot, m_passes, writePointers, texCoordSets);
    m_inRun = true;
    if (P_FrameObserver::current())
        g_capture.locked(writePointers, m_passes, texCoordSets, m_runFirst, true);
}

// Opens a run or extends the open one. Unlike begin, it neither ends the current run nor drops
// pending polygons, so several batches are drawn together by one end.
void P_ExecuteBuffer::beginSinglePassPolygon(int vertices, float**& writePointers, int& texCoordSets)
{
    if (!m_inRun) {
        // Polygons appended before the run opened are its own.
        open(m_material, vertices, writePointers, texCoordSets);
        return;
    }
    // A further batch of the same object: its vertices follow the run's, numbered on from them.
    const int total = m_runVertices + vertices;
    if (vertices < 0 || m_runFirst + total > MAX_SLOT_VERTICES)
        R_raise("P_ExecuteBuffer: an object's single-pass vertices exceed a 16-bit index (%d)", m_runFirst + total);
    // Must come before the unlock, while the pointers are still valid.
    if (P_FrameObserver::current())
        g_capture.collect(m_runFirst + m_runVertices);
    DRV_unlockBuffers(m_currentSlot, m_passes);
    Slot& slot = getSlot(m_currentSlot);
    // The next lock starts behind what was really written, not behind what was reserved. With a
    // run start of 100 and 40 written, a batch of 20 starts at 140 and the run's reservation
    // becomes 60.
    slot.written = m_runFirst + m_runVertices;
    reserve(m_passes, vertices);
    m_runReserved = total;
    DRV_lockBuffers(m_currentSlot, m_passes, writePointers, texCoordSets);
    if (P_FrameObserver::current())
        g_capture.locked(writePointers, m_passes, texCoordSets, slot.written, false);
}

void P_ExecuteBuffer::settlePolygons()
{
    // A corner that names no vertex the run has written would draw whatever the buffer held there.
    const auto written = static_cast<uint32_t>(m_runVertices);
    const auto first = static_cast<uint32_t>(m_runFirst);
    // The largest corner settles the whole run in one comparison, so polygons are checked one by
    // one only when at least one is bad.
    if (m_largestCorner < written) {
        // Every polygon is drawn: the run's numbers only move to the slot's.
        if (first != 0)
            addToAll(m_indices.data(), m_indices.size(), first);
        m_polygonStarts.clear();
        m_largestCorner = 0;
        return;
    }
    // Compacts in place: the write position never passes the read position. With 4 vertices
    // written and a start of 100, corners 0, 1, 2 become 100, 101, 102, while a polygon naming
    // corner 4 is dropped.
    size_t kept = 0;
    for (size_t p = 0; p < m_polygonStarts.size(); ++p) {
        const size_t from = m_polygonStarts[p];
        const size_t to = p + 1 < m_polygonStarts.size() ? m_polygonStarts[p + 1] : m_indices.size();
        if (!std::all_of(m_indices.begin() + from, m_indices.begin() + to,
                         [written](uint32_t corner) { return corner < written; })) {
            ++m_refusedInRun;
            ++m_refused;
            continue;
        }
        for (size_t i = from; i < to; ++i)
            m_indices.data()[kept++] = first + m_indices.data()[i];
    }
    m_indices.shrink(kept);
    m_polygonStarts.clear();
    m_largestCorner = 0;
}

// Drops pending polygons that have no finished run to belong to, adding them to both the run's
// count and the running total.
void P_ExecuteBuffer::refusePending()
{
    m_refusedInRun += static_cast<int>(m_polygonStarts.size());
    m_refused += static_cast<int>(m_polygonStarts.size());
    m_polygonStarts.clear();
    m_indices.clear();
    m_largestCorner = 0;
}

// Writes one line for the whole run, not one per polygon, and resets only the run's count.
void P_ExecuteBuffer::reportRefused()
{
    if (m_refusedInRun)
        Sys->verbose("P_ExecuteBuffer: %d polygons not drawn: a corner names no vertex written in the run\n",
                     m_refusedInRun);
    m_refusedInRun = 0;
}

// The order is fixed: copy for the observer, unlock, settle corners, then draw. Without an open
// run it only discards and reports what is pending.
void P_ExecuteBuffer::end()
{
    if (!m_inRun) {
        refusePending();
        reportRefused();
        return;
    }
    m_inRun = false;
    P_FrameObserver* observer = P_FrameObserver::current();
    if (observer)
        g_capture.collect(m_runFirst + m_runVertices);
    DRV_unlockBuffers(m_currentSlot, m_passes);
    settlePolygons();
    reportRefused();
    // Checked after the unlock, so raising does not leave the buffers locked.
    if (m_runVertices > m_runReserved)
        R_raise("P_ExecuteBuffer: more vertices written than reserved (%d)", m_runVertices);
    getSlot(m_currentSlot).written = m_runFirst + m_runVertices;
    const int count = getIndexCount();
    // The material's own pass count is used here, not m_passes, which is at least 1 even for a
    // material that draws nothing.
    const int passes = m_material ? m_material->getMaterialInfo().passCount : 0;
    if (count > 0 && passes > 0 && observer && m_material) {
        std::vector<uint32_t> runIndices(m_indices.begin(), m_indices.end());
        // The captured vertices start at the run's first vertex, so the slot offset is taken off
        // again for the observer.
        for (uint32_t& index : runIndices)
            index -= static_cast<uint32_t>(m_runFirst);
        for (int pass = 0; pass < std::min(passes, MAX_BUFFERS); ++pass)
            observer->drawn(*m_material, pass, g_capture.vertices[pass].data(), m_runVertices, g_capture.stride,
                            runIndices.data(), count);
    }
    if (count > 0 && passes > 0) {
        // The range includes its last index, hence count - 1, and is packed once for all passes.
        DRV_packIndices(0, count - 1);
        for (int pass = 0; pass < std::min(passes, MAX_BUFFERS); ++pass) {
            DRV_setPass(m_material, pass);
            DRV_changeMaterial(m_material, pass);
            // Lives until the end of this iteration and so covers the draw call.
            const P_MaterialSwitchGuard switches(*m_material);
            DRV_drawIndexed(0, count, pass);
            ++m_draws;
        }
        // Counted once per run, while draws count per pass: 12 indices in two passes add 4
        // triangles and 2 draws.
        m_triangles += count / 3;
    }
    m_indices.clear();
}

void P_ExecuteBuffer::setCameraConstants(P_VirtualObject* object, P_Camera*, int space)
{
    if (!m_renderer || !object)
        return;
    if (space == SPACE_WORLD)
        m_renderer->setUpWorld(*object);
    else
        m_renderer->setUpObject(*object);
}

// Turns the pipeline's collected geometry into one complete run and draws it. It needs a material
// from an earlier run and does nothing without one.
void P_ExecuteBuffer::convertToVertexBuffer(P_MultiPassPipeline& pipeline)
{
    if (!m_material)
        return;
    const int spare = pipeline.round();
    const int first = pipeline.getFirstIndex();
    const int count = pipeline.getCurrentIndex() - first;
    float** writePointers = nullptr;
    int sets = 0;
    // Reserves the spare vertices from round as well, though only count are appended and may be
    // named by corners.
    begin(m_material, count + spare, writePointers, sets);
    pipeline.convertToVertexBuffer(writePointers, m_material, unsigned(2 * sets));
    appendVertices(count);
    int corners[P_PolygonBuffer::MAX_CORNERS];
    for (int i = 0; i < P_PolygonBuffer2::m_polygonPosition; ++i) {
        const P_PolygonBuffer2::Polygon& polygon = P_PolygonBuffer2::getPolygons()[i];
        // The upper bound protects the fixed corner array; fewer than three corners enclose no
        // area.
        if (polygon.vertexCount < 3 || polygon.vertexCount > P_PolygonBuffer::MAX_CORNERS)
            continue;
        // Pipeline indices count from the start of the static buffers, run corners from 0: with
        // first at 12, index 14 becomes corner 2.
        for (int c = 0; c < polygon.vertexCount; ++c)
            corners[c] = P_PolygonBuffer2::getIndices()[polygon.firstIndex + c] - first;
        appendPolygon(corners, unsigned(polygon.vertexCount));
    }
    end();
    // Comes last, because the polygons and indices above are read from the shared buffers until
    // the run is built.
    P_StaticBuffers::reset();
}
