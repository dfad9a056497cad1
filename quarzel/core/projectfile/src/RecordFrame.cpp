#include "projectfile/RecordFrame.h"

#include "projectfile/FieldCodec.h"

#include "yr_core/R_Allocation.h"

RecordFrame::~RecordFrame() = default;

void RecordFrame::read(ReadCursor& cursor)
{
    getValue(version, cursor);
    getValue(length, cursor);
    const size_t fieldsStart = cursor.position();
    readFields(cursor);
    const size_t used = cursor.position() - fieldsStart;
    // A length short of the fields its version implies means the fields ran into whatever
    // follows the record: the record is not what it claims to be.
    if (cursor.failed() || used > length) {
        cursor.fail();
        return;
    }
    const size_t extra = length - used;
    if (extra > cursor.remaining()) {
        cursor.fail();
        return;
    }
    orOutOfMemory([&] { extraBytes.assign(cursor.current(), cursor.current() + extra); });
    cursor.skip(extra);
}

void RecordFrame::write(WriteCursor& cursor)
{
    version = currentVersion();
    putValue(version, cursor);
    const size_t lengthOffset = cursor.reserve(sizeof length);
    writeFields(cursor);
    cursor.writeBytes(extraBytes.data(), extraBytes.size());
    if (cursor.failed())
        return;
    length = static_cast<uint32_t>(cursor.position() - lengthOffset - sizeof length);
    cursor.patch(lengthOffset, &length, sizeof length);
}
