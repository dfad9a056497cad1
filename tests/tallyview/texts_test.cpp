// Number formats, value and title texts, axis maxima and the small text helpers.
#include "TallyviewFixtures.h"

#include "tv_data/CommonTexts.h"
#include "tv_data/FormatFloat.h"
#include "tv_data/ResultCatalogue.h"
#include "tv_data/TestLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The result of the search is dereferenced unchecked, so the id has to be in the catalogue. The
// callers are tests of the Catalogue fixture, which holds a model while they run.
const TResultItem& item(int id)
{
    return *FindCatalogueRecord(*TestCatalogue, id);
}
}

// Halves round up as written in decimal: 2.675 gives 2.68 although its binary value lies slightly
// below. A carry can add a separator (999.5 gives 1,000), and a small negative that rounds to zero
// loses its sign.
TEST(FormatFloat, PatternsWithFixedSeparators)
{
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0", 4321.6, "4,322"},       {"#,##0", 0.4, "0"},
        {"#,###,##0", 1234567.0, "1,234,567"}, {"#,###,##0.0", 1500.0, "1,500.0"},
        {"#,###,##0.0", -4.0, "-4.0"},    {"#,###,##0.0", -0.01, "0.0"},
        {"0.00", 12345.678, "12345.68"},  {"0", 99.5, "100"},
        {"#,##0.0 %", 87.25, "87.3 %"},   {"0.00", 2.675, "2.68"},
        {"#,##0", 999.5, "1,000"},        {"0.0", 0.04, "0.0"},   {"#,##0", 1e15, "1,000,000,000,000,000"},
        {"#,##0", std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(CommonTexts, FormatWithUnitRoundsUp)
{
    EXPECT_EQ(FormatWithUnit(8, 64u * 1048576u), "64 MB");
    // 3 × 524288 bytes are 1.5 MB, which prints as 2. The first argument picks the unit: 8 gives
    // MB and 9 gives KB, both from a number of bytes.
    EXPECT_EQ(FormatWithUnit(8, 3u * 524288u), "2 MB");
    EXPECT_EQ(FormatWithUnit(8, 0), "0 MB");
    EXPECT_EQ(FormatWithUnit(9, 4000u * 1024u), "4,000 KB");
}

TEST(CommonTexts, SpacedTextAndWrapping)
{
    EXPECT_EQ(SpacedText("Title"), "T i t l e");
    EXPECT_EQ(SpacedText("T"), "T");
    EXPECT_EQ(SpacedText(""), "");

    TStrings lines = {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo",
                      std::string(40, 'x')};
    // Lines break after a blank, which stays at the end of its line and counts: six words of four
    // letters with their blanks fill exactly 30. The 74 characters become 30 + 30 + 14.
    WrapLines(lines, 30);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "aaaa bbbb cccc dddd eeee ffff ");
    EXPECT_EQ(lines[1], "gggg hhhh iiii jjjj kkkk llll ");
    EXPECT_EQ(lines[2], "mmmm nnnn oooo");
    EXPECT_EQ(lines[3], std::string(40, 'x'));  // no blank: stays whole

    TStrings narrow = {"a b c d e f"};
    WrapLines(narrow, 4);
    // With a limit of 4 the line stays whole although it has blanks to break at.
    EXPECT_EQ(narrow.size(), 1u);
}

TEST(CommonTexts, PublishingNoticeNamesTheServiceHost)
{
    SetResultsServiceAddress("https://results.quarzel.example/base");
    TStrings lines;
    AddPublishingNotice(lines, false);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    // The host alone appears, without the scheme and the path of the address set above.
    EXPECT_NE(lines[2].find("(results.quarzel.example)"), std::string::npos);
    EXPECT_EQ(lines[3], "Quarzel is a trademark of Korvanta Corporation.");
    lines.clear();
    AddPublishingNotice(lines, true);
    EXPECT_EQ(lines.size(), 2u);
}

// Day 0 is 1899-12-30 and the fraction is the time of day, so .75 is 18:00. Below zero the
// fraction still counts forward: -1.25 is day -1 at 06:00. What is no number or lies out of range
// gives an empty text.
TEST(CommonTexts, OleDates)
{
    EXPECT_EQ(OleDateText(36526.75), "2000-01-01");
    EXPECT_EQ(OleTimeText(36526.75), "18:00:00");
    EXPECT_EQ(OleDateText(0), "1899-12-30");
    EXPECT_EQ(OleDateText(-1.25), "1899-12-29");
    EXPECT_EQ(OleTimeText(-1.25), "06:00:00");
    EXPECT_EQ(OleDateText(std::nan("")), "");
    EXPECT_EQ(OleDateText(1e300), "");
}

TEST(CommonTexts, CleanUtf8)
{
    EXPECT_TRUE(IsCleanUtf8("r\xc3\xa9sultats"));
    // The length is passed because a plain literal would end at the zero byte, and the check would
    // see only "a".
    EXPECT_FALSE(IsCleanUtf8(std::string("a\0b", 3)));
    EXPECT_FALSE(IsCleanUtf8("\xc3"));
    EXPECT_FALSE(IsCleanUtf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(IsCleanUtf8("\xed\xa0\x80"));      // surrogate
}

class Catalogue : public ::testing::Test {
protected:
    TallyviewModel model;
};

// The codes -1 to -3 turn into reasons in the cases here, 0 is "N/A", and -4 prints as an ordinary
// number. Large rates are scaled to their unit: 123456789 becomes 123.5 MTexels/s.
TEST_F(Catalogue, ValueTexts)
{
    EXPECT_EQ(TestValueText(item(13), -3), "Could Not Test - Not Enough System Memory");
    EXPECT_EQ(TestValueText(item(9), -2), "Could Not Test - Bilinear Filtering Not Supported");
    EXPECT_EQ(TestValueText(item(18), -1), "Not Supported");
    EXPECT_EQ(TestValueText(item(3), 0), "N/A");
    EXPECT_EQ(TestValueText(item(3), -4), "-4.0 FPS");
    EXPECT_EQ(TestValueText(item(28), 123456789), "123.5 MTexels/s");
    EXPECT_EQ(TestValueText(item(18), 1500000), "1,500.0 KPolygons/s");
    EXPECT_EQ(TestValueText(item(1), 4321.6), "4,322 Quarzels");
    EXPECT_EQ(TestValueText(item(8), 2500), "2,500 CPU Quarzels");
}

TEST_F(Catalogue, TitlesInEveryForm)
{
    // 0x100 asks for the long form of the unit; without it the same title ends in "(%)". Together
    // with form 3 this is the 259 that chart titles use.
    EXPECT_EQ(TestTitle(item(9), 3 | 0x100), "Point Sample Texture Filtering Speed (% of Bilinear)");
    EXPECT_EQ(TestTitle(item(9), 3), "Point Sample Texture Filtering Speed (%)");
    EXPECT_EQ(TestTitle(item(3), 1), "1 - Race");
    EXPECT_EQ(TestTitle(item(18), 2), "Pixel/individual (KPolygons/s)");
    EXPECT_EQ(TestTitle(item(1), 0), "Quarzel Result ");
}

TEST_F(Catalogue, RowsAndCounts)
{
    const char* const settings[] = {"Rendering Platform", "Resolution", "Color Depth", "Frame Buffer",
                                    "Refresh Rate", "CPU Optimization"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ComparisonRowTitle((*TestCatalogue)[i], 0), settings[i]);
    EXPECT_EQ(TestCatalogue->Count(), 39);
    EXPECT_EQ(CountListedItems(9), 5);
    // Positions count from 1 and include the six settings rows above, so id 1 stands at 7. That
    // leaves 0 free to mean an unknown id.
    EXPECT_EQ(CataloguePositionOf(*TestCatalogue, 1), 7);
    EXPECT_EQ(CataloguePositionOf(*TestCatalogue, 99), 0);
    EXPECT_EQ(ResultChartTable[3].leftAxisTitle, "FPS");
}

// The maximum lies above a positive value even when the value is already round, as 15 gives 20,
// which keeps the longest bar off the edge. Zero, negative, infinite and NaN input gives 1, so the
// axis has a usable length.
TEST(NiceAxisMaximum, RoundsUpToAReadableStep)
{
    const double cases[][2] = {{-5, 1}, {0, 1}, {5, 15}, {10, 15}, {15, 20}, {20, 30}, {55, 80}, {200, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(NiceAxisMaximum(c[0]), c[1]) << c[0];
    EXPECT_EQ(NiceAxisMaximum(std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(NiceAxisMaximum(std::nan("")), 1);
}
