/*
 * Stores vertices as parallel arrays indexed by vertex number, so whatever appends must extend all
 * of them. Position, smoothing and UV links are circular lists held as next indices, where a lone
 * vertex points to itself, and m_pNext chains the vertices up to NONE. Each vertex owns
 * MAX_UV_SETS consecutive records in one store, and the cached pointers into it must be rebuilt
 * whenever the store moves.
 */
#include "qe_core/P_VertexBuffer.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

P_VertexBuffer::P_VertexBuffer(const P_VertexBuffer& other)
{
    *this = other;
}

P_VertexBuffer& P_VertexBuffer::operator=(const P_VertexBuffer& other)
{
    if (this == &other)
        return *this;
    m_pVertex = other.m_pVertex;
    m_pNext = other.m_pNext;
    m_pUVCount = other.m_pUVCount;
    m_pPositionLink = other.m_pPositionLink;
    m_pSmoothingLink = other.m_pSmoothingLink;
    m_pUVLink = other.m_pUVLink;
    m_pMaterial = other.m_pMaterial;
    m_pStatus = other.m_pStatus;
    m_uvStore = other.m_uvStore;
    // The copied store lies elsewhere, so the pointers are rebuilt, not copied; repointUVs goes by
    // this array's size, hence the resize first.
    m_pUVPointer.resize(m_pVertex.size());
    repointUVs();
    // The batch counter restarts at 0, so stamps carried over could match a later batch by
    // accident.
    for (Vertex& v : m_pVertex)
        v.stamp = 0;
    m_stampBatches = 0;
    return *this;
}

void P_VertexBuffer::nextBatchStamps(unsigned& outcodeStamp, unsigned& appendStamp)
{
    // Stamps live in the upper 16 bits, the first pair being 0x10000 and 0x20000. Once the next
    // pair would exceed 0xFFFF, the numbers start again, and old stamps must be wiped or they
    // would look current.
    if (m_stampBatches + 2 > 0xFFFF) {
        for (Vertex& v : m_pVertex)
            v.stamp = 0;
        m_stampBatches = 0;
    }
    outcodeStamp = (m_stampBatches + 1) << 16;
    appendStamp = (m_stampBatches + 2) << 16;
    m_stampBatches += 2;
}

void P_VertexBuffer::grow(int count)
{
    // Each ring array is appended with its final values rather than zero-filled and written
    // again: a new vertex is alone on every ring, so one run of indices serves all three and,
    // shifted by one, the chain.
    const int first = getCount();
    const int end = first + count;
    const auto size = static_cast<size_t>(end);
    m_pVertex.resize(size);
    m_pUVCount.resize(size, 0);
    m_pMaterial.resize(size, nullptr);
    m_pStatus.resize(size, 0);
    m_pPositionLink.resize(size);
    const auto added = m_pPositionLink.begin() + first;
    // With 3 vertices and 2 added, the rings gain 3, 4 and the chain gains 4, NONE.
    std::iota(added, m_pPositionLink.end(), first);
    m_pSmoothingLink.insert(m_pSmoothingLink.end(), added, m_pPositionLink.end());
    m_pUVLink.insert(m_pUVLink.end(), added, m_pPositionLink.end());
    m_pNext.insert(m_pNext.end(), added + 1, m_pPositionLink.end());
    m_pNext.push_back(NONE);
    const UV* before = m_uvStore.data();
    m_uvStore.resize(size * MAX_UV_SETS);
    // Runs before the new pointers are appended, so it corrects just the existing ones.
    if (m_uvStore.data() != before)
        repointUVs();
    for (size_t i = static_cast<size_t>(first); i < size; ++i)
        m_pUVPointer.push_back(&m_uvStore[i * MAX_UV_SETS]);
}

void P_VertexBuffer::repointUVs()
{
    for (size_t i = 0; i < m_pUVPointer.size(); ++i)
        m_pUVPointer[i] = &m_uvStore[i * MAX_UV_SETS];
}

void P_VertexBuffer::reserve(int count)
{
    // The capacity of m_pVertex stands for that of the other arrays.
    if (count <= 0 || static_cast<size_t>(count) <= m_pVertex.capacity())
        return;
    const size_t n = static_cast<size_t>(count);
    m_pVertex.reserve(n);
    m_pNext.reserve(n);
    m_pUVPointer.reserve(n);
    m_pUVCount.reserve(n);
    m_pPositionLink.reserve(n);
    m_pSmoothingLink.reserve(n);
    m_pUVLink.reserve(n);
    m_pMaterial.reserve(n);
    m_pStatus.reserve(n);
    const UV* before = m_uvStore.data();
    m_uvStore.reserve(n * MAX_UV_SETS);
    if (m_uvStore.data() != before)
        repointUVs();
}

int P_VertexBuffer::allocate(int count)
{
    if (count < 0) {
        R_raise("Cannot allocate %d vertices", count);
    }
    const int first = getCount();
    if (count == 0)
        return first;
    makeRoom(count);
    grow(count);
    // The old last vertex still ends in NONE, so the chain has to be joined to the new run.
    if (first > 0)
        m_pNext[first - 1] = first;
    return first;
}

void P_VertexBuffer::makeRoom(int count)
{
    // Grow geometrically so that duplicating vertices one by one stays linear.
    const size_t needed = m_pVertex.size() + static_cast<size_t>(count);
    // With room for 100, needing 101 reserves 200; reserving the exact count each time would copy
    // everything on each call.
    if (needed > m_pVertex.capacity())
        reserve(static_cast<int>(std::max(needed, m_pVertex.capacity() * 2)));
}

int P_VertexBuffer::duplicate(int vertex)
{
    // Appended with the copied values directly: one vertex does not pay for the bulk path's
    // runs of indices.
    makeRoom(1);
    const int copy = getCount();
    // Taken out first: appending to the store may move it.
    UV uvs[MAX_UV_SETS];
    std::copy_n(m_pUVPointer[vertex], MAX_UV_SETS, uvs);
    m_pVertex.push_back(m_pVertex[vertex]);
    m_pUVCount.push_back(m_pUVCount[vertex]);
    m_pMaterial.push_back(m_pMaterial[vertex]);
    // Status starts at 0 and the copy sits alone on its rings; it is not linked to its source, so
    // a caller wanting that must join them.
    m_pStatus.push_back(0);
    m_pPositionLink.push_back(copy);
    m_pSmoothingLink.push_back(copy);
    m_pUVLink.push_back(copy);
    // Relies on the buffer not being empty, which holds because the source vertex exists. The copy
    // goes to the end of the chain, not behind its source.
    m_pNext.back() = copy;
    m_pNext.push_back(NONE);
    const UV* before = m_uvStore.data();
    m_uvStore.insert(m_uvStore.end(), std::begin(uvs), std::end(uvs));
    if (m_uvStore.data() != before)
        repointUVs();
    m_pUVPointer.push_back(&m_uvStore[static_cast<size_t>(copy) * MAX_UV_SETS]);
    return copy;
}

void P_VertexBuffer::noSuchSet(int set)
{
    R_raise("Texture coordinate set %d does not exist (a vertex has %d)", set, MAX_UV_SETS);
}

bool P_VertexBuffer::isOnRing(const std::vector<int>& ring, int a, int b)
{
    int v = a;
    do {
        if (v == b)
            return true;
        v = ring[v];
    } while (v != a);
    return false;
}

void P_VertexBuffer::join(std::vector<int>& ring, int a, int b)
{
    // Swapping the successors of members of two different rings splices them into one.
    if (!isOnRing(ring, a, b))
        std::swap(ring[a], ring[b]);
}

void P_VertexBuffer::leave(std::vector<int>& ring, int vertex)
{
    // Links run one way, so the predecessor is found by walking round. A lone vertex is its own
    // predecessor and stays unchanged.
    int before = vertex;
    while (ring[before] != vertex)
        before = ring[before];
    ring[before] = ring[vertex];
    ring[vertex] = vertex;
}
