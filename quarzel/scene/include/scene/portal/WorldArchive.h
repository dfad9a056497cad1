#pragma once
// Reading a world file: the framework archive's byte forms, bounded by the bytes in memory.
// Little-endian 32-bit integers and floats, 64-bit doubles, single bytes, and strings of a byte
// length that escalates through 0xFF to a 16-bit length and through 0xFFFF to a 32-bit length,
// followed by the characters. A read past the end, or a count that the bytes left cannot hold,
// throws WorldFormatException naming the file and the offset.

#include <yr_core/ByteCursor.h>
#include <yr_core/R_Exception.h>

#include <cstdint>
#include <string>

class WorldFormatException : public R_Exception {
public:
    ~WorldFormatException() override;
};

class WorldArchive {
public:
    WorldArchive(const void* data, size_t size, const char* fileName);

    int32_t readInt();
    uint32_t readUnsigned();
    float readFloat();
    double readDouble();
    uint8_t readByte();
    std::string readString();
    void readBytes(void* out, size_t count);

    // A count of items of at least itemBytes bytes each that the bytes left can hold; refused
    // otherwise (and when negative).
    uint32_t checkCount(int64_t count, size_t itemBytes, const char* what);

    size_t position() const { return m_cursor.position(); }
    size_t remaining() const { return m_cursor.remaining(); }
    const std::string& fileName() const { return m_fileName; }

    // "<file> at byte <offset>: <reason>".
    [[noreturn]] __attribute__((format(printf, 2, 3))) void refuse(const char* reason, ...) const;

private:
    template <class T>
    T read();

    ReadCursor m_cursor;
    std::string m_fileName;
};

R_THROW_EXTERN(WorldFormatException);
