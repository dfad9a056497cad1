/*
 * Stores polygons as records in m_pPolygon, their corners in separate integer blocks, and their
 * order as a chain linked through the records. allocate appends to the chain, groupByMaterial
 * relinks it without moving a record, and markSamePlanes flags neighbours in the resulting order.
 * getRuns caches where each material run starts, so code here that changes the chain also clears
 * m_runs. The links and corner pointers are raw addresses into this storage, so records and blocks
 * must stay put while in use.
 */
#include "qe_core/P_PolygonBuffer.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

P_PolygonBuffer::P_PolygonBuffer(const P_PolygonBuffer& other)
{
    copyFrom(other);
}

P_PolygonBuffer& P_PolygonBuffer::operator=(const P_PolygonBuffer& other)
{
    // Self-assignment would clear the source before it was copied.
    if (this != &other) {
        m_pPolygon.clear();
        m_cornerBlocks.clear();
        m_nextCorner = nullptr;
        m_cornersLeft = 0;
        m_first = m_last = nullptr;
        m_runs.clear();
        copyFrom(other);
    }
    return *this;
}

void P_PolygonBuffer::copyFrom(const P_PolygonBuffer& other)
{
    // Every record in one block and every corner in another, each written once.
    m_pPolygon.reserve(other.m_pPolygon.size());
    size_t corners = 0;
    for (const Polygon& source : other.m_pPolygon)
        corners += static_cast<size_t>(source.getCornerCount());
    if (corners > 0) {
        m_cornerBlocks.emplace_back(new int32_t[corners]);
        m_nextCorner = m_cornerBlocks.back().get();
    }
    // The block is sized to fit exactly, so the next allocate on this copy starts a new one.
    m_cornersLeft = 0;
    for (const Polygon& source : other.m_pPolygon) {
        Polygon& polygon = m_pPolygon.emplace_back(source);
        // The copied record still points at the source's corners until this redirects it.
        polygon.vertices = m_nextCorner;
        m_nextCorner = std::copy_n(source.vertices, source.getCornerCount(), m_nextCorner);
    }
    // The chain mostly runs in store order; where it does not (a reordered chain), the copy is
    // the record at the original's index.
    const auto copyOf = [&](const Polygon* original) { return &m_pPolygon[other.m_pPolygon.indexOf(original)]; };
    auto source = other.m_pPolygon.begin();
    for (auto polygon = m_pPolygon.begin(); polygon != m_pPolygon.end(); ++polygon, ++source) {
        const auto after = std::next(source);
        if (!source->next)
            polygon->next = nullptr;
        else if (after != other.m_pPolygon.end() && source->next == &*after)
            polygon->next = &*std::next(polygon);
        else
            polygon->next = copyOf(source->next);
    }
    m_first = other.m_first ? copyOf(other.m_first) : nullptr;
    m_last = other.m_last ? copyOf(other.m_last) : nullptr;
}

P_PolygonBuffer::Polygon* P_PolygonBuffer::allocate(int corners, P_Material* material)
{
    if (corners < 3 || corners > MAX_CORNERS) {
        R_raise("A polygon needs 3 to %d corners, not %d", MAX_CORNERS, corners);
    }
    const auto count = static_cast<size_t>(corners);
    if (m_cornersLeft < count) {
        // A polygon's corners must be contiguous, so any rest of the old block stays unused. After
        // reserve(1000) the new block holds 3000 corners, enough for 1000 triangles; without a
        // reservation a triangle gets a block of 1024.
        const size_t size = std::max({count, m_nextBlockSize, size_t(1024)});
        m_cornerBlocks.emplace_back(new int32_t[size]);  // each polygon zeroes its own corners
        m_nextCorner = m_cornerBlocks.back().get();
        m_cornersLeft = size;
        m_nextBlockSize = 0;
    }
    Polygon& polygon = m_pPolygon.emplace_back();
    polygon.material = material;
    polygon.vertices = m_nextCorner;
    m_nextCorner = std::fill_n(m_nextCorner, count, 0);
    m_cornersLeft -= count;
    // The corner count goes into flags, so later changes there must keep its bits, as
    // markSamePlanes does.
    polygon.flags = static_cast<uint32_t>(corners);
    if (m_last)
        m_last->next = &polygon;
    else
        m_first = &polygon;
    m_last = &polygon;
    m_runs.clear();
    return &polygon;
}

void P_PolygonBuffer::reserve(int count)
{
    if (count > 0) {
        m_pPolygon.reserve(static_cast<size_t>(count));
        m_nextBlockSize = 3 * static_cast<size_t>(count);
    }
}

void P_PolygonBuffer::sortByMaterial()
{
    // Grouping comes first because the plane flag compares a polygon with its predecessor in the
    // final chain.
    groupByMaterial();
    markSamePlanes();
}

void P_PolygonBuffer::groupByMaterial()
{
    // Grouped by the material's rank of first appearance, each group in chain order: a stable
    // sort by rank, done as one counting pass. A run of one material is looked up once.
    std::vector<std::pair<size_t, Polygon*>> chain;
    std::unordered_map<const P_Material*, size_t> group;
    for (Polygon* p = m_first; p; p = p->next) {
        const bool sameRun = !chain.empty() && chain.back().second->material == p->material;
        // emplace leaves a known material's rank alone, so chain materials A, A, B, A get ranks 0,
        // 0, 1, 0.
        chain.emplace_back(sameRun ? chain.back().first : group.emplace(p->material, group.size()).first->second, p);
    }
    if (chain.empty())
        return;
    // Counts are stored one slot up, so the running sum turns them into each group's first
    // position: ranks 0, 0, 1, 0 give 0, 3, 4, and B lands at index 3 after the three A's.
    std::vector<size_t> start(group.size() + 1, 0);
    for (const auto& [rank, polygon] : chain)
        ++start[rank + 1];
    for (size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<Polygon*> sorted(chain.size());
    for (const auto& [rank, polygon] : chain)
        sorted[start[rank]++] = polygon;
    for (size_t i = 0; i + 1 < sorted.size(); ++i)
        sorted[i]->next = sorted[i + 1];
    sorted.back()->next = nullptr;
    m_first = sorted.front();
    m_last = sorted.back();
    m_runs.clear();
}

void P_PolygonBuffer::markSamePlanes()
{
    const Polygon* before = nullptr;
    for (Polygon* p = m_first; p; before = p, p = p->next) {
        // The comparison is exact, and the first polygon never matches. Clearing the flag
        // otherwise removes marks left from an earlier order.
        const bool same = before && before->normal == p->normal && before->d == p->d;
        p->flags = same ? (p->flags | FLAG_SAME_PLANE) : (p->flags & ~FLAG_SAME_PLANE);
    }
}

const std::vector<P_PolygonBuffer::Run>& P_PolygonBuffer::getRuns()
{
    // Built on first use after a clear; a material that returns later in an ungrouped chain starts
    // another run.
    if (m_runs.empty())
        for (const Polygon* p = m_first; p; p = p->next)
            if (m_runs.empty() || m_runs.back().material != p->material)
                m_runs.push_back({p, p->material});
    return m_runs;
}
