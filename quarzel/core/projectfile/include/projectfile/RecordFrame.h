#pragma once
// What the five records of a project have in common: their own version, their length, and
// the bytes a newer version wrote behind the fields this program knows. A record is read
// field by field as far as its stored version goes; whatever follows within its length is
// kept as extra bytes and written back behind the current fields, under the current version.

#include "yr_core/ByteCursor.h"

#include <cstdint>
#include <vector>

class RecordFrame {
public:
    uint32_t version;
    // Bytes that follow the length field up to the end of the record, extra bytes included.
    uint32_t length = 0;
    std::vector<uint8_t> extraBytes;

    virtual ~RecordFrame();

    // Fails the cursor when the record does not fit its length or its image, or a count
    // exceeds its array.
    void read(ReadCursor& cursor);
    // Writes the current version with every field; fails the cursor when the buffer is too
    // small or a count exceeds its array.
    void write(WriteCursor& cursor);

    uint32_t extraCount() const { return static_cast<uint32_t>(extraBytes.size()); }

    bool operator==(const RecordFrame&) const = default;

protected:
    explicit RecordFrame(uint32_t currentVersion) : version(currentVersion) {}
    RecordFrame(const RecordFrame&) = default;
    RecordFrame(RecordFrame&&) = default;
    RecordFrame& operator=(const RecordFrame&) = default;
    RecordFrame& operator=(RecordFrame&&) = default;

    virtual uint32_t currentVersion() const = 0;
    virtual void readFields(ReadCursor& cursor) = 0;
    virtual void writeFields(WriteCursor& cursor) = 0;

    // reset: every field cleared and the extra bytes freed; the version stays.
    template <class Record>
    static void resetRecord(Record& record)
    {
        const uint32_t keptVersion = record.version;
        record = Record();
        record.version = keptVersion;
    }
    // copyFrom: every field and the extra bytes; version and length stay.
    template <class Record>
    static void copyRecord(Record& to, const Record& from)
    {
        const uint32_t keptVersion = to.version;
        const uint32_t keptLength = to.length;
        to = from;
        to.version = keptVersion;
        to.length = keptLength;
    }
};
