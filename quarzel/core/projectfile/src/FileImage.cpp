#include "FileImage.h"

#include "projectfile/FileCoding.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_Random.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The header is taken from a first window of the image; it must lie inside it.
constexpr size_t kHeaderWindow = 128;

struct ReleaseBlock {
    void operator()(uint8_t* block) const { R_Memory::release(block); }
};
using Block = std::unique_ptr<uint8_t[], ReleaseBlock>;

Block allocateBlock(size_t size)
{
    return Block(static_cast<uint8_t*>(R_Memory::allocate(size)));
}
}

bool FileImage::save(Archive& archive, Struct_FileHeader& header, const char* title,
                     uint32_t kind, size_t capacity,
                     const std::function<void(WriteCursor&)>& writeRecords)
{
    R_Random::srand(static_cast<unsigned>(seedClockSeconds()));
    header.title = title;
    header.kind = kind;
    header.seed = R_Random::rand();
    header.totalLength = 0;

    Block image = allocateBlock(capacity);
    WriteCursor cursor(image.get(), capacity);
    header.write(cursor);
    const size_t bodyStart = cursor.position();
    writeRecords(cursor);
    if (cursor.failed())
        return false;

    const size_t end = cursor.position();
    scrambleBuffer(image.get() + bodyStart, end - bodyStart, header.seed);
    header.bodyCrc = calcCrc32(image.get() + header.size(), end - header.size());
    header.totalLength = static_cast<uint32_t>(end);
    WriteCursor headerCursor(image.get(), bodyStart);
    header.write(headerCursor);

    try {
        archive.Write(image.get(), end);
    } catch (R_Exception*) {
        return false;
    }
    return true;
}

bool FileImage::load(Archive& archive, uint32_t kind, Struct_FileHeader& header,
                     const std::function<void(ReadCursor&)>& readRecords)
{
    // Several images may follow each other in one stream: what the archive holds is what
    // lies behind its position.
    const uint64_t length = archive.GetLength();
    const uint64_t position = archive.GetPosition();
    const uint64_t available = length > position ? length - position : 0;
    const size_t windowSize = static_cast<size_t>(std::min<uint64_t>(kHeaderWindow, available));

    uint8_t window[kHeaderWindow];
    if (archive.Read(window, windowSize) != windowSize)
        return false;
    ReadCursor windowCursor(window, windowSize);
    if (!header.read(windowCursor) || header.headerLength() > windowSize)
        return false;
    // The total length decides how much is allocated and read: it must cover the window and
    // stay within what the archive holds before anything is copied.
    const size_t total = header.totalLength;
    if (total < windowSize || total > available)
        return false;

    Block image = allocateBlock(total);
    std::memcpy(image.get(), window, windowSize);
    const size_t rest = total - windowSize;
    if (archive.Read(image.get() + windowSize, rest) != rest)
        return false;

    if (calcCrc32(image.get() + header.size(), total - header.size()) != header.bodyCrc)
        return false;
    ReadCursor cursor(image.get(), total);
    if (!header.check(cursor) || header.kind != kind)
        return false;

    unscrambleBuffer(image.get() + cursor.position(), total - cursor.position(), header.seed);
    readRecords(cursor);
    return !cursor.failed();
}
