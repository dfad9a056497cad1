#include "quarzel/Scores.h"

#include <gtest/gtest.h>

namespace {

TEST(OverallScore, IsHundredTimesTheHarmonicMeanOfBothGames)
{
    Struct_Results results;
    results.game1Result.value = 40.0f;
    results.game2Result.value = 60.0f;
    ASSERT_TRUE(computeOverallScore(results));
    EXPECT_FLOAT_EQ(results.overallScore.value, 4800.0f);
}

TEST(OverallScore, NeedsBothGamesAndOtherwiseKeepsTheOldScore)
{
    Struct_Results results;
    results.overallScore.value = 1234.0f;
    results.game1Result.value = 40.0f;
    EXPECT_FALSE(computeOverallScore(results));
    EXPECT_EQ(results.overallScore.value, 1234.0f);
}

struct RasterCase {
    float textures[5];
    float fillLow, fillHigh;
    bool computed;
    float score;
};

// By hand: 3 x (0.05 T1 + 0.1 T2 + 0.5 T3 + 0.25 T4 + 0.1 T5') + 8 x (0.4 FL + 0.6 FH) / 1e6.
const RasterCase kRasterCases[] = {
    {{10, 20, 30, 40, 50}, 100e6f, 200e6f, true, 3 * 32.5f + 8 * 160.0f},   // 1377.5
    {{10, 20, 30, 40, -3}, 100e6f, 200e6f, true, 3 * 27.5f + 8 * 160.0f},   // TX/5 skipped counts 0
    {{0, 20, 30, 40, 50}, 100e6f, 200e6f, false, 0},                        // TX/1 did not run
    {{10, 20, 30, 40, 50}, 100e6f, 0, false, 0},                            // FR/H did not run
};

TEST(RasterScore, MatchesTheHandComputedTable)
{
    for (const RasterCase& c : kRasterCases) {
        Struct_Results results;
        results.rasterScore.value = 7.0f;
        for (int i = 0; i < 5; ++i)
            results.textureRates[i].value = c.textures[i];
        results.fillRateLow.value = c.fillLow;
        results.fillRateHigh.value = c.fillHigh;
        EXPECT_EQ(computeRasterScore(results), c.computed);
        EXPECT_NEAR(results.rasterScore.value, c.computed ? c.score : 7.0f, 0.01f);
    }
}

struct FilterCase {
    float r[4];
    float percents[4];
};

const FilterCase kFilterCases[] = {
    {{50, 40, -1, 20}, {80, 100, -1, 200}},  // mode 3 not measured: its mark stays
    {{50, -1, 25, 20}, {50, -1, 25, 20}},    // no reference: the raw results stay
    {{0, 40, 80, 40}, {0, 100, 50, 100}},    // a zero divisor gives 0, not infinity
    {{50, 0, 25, 20}, {0, 0, 0, 0}},         // a zero reference gives 0, not NaN
};

TEST(FilterPercents, AreRelativeToTheReferenceMode)
{
    for (const FilterCase& c : kFilterCases) {
        Struct_Results results;
        storeFilterPercents(results, c.r);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(results.filterPercents[i].value, c.percents[i]) << "entry " << i + 1;
    }
}

TEST(RunDate, IsTheOleDateOfTheMoment)
{
    const int64_t noonJanuary2000 = 946728000;
    EXPECT_DOUBLE_EQ(oleDate(noonJanuary2000, 0, false), 36526.5);
    EXPECT_DOUBLE_EQ(oleDate(noonJanuary2000, -60, false), 36526.5 + 1.0 / 24.0);  // one hour east
    EXPECT_DOUBLE_EQ(oleDate(noonJanuary2000, 300, true), 36526.5 - 4.0 / 24.0);   // New York summer
    EXPECT_DOUBLE_EQ(oleDate(0, 0, false), 25569.0);
}

}
