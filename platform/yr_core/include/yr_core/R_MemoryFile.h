#pragma once
// A file held in memory and read from front to back.
//
// Byte forms, all little-endian: int a signed 32-bit integer, unsigned an unsigned 32-bit
// integer, float an IEEE-754 32-bit float, a vector three floats x, y, z, a string an
// unsigned 32-bit byte count followed by that many bytes (no terminator). A read that would
// pass the end throws R_FileException and leaves the position and the destination unchanged.

#include "yr_core/M_Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>

class R_MemoryFile {
public:
    // The whole file, read through File (which throws when it cannot be read).
    explicit R_MemoryFile(const char* fileName);
    // Over given bytes: with `copy` the memory file keeps a copy of its own, otherwise the
    // caller keeps the bytes alive and unchanged while the memory file reads them. `fileName`
    // names the bytes in messages and for getFilename.
    R_MemoryFile(const void* address, size_t size, bool copy, const char* fileName = "");
    ~R_MemoryFile();
    R_MemoryFile(const R_MemoryFile&) = delete;
    R_MemoryFile& operator=(const R_MemoryFile&) = delete;

    R_MemoryFile& operator>>(int& value);
    R_MemoryFile& operator>>(unsigned& value);
    R_MemoryFile& operator>>(float& value);
    R_MemoryFile& operator>>(M_Vector3Template<float>& value);
    R_MemoryFile& operator>>(std::string& value);
    void read(void* destination, size_t size);

    const void* getAddress() const { return m_address; }
    size_t getSize() const { return m_size; }
    const char* getFilename() const { return m_fileName.c_str(); }
    // Bytes read so far, and bytes left to read.
    size_t getPosition() const { return m_position; }
    size_t getRemaining() const { return m_size - m_position; }

private:
    const unsigned char* take(size_t size);
    uint32_t takeWord();

    const unsigned char* m_address;
    size_t m_size;
    size_t m_position = 0;
    void* m_owned = nullptr;  // R_Memory block when the bytes are ours
    std::string m_fileName;
};
