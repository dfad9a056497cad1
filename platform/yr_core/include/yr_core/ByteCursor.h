#pragma once
// Bounded cursors over an image in memory. Every field of a file is read or written through
// one; a read or write that would leave the buffer fails the cursor instead, and a failed
// cursor stays failed and moves no more. A reader therefore checks failed() once at the end
// rather than after each field.

#include <cstddef>
#include <cstdint>
#include <cstring>

class ReadCursor {
public:
    ReadCursor(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_failed ? 0 : m_size - m_position; }
    const uint8_t* current() const { return m_data + m_position; }

    // Copies `count` bytes out and advances; false (and the cursor failed) when fewer remain.
    // Inline: a file is read field by field, most of them four bytes.
    bool readBytes(void* out, size_t count)
    {
        if (count > remaining()) {
            m_failed = true;
            return false;
        }
        if (count)
            std::memcpy(out, m_data + m_position, count);
        m_position += count;
        return true;
    }
    bool skip(size_t count);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
};

class WriteCursor {
public:
    WriteCursor(void* data, size_t size) : m_data(static_cast<uint8_t*>(data)), m_size(size) {}

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    size_t position() const { return m_position; }
    uint8_t* data() const { return m_data; }

    bool writeBytes(const void* bytes, size_t count);
    // Leaves room for a field that is known only later (a record's length): returns its
    // offset for patch().
    size_t reserve(size_t count);
    // Overwrites bytes already written; fails the cursor outside them.
    void patch(size_t offset, const void* bytes, size_t count);

private:
    uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
};
