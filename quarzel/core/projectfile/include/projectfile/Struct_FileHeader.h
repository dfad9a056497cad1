#pragma once
// The header in the clear at the start of project, template and database files:
// title + NUL, title CRC, body CRC, total length, seed, kind, format version.

#include "yr_core/ByteCursor.h"

#include <cstdint>
#include <string>

class Struct_FileHeader {
public:
    static constexpr uint32_t kFormatVersion = 3;
    static constexpr uint32_t kKindProject = 1;
    static constexpr uint32_t kKindTemplate = 2;

    std::string title;
    uint32_t titleCrc = 0;
    uint32_t bodyCrc = 0;
    int32_t seed = 0;
    uint32_t kind = 0;
    uint32_t formatVersion = 0;
    uint32_t totalLength = 0;

    void reset() { *this = Struct_FileHeader(); }
    void copyFrom(const Struct_FileHeader& other) { *this = other; }

    // Sets formatVersion and titleCrc, then writes the seven fields in file order.
    void write(WriteCursor& cursor);
    // Title and title CRC, then body CRC and total length; false on a title CRC mismatch or
    // when the fields do not lie inside the cursor.
    bool read(ReadCursor& cursor);
    // read, then seed, kind and format version; false unless all are there and the version
    // is 3. The kind is the caller's to test.
    bool check(ReadCursor& cursor);

    // Offset of the seed: the part of the header in front of what the body CRC covers.
    size_t size() const;
    // The whole header as written.
    size_t headerLength() const { return size() + 12; }

    bool operator==(const Struct_FileHeader&) const = default;
};
