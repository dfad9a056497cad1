/*
 * Decodes a block of bytes in memory front to back through one cursor, which every read advances.
 * Numbers go through the read template, while raw bytes and texts are measured against what
 * remains before they are copied. Failures all end in refuse, which throws with the file name and
 * byte position, so callers need no error checks.
 */
#include "scene/portal/WorldArchive.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

WorldFormatException::~WorldFormatException() = default;
R_THROW_INSTANCE(WorldFormatException);

WorldArchive::WorldArchive(const void* data, size_t size, const char* fileName)
    : m_cursor(data, size), m_fileName(fileName ? fileName : "")
{
}

void WorldArchive::refuse(const char* reason, ...) const
{
    // Longer reasons are cut to 159 characters.
    char text[160];
    va_list arguments;
    va_start(arguments, reason);
    std::vsnprintf(text, sizeof text, reason, arguments);
    va_end(arguments);
    WorldFormatException e;
    e.setError("%s at byte %zu: %s", m_fileName.c_str(), m_cursor.position(), text);
    R_throw(e);
}

template <class T>
T WorldArchive::read()
{
    T value{};
    if (!m_cursor.readBytes(&value, sizeof value))
        refuse("the file ends early");
    return value;  // the file is little-endian, as is the host
}

int32_t WorldArchive::readInt()
{
    return read<int32_t>();
}

uint32_t WorldArchive::readUnsigned()
{
    return read<uint32_t>();
}

float WorldArchive::readFloat()
{
    return read<float>();
}

double WorldArchive::readDouble()
{
    return read<double>();
}

uint8_t WorldArchive::readByte()
{
    return read<uint8_t>();
}

void WorldArchive::readBytes(void* out, size_t count)
{
    if (count > m_cursor.remaining())
        refuse("%zu bytes wanted, %zu left", count, m_cursor.remaining());
    m_cursor.readBytes(out, count);
}

std::string WorldArchive::readString()
{
    // Lengths up to 254 take one byte; 0xFF announces a 16-bit length, and 0xFFFF there a 32-bit
    // one. Bytes FF 2C 01 give 300.
    uint32_t length = readByte();
    if (length == 0xFF) {
        length = read<uint16_t>();
        if (length == 0xFFFF)
            length = readUnsigned();
    }
    // Checked before the string is allocated, so a corrupt length cannot request gigabytes.
    if (length > m_cursor.remaining())
        refuse("a text of %u characters", length);
    std::string text(length, '\0');
    m_cursor.readBytes(text.data(), length);
    return text;
}

uint32_t WorldArchive::checkCount(int64_t count, size_t itemBytes, const char* what)
{
    // Dividing avoids the overflow that count * itemBytes could cause: with 100 bytes left and
    // 12-byte items, 8 pass and 9 are refused.
    if (count < 0 || (itemBytes > 0 && static_cast<uint64_t>(count) > m_cursor.remaining() / itemBytes))
        refuse("%lld %s", static_cast<long long>(count), what);
    return static_cast<uint32_t>(count);
}
