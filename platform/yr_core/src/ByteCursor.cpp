/*
 * Moves bounds-checked positions through a caller's bytes, turning an overrun into a failure flag
 * instead of an access outside the buffer. In WriteCursor the flag is sticky: after one failure
 * writeBytes, reserve and patch all leave the buffer alone.
 */
#include "yr_core/ByteCursor.h"

#include <cstring>

bool ReadCursor::skip(size_t count)
{
    if (count > remaining()) {
        m_failed = true;
        return false;
    }
    m_position += count;
    return true;
}

bool WriteCursor::writeBytes(const void* bytes, size_t count)
{
    if (m_failed || count > m_size - m_position) {
        m_failed = true;
        return false;
    }
    if (count)
        std::memcpy(m_data + m_position, bytes, count);
    m_position += count;
    return true;
}

size_t WriteCursor::reserve(size_t count)
{
    const size_t offset = m_position;
    if (m_failed || count > m_size - m_position)
        m_failed = true;
    else
        m_position += count;
    return offset;
}

void WriteCursor::patch(size_t offset, const void* bytes, size_t count)
{
    // Patching reaches just bytes already written or reserved: at position 6, offset 4 takes 2
    // bytes but not 3.
    if (m_failed || offset > m_position || count > m_position - offset) {
        m_failed = true;
        return;
    }
    std::memcpy(m_data + offset, bytes, count);
}
