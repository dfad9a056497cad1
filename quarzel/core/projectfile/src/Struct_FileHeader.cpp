/*
 * Writes and verifies the clear header in front of the records. Reading has two stages: read takes
 * just enough to learn the total length, and check starts again at the front of the whole image
 * and adds the seed, kind and format version.
 */
#include "projectfile/Struct_FileHeader.h"

#include "projectfile/FieldCodec.h"
#include "projectfile/FileCoding.h"

#include "yr_core/R_Crc32.h"

namespace {
// CRC-32 of the title as stored, NUL included.
uint32_t titleCrcOf(const std::string& title)
{
    const char terminator = '\0';
    // The second call continues the title's CRC over the NUL.
    return R_crc32(&terminator, 1, calcCrc32(title.data(), storedTextLength(title)));
}
}

void Struct_FileHeader::write(WriteCursor& cursor)
{
    formatVersion = kFormatVersion;
    titleCrc = titleCrcOf(title);
    putValue(title, cursor);
    putValue(titleCrc, cursor);
    putValue(bodyCrc, cursor);
    putValue(totalLength, cursor);
    putValue(seed, cursor);
    putValue(kind, cursor);
    putValue(formatVersion, cursor);
}

bool Struct_FileHeader::read(ReadCursor& cursor)
{
    getValue(title, cursor);
    getValue(titleCrc, cursor);
    // A wrong title CRC stops the read before the total length is taken.
    if (cursor.failed() || titleCrcOf(title) != titleCrc)
        return false;
    getValue(bodyCrc, cursor);
    getValue(totalLength, cursor);
    return !cursor.failed();
}

bool Struct_FileHeader::check(ReadCursor& cursor)
{
    if (!read(cursor))
        return false;
    getValue(seed, cursor);
    getValue(kind, cursor);
    getValue(formatVersion, cursor);
    return !cursor.failed() && formatVersion == kFormatVersion;
}

size_t Struct_FileHeader::size() const
{
    // The 13 bytes are the NUL and three 4-byte values, title CRC, body CRC and total length; a
    // 3-letter title gives 16, where the body CRC's range begins.
    return storedTextLength(title) + 13;
}
