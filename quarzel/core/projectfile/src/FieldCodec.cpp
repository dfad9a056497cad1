/*
 * Converts single values to and from their stored bytes: numbers go out exactly as they lie in
 * memory, text as its bytes and a closing NUL. storedTextLength alone decides how much of a text
 * is kept, so other code can compute a stored size that agrees with what putValue writes.
 */
#include "projectfile/FieldCodec.h"

#include <algorithm>
#include <cstring>

namespace {
template <class T>
void putRaw(T field, WriteCursor& cursor)
{
    cursor.writeBytes(&field, sizeof field);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
}

size_t storedTextLength(const std::string& text)
{
    // Without a NUL, find gives npos and the minimum is the full size; an embedded NUL ends the
    // text early, because getValue would stop there too.
    size_t length = std::min(text.find('\0'), text.size());
    if (length > kMaxTextLength) {
        // Cut in front of the character that would straddle the limit.
        length = kMaxTextLength;
        while (length > 0 && isContinuationByte(text[length]))
            --length;
    }
    return length;
}

void getValue(std::string& field, ReadCursor& cursor)
{
    // One byte beyond the limit is searched, so a text of exactly kMaxTextLength bytes still finds
    // its NUL while a longer one fails the cursor.
    const size_t scan = std::min(cursor.remaining(), kMaxTextLength + 1);
    const void* end = scan ? std::memchr(cursor.current(), 0, scan) : nullptr;
    if (!end) {
        cursor.fail();
        return;
    }
    const auto* begin = reinterpret_cast<const char*>(cursor.current());
    field.assign(begin, static_cast<const char*>(end));
    cursor.skip(field.size() + 1);
}

void putValue(uint32_t field, WriteCursor& cursor) { putRaw(field, cursor); }
void putValue(int32_t field, WriteCursor& cursor) { putRaw(field, cursor); }
void putValue(float field, WriteCursor& cursor) { putRaw(field, cursor); }
void putValue(double field, WriteCursor& cursor) { putRaw(field, cursor); }

void putValue(const std::string& field, WriteCursor& cursor)
{
    cursor.writeBytes(field.data(), storedTextLength(field));
    const char terminator = '\0';
    cursor.writeBytes(&terminator, 1);
}
