#include "QZSFaceIndex.h"

#include <bit>

namespace KF {

namespace {

// Positions compare as numbers: -0 and 0 are the same place.
int compare(const Vector3& a, const Vector3& b)
{
    if (a.x != b.x)
        return a.x < b.x ? -1 : 1;
    if (a.y != b.y)
        return a.y < b.y ? -1 : 1;
    if (a.z != b.z)
        return a.z < b.z ? -1 : 1;
    return 0;
}

// compare's equality alone, without its order.
bool samePlace(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

uint64_t hashOf(const Vector3 (&corners)[3])
{
    uint64_t h = 0;
    for (const Vector3& c : corners) {
        // -0 hashes as 0
        h = (h ^ std::bit_cast<uint32_t>(c.x + 0.0f)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ std::bit_cast<uint32_t>(c.y + 0.0f)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ std::bit_cast<uint32_t>(c.z + 0.0f)) * 0x9E3779B97F4A7C15ull;
    }
    // The slot is taken from the low bits, which the products fill only from below.
    return h ^ (h >> 32);
}

} // namespace

QZSFaceIndex::QZSFaceIndex(stQZSPart& part) : m_part(part)
{
    if (hashed(part.polygons.size()))
        return;
    m_slots.clear();
    sortQZSPart(part);
    m_starts.reserve(part.polygons.size());
    for (const stQZSPolygon& p : part.polygons)
        m_starts.push_back(part.vertices[static_cast<size_t>(p.corners[0].vertex)]);
}

// False when two polygons share all three positions.
bool QZSFaceIndex::hashed(size_t count)
{
    size_t size = 16;
    while (size < count * 2)
        size *= 2;
    m_slots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < count; ++i) {
        const stQZSPolygon& p = m_part.polygons[i];
        const Vector3 corners[3] = {m_part.vertices[static_cast<size_t>(p.corners[0].vertex)],
                                    m_part.vertices[static_cast<size_t>(p.corners[1].vertex)],
                                    m_part.vertices[static_cast<size_t>(p.corners[2].vertex)]};
        size_t slot = hashOf(corners) & mask;
        for (; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
            if (lies(m_part.polygons[static_cast<size_t>(m_slots[slot])], corners))
                return false;
        }
        m_slots[slot] = static_cast<int32_t>(i);
    }
    return true;
}

const stQZSPolygon* QZSFaceIndex::find(const Vector3 (&corners)[3]) const
{
    return m_slots.empty() ? findSorted(corners) : findHashed(corners);
}

bool QZSFaceIndex::lies(const stQZSPolygon& p, const Vector3 (&corners)[3]) const
{
    const Vector3* at = m_part.vertices.data();
    return samePlace(corners[0], at[p.corners[0].vertex]) && samePlace(corners[1], at[p.corners[1].vertex])
           && samePlace(corners[2], at[p.corners[2].vertex]);
}

const stQZSPolygon* QZSFaceIndex::findHashed(const Vector3 (&corners)[3]) const
{
    // Faces mostly come in the library's polygon order, and without twins a polygon that fits is
    // the only one: the one after the last found is tried before the table.
    const std::vector<stQZSPolygon>& polygons = m_part.polygons;
    if (m_next < polygons.size() && lies(polygons[m_next], corners))
        return &polygons[m_next++];
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(corners) & mask; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
        const size_t i = static_cast<size_t>(m_slots[slot]);
        if (lies(polygons[i], corners)) {
            m_next = i + 1;
            return &polygons[i];
        }
    }
    return nullptr;
}

const stQZSPolygon* QZSFaceIndex::findSorted(const Vector3 (&corners)[3]) const
{
    const std::vector<stQZSPolygon>& polygons = m_part.polygons;
    const Vector3& first = corners[0];
    // Polygons run by first corner position, largest first.
    size_t low = 0, high = polygons.size();
    size_t found = polygons.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int c = compare(first, m_starts[mid]);
        if (c == 0) {
            found = mid;
            break;
        }
        if (c > 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (found == polygons.size())
        return nullptr;
    // Only the run of polygons with that first corner can fit.
    const auto startsThere = [&](size_t i) { return compare(first, m_starts[i]) == 0; };
    for (size_t i = found + 1; i-- > 0 && startsThere(i);)
        if (lies(polygons[i], corners))
            return &polygons[i];
    for (size_t i = found + 1; i < polygons.size() && startsThere(i); ++i)
        if (lies(polygons[i], corners))
            return &polygons[i];
    return nullptr;
}

} // namespace KF
