#include "qe_core/P_PolygonBuffer.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

P_PolygonBuffer::P_PolygonBuffer(const P_PolygonBuffer& other)
{
    copyFrom(other);
}

P_PolygonBuffer& P_PolygonBuffer::operator=(const P_PolygonBuffer& other)
{
    if (this != &other) {
        m_pPolygon.clear();
        m_cornerBlocks.clear();
        m_nextCorner = nullptr;
        m_cornersLeft = 0;
        m_first = m_last = nullptr;
        copyFrom(other);
    }
    return *this;
}

void P_PolygonBuffer::copyFrom(const P_PolygonBuffer& other)
{
    std::vector<std::pair<const Polygon*, Polygon*>> copyOf;  // each original beside its copy, in store order
    copyOf.reserve(other.m_pPolygon.size());
    for (const Polygon& source : other.m_pPolygon) {
        Polygon* polygon = allocate(source.getCornerCount(), source.material);
        std::copy_n(source.vertices, source.getCornerCount(), polygon->vertices);
        polygon->flags = source.flags;
        polygon->normal = source.normal;
        polygon->d = source.d;
        copyOf.emplace_back(&source, polygon);
    }
    // The chain mostly runs in store order; where it does not (a reordered chain), the copy is
    // found by the original's address.
    const auto byOriginal = [](const auto& a, const auto& b) { return std::less<const Polygon*>()(a.first, b.first); };
    std::vector<std::pair<const Polygon*, Polygon*>> byAddress;
    const auto copy = [&](const Polygon* source, size_t guess) -> Polygon* {
        if (!source)
            return nullptr;
        if (guess < copyOf.size() && copyOf[guess].first == source)
            return copyOf[guess].second;
        if (byAddress.empty()) {
            byAddress = copyOf;
            std::sort(byAddress.begin(), byAddress.end(), byOriginal);
        }
        return std::lower_bound(byAddress.begin(), byAddress.end(), std::pair<const Polygon*, Polygon*>(source, nullptr),
                                byOriginal)
            ->second;
    };
    m_first = copy(other.m_first, 0);
    m_last = copy(other.m_last, copyOf.size() - 1);
    for (size_t i = 0; i < copyOf.size(); ++i)
        copyOf[i].second->next = copy(copyOf[i].first->next, i + 1);
}

P_PolygonBuffer::Polygon* P_PolygonBuffer::allocate(int corners, P_Material* material)
{
    if (corners < 3 || corners > MAX_CORNERS) {
        R_raise("A polygon needs 3 to %d corners, not %d", MAX_CORNERS, corners);
    }
    const auto count = static_cast<size_t>(corners);
    if (m_cornersLeft < count) {
        const size_t size = std::max({count, m_nextBlockSize, size_t(1024)});
        m_cornerBlocks.push_back(std::make_unique<int32_t[]>(size));
        m_nextCorner = m_cornerBlocks.back().get();
        m_cornersLeft = size;
        m_nextBlockSize = 0;
    }
    Polygon& polygon = m_pPolygon.emplace_back();
    polygon.material = material;
    polygon.vertices = m_nextCorner;
    m_nextCorner += count;
    m_cornersLeft -= count;
    polygon.flags = static_cast<uint32_t>(corners);
    if (m_last)
        m_last->next = &polygon;
    else
        m_first = &polygon;
    m_last = &polygon;
    return &polygon;
}

void P_PolygonBuffer::reserve(int count)
{
    if (count > 0)
        m_nextBlockSize = 3 * static_cast<size_t>(count);
}

void P_PolygonBuffer::sortByMaterial()
{
    // Grouped by the material's rank of first appearance, each group in chain order: a stable
    // sort by rank, done as one counting pass. A run of one material is looked up once.
    std::vector<std::pair<size_t, Polygon*>> chain;
    std::unordered_map<const P_Material*, size_t> group;
    for (Polygon* p = m_first; p; p = p->next) {
        const bool sameRun = !chain.empty() && chain.back().second->material == p->material;
        chain.emplace_back(sameRun ? chain.back().first : group.emplace(p->material, group.size()).first->second, p);
    }
    if (chain.empty())
        return;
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
    markSamePlanes();
}

void P_PolygonBuffer::markSamePlanes()
{
    const Polygon* before = nullptr;
    for (Polygon* p = m_first; p; before = p, p = p->next) {
        const bool same = before && before->normal == p->normal && before->d == p->d;
        p->flags = same ? (p->flags | FLAG_SAME_PLANE) : (p->flags & ~FLAG_SAME_PLANE);
    }
}
