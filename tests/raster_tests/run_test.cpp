// Each speed test run alone through the run state machine of a headless benchmark, its figures
// filed in the project under its code; the raster composite of a run of the fill-rate and
// texture tests, saved with the project and read back.
#include "RasterHarness.h"

#include "quarzel/TestCatalogue.h"

#include "afx/CArchive.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Each read of the clock is this long: runs of 6 to 10 seconds close after a few dozen frames.
constexpr double kSecondsPerRead = 0.05;

const char* const kPolygonCodes[10] = {"6P/I", "6P/S", "25P/I", "25P/S", "50P/I",
                                       "50P/S", "250P/I", "250P/S", "1000P/I", "1000P/S"};

// The figure the project files for a code (the first filter percentage for "FT").
float filedFigure(const Struct_Results& results, const std::string& code)
{
    if (code == "FR/L")
        return results.fillRateLow.value;
    if (code == "FR/H")
        return results.fillRateHigh.value;
    if (code == "FT")
        return results.filterPercents[0].value;
    if (code.rfind("TX/", 0) == 0)
        return results.textureRates[static_cast<size_t>(code[3] - '1')].value;
    for (size_t i = 0; i < 10; ++i)
        if (code == kPolygonCodes[i])
            return results.polygonRates[i].value;
    return 0.0f;
}

class EachSpeedTest : public testing::TestWithParam<unsigned> {};

TEST_P(EachSpeedTest, RunsAloneAndFilesItsFigureUnderItsCode)
{
    SteppingClock clock(kSecondsPerRead);
    RasterHarness harness;
    const CatalogueRow& row = *findCatalogueRow(GetParam());
    ASSERT_TRUE(harness.run({row.id}));
    EXPECT_TRUE(harness.errorMessages().empty());
    const float figure = filedFigure(harness.results(), row.code);
    EXPECT_GT(figure, 0.0f) << row.code;
    EXPECT_TRUE(std::isfinite(figure)) << row.code;
    EXPECT_FALSE(harness.element(row.id).isLoaded());
    EXPECT_EQ(harness.app().runState, CQuarzelApp::Idle);
    if (std::strcmp(row.code, "FT") == 0) {
        EXPECT_FLOAT_EQ(harness.results().filterPercents[1].value, 100.0f);
        for (const V_Percent& percent : harness.results().filterPercents)
            EXPECT_GT(percent.value, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(SpeedTests, EachSpeedTest,
                         testing::Values(20u, 21u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         19u, 4u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             std::string code = findCatalogueRow(info.param)->code;
                             for (char& c : code)
                                 if (c == '/')
                                     c = '_';
                             return code;
                         });

TEST(RasterScore, IsTheCompositeOfTheStoredFiguresAndTravelsWithTheProject)
{
    SteppingClock clock(kSecondsPerRead);
    RasterHarness harness;
    ASSERT_TRUE(harness.run({20, 21, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(harness.errorMessages().empty());
    const Struct_Results& r = harness.results();
    const float t[5] = {r.textureRates[0].value, r.textureRates[1].value, r.textureRates[2].value,
                        r.textureRates[3].value, r.textureRates[4].value};
    for (float rate : t)
        EXPECT_GT(rate, 0.0f);
    const float expected = 3.0f * (0.05f * t[0] + 0.1f * t[1] + 0.5f * t[2] + 0.25f * t[3] + 0.1f * t[4]) +
                           8.0f * (0.4f * 1e-6f * r.fillRateLow.value + 0.6f * 1e-6f * r.fillRateHigh.value);
    EXPECT_FLOAT_EQ(r.rasterScore.value, expected);

    const std::string path = File->getTempFolder() + "raster_run.qzp";
    {
        FileArchive file(path, FileArchive::Mode::Store);
        CArchive archive(file, CArchive::store, path);
        harness.document().saveProject(archive, false);
        file.commit();
    }
    File_Project loaded;
    FileArchive file(path, FileArchive::Mode::Load);
    CArchive archive(file, CArchive::load, path);
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(loaded.results, r);
    File->del(path.c_str());
}

}  // namespace
