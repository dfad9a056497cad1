/*
 * Checks R_formatFixed against snprintf, which serves as the reference for text, returned length
 * and truncation. Each value goes through the formats in kFormats, once by each function, and the
 * two strings must match. Chosen edge values come first, then a sweep over float bit patterns in
 * four rounding modes, then short buffers.
 */
#include "yr_core/R_FixedText.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Format {
    unsigned width, decimals;
    bool zeroPad;
};

// The last format is narrower than its own output, and width 0 asks for no padding at all.
const Format kFormats[] = {{2, 0, true}, {6, 2, false}, {1, 1, true}, {0, 3, false}, {12, 4, true}, {3, 5, false}};

// The * fields take int, hence the casts. The buffer has ample room: 3e38 needs 39 digits before
// the point.
std::string printed(float value, const Format& f)
{
    char text[128];
    std::snprintf(text, sizeof text, f.zeroPad ? "%0*.*f" : "%*.*f", static_cast<int>(f.width),
                  static_cast<int>(f.decimals), static_cast<double>(value));
    return text;
}

std::string formatted(float value, const Format& f)
{
    char text[128];
    const size_t n = R_formatFixed(text, sizeof text, value, f.width, f.decimals, f.zeroPad);
    EXPECT_EQ(n, std::strlen(text));
    return text;
}

void expectAsPrintf(float value)
{
    for (const Format& f : kFormats)
        EXPECT_EQ(formatted(value, f), printed(value, f))
            << "value " << value << " width " << f.width << " decimals " << f.decimals;
}

// Ties at every place (to even), values just beside them, the edge of the plain path, and what
// printf alone writes: signs, -0, infinities, NaN.
TEST(FixedText, WritesWhatPrintfWrites)
{
    const float values[] = {0.0f, 0.5f, 1.5f, 2.5f, 0.25f, 0.75f, 0.125f, 0.375f, 0.0625f, 0.03125f, 0.00005f,
                            9.5f, 9.95f, 99.5f, 96.83f, 140.005f, 0.999999f, 1.0f / 3.0f, 123456.7f, 16777217.0f,
                            999999936.0f, 1e9f, 3e38f, -0.0f, -0.4f, -2.5f, -96.83f,
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float v : values) {
        expectAsPrintf(v);
        // Stepping to the neighbouring floats turns a tie into a clear case: with no decimals 2.5
        // gives 2, while the next float above gives 3.
        expectAsPrintf(std::nextafter(v, 0.0f));
        expectAsPrintf(std::nextafter(v, 2e9f));
    }
}

TEST(FixedText, WritesWhatPrintfWritesAcrossTheRangeAndRoundingModes)
{
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        // Floats an odd stride apart from 0 to past 1e9: every exponent, last bits of all kinds.
        for (uint32_t bits = 0; bits < 0x4E800000u; bits += 65521) {
            float v;
            std::memcpy(&v, &bits, sizeof v);
            expectAsPrintf(v);
        }
    }
    // The rounding mode outlasts the test, so it is set back for those that follow.
    std::fesetround(FE_TONEAREST);
}

TEST(FixedText, TruncatesToTheBufferAsSnprintf)
{
    char text[4] = {'x', 'x', 'x', 'x'};
    // The result is the full length, 8, although only three characters and the terminator fit.
    EXPECT_EQ(R_formatFixed(text, sizeof text, 1234.5f, 8, 1, false), 8u);
    EXPECT_STREQ(text, "  1");
    EXPECT_EQ(R_formatFixed(text, sizeof text, 96.83f, 2, 0, true), 2u);
    EXPECT_STREQ(text, "97");
    EXPECT_EQ(R_formatFixed(text, sizeof text, 123456.0f, 0, 0, true), 6u);
    EXPECT_STREQ(text, "123");
    // With size 0 nothing may be written, so a null buffer only measures: 5.00 takes 4 characters
    // despite the width of 3.
    EXPECT_EQ(R_formatFixed(nullptr, 0, 5.0f, 3, 2, false), 4u);
}

}  // namespace
