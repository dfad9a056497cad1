/*
 * Reads and writes an archive held in a byte vector, with one position shared by both directions.
 * Reads stop at the end of the bytes, and writes overwrite in place and grow the vector as needed.
 */
#include "yr_core/MemoryArchive.h"

#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

MemoryArchive::MemoryArchive(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

MemoryArchive::MemoryArchive(const void* data, size_t size)
    : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

size_t MemoryArchive::Read(void* buffer, size_t count)
{
    if (m_position >= m_bytes.size())
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_bytes.size() - m_position));
    if (n)
        std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return n;
}

void MemoryArchive::Write(const void* data, size_t count)
{
    if (!count)
        return;
    const uint64_t end = m_position + count;
    try {
        // A position beyond the end leaves a gap of zeros: 3 bytes written at position 6 of 4
        // bytes resize to 9, with bytes 4 and 5 zero.
        if (end > m_bytes.size())
            m_bytes.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        throwOutOfMemory();
    } catch (const std::length_error&) {
        throwOutOfMemory();
    }
    std::memcpy(m_bytes.data() + m_position, data, count);
    m_position = end;
}
