/*
 * Reads binary data in sequence from a block of memory, which is a loaded file, a private copy or
 * the caller's own bytes. The extraction operators and read all go through take, which checks the
 * bounds, hands out a pointer into the block and moves the position on. Reading past the end
 * raises R_FileException and leaves the position where it was. Without a copy the caller must keep
 * the bytes alive as long as this object reads them.
 */
#include "yr_core/R_MemoryFile.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Memory.h"

#include <cstring>

R_MemoryFile::R_MemoryFile(const char* fileName) : m_fileName(fileName ? fileName : "")
{
    m_owned = File->load(fileName, &m_size);
    m_address = static_cast<const unsigned char*>(m_owned);
}

R_MemoryFile::R_MemoryFile(const void* address, size_t size, bool copy, const char* fileName)
    : m_address(static_cast<const unsigned char*>(address)), m_size(size), m_fileName(fileName ? fileName : "")
{
    if (copy) {
        m_owned = R_Memory::allocate(size);
        R_Memory::copy(m_owned, address, size);
        m_address = static_cast<const unsigned char*>(m_owned);
    }
}

R_MemoryFile::~R_MemoryFile()
{
    R_Memory::release(m_owned);
}

const unsigned char* R_MemoryFile::take(size_t size)
{
    // The position never passes the size, so the subtraction cannot wrap, whereas adding size to
    // the position could.
    if (size > m_size - m_position) {
        R_raise<R_FileException>("Read past the end of %s: %zu bytes wanted at offset %zu of %zu",
                                 m_fileName.empty() ? "a memory file" : m_fileName.c_str(), size, m_position, m_size);
    }
    const unsigned char* bytes = m_address + m_position;
    m_position += size;
    return bytes;
}

uint32_t R_MemoryFile::takeWord()
{
    const unsigned char* b = take(4);
    // Assembled byte by byte as little-endian, so neither the host's byte order nor alignment
    // matters: 2C 01 00 00 gives 300.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

R_MemoryFile& R_MemoryFile::operator>>(int& value)
{
    value = static_cast<int>(takeWord());
    return *this;
}

R_MemoryFile& R_MemoryFile::operator>>(unsigned& value)
{
    value = takeWord();
    return *this;
}

R_MemoryFile& R_MemoryFile::operator>>(float& value)
{
    const uint32_t bits = takeWord();
    // Copying the bits keeps the stored pattern; a cast would convert the integer's value instead.
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}

R_MemoryFile& R_MemoryFile::operator>>(M_Vector3Template<float>& value)
{
    // All three or none: the position moves only once the whole vector is there.
    if (m_size - m_position < 12)
        take(12);
    *this >> value.x >> value.y >> value.z;
    return *this;
}

R_MemoryFile& R_MemoryFile::operator>>(std::string& value)
{
    const size_t start = m_position;
    const uint32_t length = takeWord();
    if (length > m_size - m_position) {
        // Going back before the length word makes the failed read leave no trace. With 10 bytes
        // left and a stored length of 20, 6 remain after the word, so take(24) is tried against 10
        // and raises the error.
        m_position = start;
        take(size_t(4) + length);
    }
    const unsigned char* bytes = take(length);
    value.assign(reinterpret_cast<const char*>(bytes), length);
    return *this;
}

void R_MemoryFile::read(void* destination, size_t size)
{
    const unsigned char* bytes = take(size);
    R_Memory::copy(destination, bytes, size);
}
