#include "qe_core/P_StreamExecuteBuffer.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

P_StreamExecuteBuffer::~P_StreamExecuteBuffer() = default;

int P_StreamExecuteBuffer::DRV_allocateBuffers()
{
    m_vertexBuffers.assign(static_cast<size_t>(getSlotCount()) * MAX_BUFFERS, nullptr);
    std::fill(std::begin(m_writePointers), std::end(m_writePointers), nullptr);
    return 0;
}

void P_StreamExecuteBuffer::DRV_deallocateBuffers()
{
    for (void*& buffer : m_vertexBuffers) {
        if (buffer)
            deallocateVertexBuffer(buffer);
        buffer = nullptr;
    }
    m_vertexBuffers.clear();
    std::fill(std::begin(m_writePointers), std::end(m_writePointers), nullptr);
}

void P_StreamExecuteBuffer::DRV_lockBuffers(int slot, int count, float**& writePointers, int& texCoordSets)
{
    count = std::clamp(count, 0, MAX_BUFFERS);
    const size_t base = static_cast<size_t>(slot) * MAX_BUFFERS;
    const int written = getSlot(slot).written;
    for (int b = 0; b < MAX_BUFFERS; ++b) {
        void* buffer = m_vertexBuffers[base + static_cast<size_t>(b)];
        if (b < count) {
            if (buffer && !m_writePointers[b]) {
                unsigned size = 0;
                if (float* memory = lockVertexBuffer(buffer, size))
                    m_writePointers[b] = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(memory) +
                                                                  static_cast<size_t>(m_vertexSize) * written);
            }
        } else if (buffer && m_writePointers[b]) {
            unlockVertexBuffer(buffer);
            m_writePointers[b] = nullptr;
        }
    }
    writePointers = m_writePointers;
    // The sets the buffers were made with: asking the driver would read its capability record,
    // out of the caches by the time a run is locked.
    texCoordSets = P_DeviceVertex::setsFor(m_vertexSize);
}

void P_StreamExecuteBuffer::DRV_unlockBuffers(int slot, int count)
{
    count = std::clamp(count, 0, MAX_BUFFERS);
    const size_t base = static_cast<size_t>(slot) * MAX_BUFFERS;
    for (int b = 0; b < count; ++b) {
        void* buffer = m_vertexBuffers[base + static_cast<size_t>(b)];
        if (buffer && m_writePointers[b]) {
            unlockVertexBuffer(buffer);
            m_writePointers[b] = nullptr;
        }
    }
}

void P_StreamExecuteBuffer::packIndices(uint32_t* list, int size, int first, int last)
{
    const int start = first & ~1;
    const int end = (last + 2) & ~1;
    auto entry = [&](int p) { return p < size ? list[p] : 0u; };
    // The pairs wholly in the list without the bounds test, then any pair past its end.
    const int whole = std::max(start, std::min(end, size & ~1));
    int p = start;
    // Eight entries a step: each keeps its low half (sign-extended, so that the signed packing
    // cannot saturate). Both loads come before the store, which lands below the next entries read.
    for (; p + 8 <= whole; p += 8) {
        const auto* from = reinterpret_cast<const __m128i*>(list + p);
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(from), 16), 16);
        const __m128i high = _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(from + 1), 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + p / 2), _mm_packs_epi32(low, high));
    }
    for (; p < whole; p += 2)
        list[p / 2] = (list[p] & 0xFFFFu) | (list[p + 1] << 16);
    for (; p < end; p += 2)
        list[p / 2] = (entry(p) & 0xFFFFu) | (entry(p + 1) << 16);
}

void P_StreamExecuteBuffer::DRV_packIndices(int first, int last)
{
    packIndices(getIndices(), getIndexCount(), first, last);
}

void P_StreamExecuteBuffer::DRV_resizeBuffers(int count, int vertices)
{
    count = std::clamp(count, 0, MAX_BUFFERS);
    Slot& slot = getSlot(getCurrentSlot());
    const size_t base = static_cast<size_t>(getCurrentSlot()) * MAX_BUFFERS;
    void* created[MAX_BUFFERS] = {};
    try {
        for (int b = 0; b < count; ++b)
            created[b] = allocateVertexBuffer(vertices);
    } catch (...) {
        // The slot keeps its old buffers.
        for (void* buffer : created)
            if (buffer)
                deallocateVertexBuffer(buffer);
        throw;
    }
    const int kept = std::min(count, slot.bufferCount);
    for (int b = 0; b < kept; ++b) {
        void* old = m_vertexBuffers[base + static_cast<size_t>(b)];
        if (!old)
            continue;
        unsigned newSize = 0, oldSize = 0;
        float* to = lockVertexBuffer(created[b], newSize);
        float* from = lockVertexBuffer(old, oldSize);
        // Only what the slot has written is kept: the rest of the old buffer was never filled.
        const size_t kept = static_cast<size_t>(m_vertexSize) * static_cast<size_t>(std::max(slot.written, 0));
        if (to && from)
            std::memcpy(to, from, std::min({size_t(newSize), size_t(oldSize), kept}));
        if (to)
            unlockVertexBuffer(created[b]);
        if (from)
            unlockVertexBuffer(old);
    }
    for (int b = 0; b < MAX_BUFFERS; ++b) {
        void*& entry = m_vertexBuffers[base + static_cast<size_t>(b)];
        if (entry)
            deallocateVertexBuffer(entry);
        entry = created[b];
        m_writePointers[b] = nullptr;  // pointed into the old buffers
    }
    slot.capacity = vertices;
    slot.bufferCount = count;
}
