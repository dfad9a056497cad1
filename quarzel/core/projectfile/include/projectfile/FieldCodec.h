#pragma once
// Encoding of single fields in project and template files: little-endian numbers with no
// alignment, texts as their bytes followed by one NUL, typed values as their 4-byte amount.
// Texts are UTF-8; the length limit counts bytes.

#include "projectfile/ValueUnits.h"
#include "yr_core/ByteCursor.h"

#include <bit>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "fields are copied byte for byte in little-endian order");

constexpr size_t kMaxTextLength = 1024;

// Bytes a text occupies in a file before its NUL: up to its first NUL, cut to kMaxTextLength
// at a character boundary so that every written text can be read back.
size_t storedTextLength(const std::string& text);

namespace FieldCodec {
// A number the cursor cannot give leaves the field as it was. Inline: every number of every
// record is read through here.
template <class T>
void getRaw(T& field, ReadCursor& cursor)
{
    T value;
    if (cursor.readBytes(&value, sizeof value))
        field = value;
}
}

inline void getValue(uint32_t& field, ReadCursor& cursor) { FieldCodec::getRaw(field, cursor); }
inline void getValue(int32_t& field, ReadCursor& cursor) { FieldCodec::getRaw(field, cursor); }
inline void getValue(float& field, ReadCursor& cursor) { FieldCodec::getRaw(field, cursor); }
inline void getValue(double& field, ReadCursor& cursor) { FieldCodec::getRaw(field, cursor); }
// Fails the cursor when no NUL follows within kMaxTextLength bytes.
void getValue(std::string& field, ReadCursor& cursor);

template <class Amount, uint32_t TypeNumber>
void getValue(TypedValue<Amount, TypeNumber>& field, ReadCursor& cursor)
{
    getValue(field.value, cursor);
}

void putValue(uint32_t field, WriteCursor& cursor);
void putValue(int32_t field, WriteCursor& cursor);
void putValue(float field, WriteCursor& cursor);
void putValue(double field, WriteCursor& cursor);
void putValue(const std::string& field, WriteCursor& cursor);

template <class Amount, uint32_t TypeNumber>
void putValue(const TypedValue<Amount, TypeNumber>& field, WriteCursor& cursor)
{
    putValue(field.value, cursor);
}
