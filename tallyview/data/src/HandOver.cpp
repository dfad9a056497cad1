/*
 * Packs a list of arguments into one block of bytes and unpacks it again. The block is the four
 * magic bytes, a count, then a length and the raw bytes for each argument, with numbers stored low
 * byte first. Both directions apply the same limits on count and length, and the decoder also
 * demands clean UTF-8 and a block that ends exactly after the last argument.
 */
#include "tv_data/HandOver.h"

#include "tv_data/CommonTexts.h"

#include "yr_core/ByteCursor.h"

#include <cstring>

namespace {
const char kMagic[4] = {'T', 'V', 'H', '1'};

void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool get32(ReadCursor& cursor, uint32_t& value)
{
    uint8_t b[4];
    if (!cursor.readBytes(b, 4))
        return false;
    // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
    // bit.
    value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}
}

// An empty result means a limit was exceeded; even an empty list encodes to eight bytes.
std::vector<uint8_t> EncodeHandOver(const std::vector<std::string>& arguments)
{
    if (arguments.size() > kMaxHandOverArguments)
        return {};
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    put32(bytes, static_cast<uint32_t>(arguments.size()));
    for (const std::string& argument : arguments) {
        if (argument.size() > kMaxHandOverArgumentBytes)
            return {};
        put32(bytes, static_cast<uint32_t>(argument.size()));
        bytes.insert(bytes.end(), argument.begin(), argument.end());
    }
    return bytes;
}

std::optional<std::vector<std::string>> DecodeHandOver(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > kMaxHandOverBytes)
        return std::nullopt;
    ReadCursor cursor(bytes.data(), bytes.size());
    char magic[4];
    uint32_t count = 0;
    if (!cursor.readBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !get32(cursor, count) ||
        count > kMaxHandOverArguments)
        return std::nullopt;
    std::vector<std::string> arguments;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        // The length must fit in what remains before the string is built straight from the
        // cursor's memory.
        if (!get32(cursor, length) || length > kMaxHandOverArgumentBytes || length > cursor.remaining())
            return std::nullopt;
        std::string argument(reinterpret_cast<const char*>(cursor.current()), length);
        cursor.skip(length);
        if (!IsCleanUtf8(argument))
            return std::nullopt;
        arguments.push_back(std::move(argument));
    }
    if (cursor.remaining() != 0)
        return std::nullopt;
    return arguments;
}
