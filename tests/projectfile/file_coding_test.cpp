/*
 * Checks the lowest layer of the file format by itself: the CRC, the seeded scrambler, the cursors
 * that move values in and out of a byte buffer, and the tables that turn stored amounts into shown
 * ones. The text tests go through `encoded` and `decoded`, which give each value a cursor of its
 * own and report how many bytes it took. The cursors signal trouble by a failed state, so the
 * tests ask for that state after the calls.
 */
#include "projectfile/FieldCodec.h"
#include "projectfile/FileCoding.h"
#include "projectfile/ValueUnits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

TEST(FileCoding, Crc32IsTheStandardOne)
{
    EXPECT_EQ(calcCrc32("123456789", 9), 0xCBF43926u);
}

TEST(FileCoding, UnscrambleUndoesScrambleForAnySeed)
{
    std::vector<uint8_t> plain(3000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 / 5);
    // Zero and the start value that replaces it are the special pair. The rest reach both ends of
    // the int32 range, where INT32_MIN has no positive counterpart and would expose sign handling
    // in the generator.
    for (int32_t seed : {0, 1, 32767, -1, INT32_MIN, INT32_MAX, ScramblerConstants::zeroSeedStart}) {
        std::vector<uint8_t> bytes = plain;
        scrambleBuffer(bytes.data(), bytes.size(), seed);
        // Without this, a scrambler that does nothing would pass the round trip.
        EXPECT_NE(bytes, plain) << seed;
        unscrambleBuffer(bytes.data(), bytes.size(), seed);
        EXPECT_EQ(bytes, plain) << seed;
    }
}

TEST(FileCoding, SeedZeroScramblesAsItsFixedStartValueAndSeedsDiffer)
{
    // Equal fill bytes leave the seed as the only thing that can tell the buffers apart.
    std::vector<uint8_t> zero(64, 0xA5), start(64, 0xA5), other(64, 0xA5);
    scrambleBuffer(zero.data(), zero.size(), 0);
    scrambleBuffer(start.data(), start.size(), ScramblerConstants::zeroSeedStart);
    scrambleBuffer(other.data(), other.size(), 1);
    EXPECT_EQ(zero, start);
    EXPECT_NE(zero, other);
}

namespace {
std::vector<uint8_t> encoded(const std::string& text)
{
    std::vector<uint8_t> buffer(4096);
    WriteCursor cursor(buffer.data(), buffer.size());
    putValue(text, cursor);
    buffer.resize(cursor.position());
    return buffer;
}

std::string decoded(const std::vector<uint8_t>& bytes, size_t* consumed = nullptr)
{
    ReadCursor cursor(bytes.data(), bytes.size());
    // No case stores this text, so a failed read that touches its target shows. SIZE_MAX marks the
    // failure, as no position reaches it.
    std::string text = "previous";
    getValue(text, cursor);
    if (consumed)
        *consumed = cursor.failed() ? SIZE_MAX : cursor.position();
    return text;
}
}

TEST(FieldCodec, TextsAreWrittenWithOneNulAndCutToTheLimitAtACharacterBoundary)
{
    const std::string e = "\xc3\xa9";  // two bytes in UTF-8
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string(1024, 'x'), std::string(1024, 'x')},
        {std::string(1025, 'x'), std::string(1024, 'x')},
        {std::string(5000, 'x'), std::string(1024, 'x')},
        // é would occupy bytes 1023 and 1024: it goes whole.
        {std::string(1023, 'x') + e + "yz", std::string(1023, 'x')},
        {std::string(1022, 'x') + e + "yz", std::string(1022, 'x') + e},
        // A NUL inside the text would end it early in the file; the rest is not written.
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = encoded(c.text);
        // The limit counts bytes without the NUL: 1022 x and the two-byte é make exactly 1024 and
        // stay, while 1023 x and é would make 1025, so é goes with all that follows it.
        ASSERT_EQ(bytes.size(), c.stored.size() + 1) << c.text.size();
        EXPECT_EQ(bytes.back(), 0);
        size_t consumed = 0;
        EXPECT_EQ(decoded(bytes, &consumed), c.stored);
        EXPECT_EQ(consumed, bytes.size());
    }
}

TEST(FieldCodec, TextWithoutTerminatorInReachFailsTheCursor)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"ends without NUL", std::vector<uint8_t>(10, 'x')},
        {"empty", {}},
        {"1025 bytes before the NUL", [] {
             // A NUL is present, but at index 1025. Index 1024 is the last place where the reader
             // accepts one.
             std::vector<uint8_t> b(1025, 'x');
             b.push_back(0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        size_t consumed = 0;
        EXPECT_EQ(decoded(c.bytes, &consumed), "previous") << c.what;
        EXPECT_EQ(consumed, SIZE_MAX) << c.what;
    }
}

TEST(FieldCodec, CursorsFailAtTheirBoundsAndStayFailed)
{
    uint8_t buffer[6] = {1, 0, 0, 0, 2, 0};
    ReadCursor in(buffer, sizeof buffer);
    uint32_t a = 0, b = 77;
    getValue(a, in);
    getValue(b, in);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 77u) << "a short field leaves its value";
    EXPECT_TRUE(in.failed());
    // Two bytes were still unread, but a failed cursor reports none, so a loop over the remaining
    // bytes ends.
    EXPECT_EQ(in.remaining(), 0u);

    WriteCursor out(buffer, sizeof buffer);
    putValue(uint32_t{5}, out);
    putValue(uint32_t{6}, out);
    EXPECT_TRUE(out.failed());
    putValue(1.0f, out);
    EXPECT_EQ(out.position(), 4u);

    WriteCursor patched(buffer, sizeof buffer);
    patched.reserve(4);
    // Bytes 2 to 5 lie inside the six-byte buffer, but only four are reserved: the bound is the
    // write position, not the capacity.
    patched.patch(2, &a, 4);
    EXPECT_TRUE(patched.failed()) << "a patch reaching beyond what was written";
}

TEST(ValueUnits, ShownAmountDividesByTheUnitsDivisor)
{
    V_MByte memory;
    memory.value = 64u * 1048576u;
    V_KPolygon polygons;
    polygons.value = 1500.0f * 1000.0f;
    V_FPS fps;
    fps.value = 42.5f;
    EXPECT_DOUBLE_EQ(shownAmount(memory), 64.0);
    EXPECT_STREQ(valueUnitTable[memory.type].unit, "MB");
    EXPECT_DOUBLE_EQ(shownAmount(polygons), 1500.0);
    EXPECT_STREQ(valueUnitTable[polygons.type].unit, "KPolygons/s");
    EXPECT_DOUBLE_EQ(shownAmount(fps), 42.5);
    EXPECT_STREQ(valueUnitTable[fps.type].unit, "FPS");
}

TEST(ValueUnits, ReadingATypedValueChangesOnlyItsAmount)
{
    const float amount = 61.25f;
    uint8_t bytes[4];
    std::memcpy(bytes, &amount, 4);
    ReadCursor cursor(bytes, 4);
    V_FPS fps;
    getValue(fps, cursor);
    // The four stored bytes hold the amount alone. The type number comes from the constructor and
    // must survive the read.
    EXPECT_EQ(fps.type, 4u);
    EXPECT_EQ(fps.value, amount);
}

TEST(ValueUnits, OptimizationNames)
{
    const std::pair<uint32_t, const char*> names[] = {
        {0, "Unknown"}, {1, "Reference"}, {2, "Intel(r) Pentium(r) III"}, {3, "Intel(r) processor"},
        {4, "AMD 3DNow!(tm)"}, {5, "Unknown"}, {6, "Unknown"}, {7, "Unknown"}, {UINT32_MAX, "Unknown"},
    };
    for (const auto& [choice, name] : names)
        EXPECT_STREQ(lookupOptimizationName(choice), name) << choice;
}
