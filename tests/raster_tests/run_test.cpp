// Each speed test run alone through the run state machine of a headless benchmark, its figures
// filed in the project under its code; the raster composite of a run of the fill-rate and
// texture tests, saved with the project and read back.
#include "RasterHarness.h"

#include "quarzel/TestCatalogue.h"
#include "quarzel_tests/Element_FilterTest.h"
#include "quarzel_tests/Element_Texture.h"

#include "afx/CArchive.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Each read of the clock is this long: runs of 6 to 10 seconds close after a few dozen frames.
constexpr double kSecondsPerRead = 0.05;

// The position in this list is the index into polygonRates, so "25P/S" at position 3 reads
// polygonRates[3]; reordering the codes would check the wrong figure.
const char* const kPolygonCodes[10] = {"6P/I", "6P/S", "25P/I", "25P/S", "50P/I",
                                       "50P/S", "250P/I", "250P/S", "1000P/I", "1000P/S"};

// The figure the project files for a code.
float filedFigure(const Struct_Results& results, const std::string& code)
{
    if (code == "FR/L")
        return results.fillRateLow.value;
    if (code == "FR/H")
        return results.fillRateHigh.value;
    // The digit after the slash counts from 1 and the array from 0, so "TX/3" reads
    // textureRates[2].
    if (code.rfind("TX/", 0) == 0)
        return results.textureRates[static_cast<size_t>(code[3] - '1')].value;
    for (size_t i = 0; i < 10; ++i)
        if (code == kPolygonCodes[i])
            return results.polygonRates[i].value;
    // A code that matches nothing gives 0, which fails the caller's check for a figure above zero
    // instead of passing unnoticed.
    return 0.0f;
}

class EachSpeedTest : public testing::TestWithParam<unsigned> {};

TEST_P(EachSpeedTest, RunsAloneAndFilesItsFigureUnderItsCode)
{
    // The clock is declared before the harness, so it exists while the harness is built and is
    // destroyed after it.
    SteppingClock clock(kSecondsPerRead);
    RasterHarness harness;
    const CatalogueRow& row = *findCatalogueRow(GetParam());
    ASSERT_TRUE(harness.run({row.id}));
    EXPECT_TRUE(harness.errorMessages().empty());
    const float figure = filedFigure(harness.results(), row.code);
    EXPECT_GT(figure, 0.0f) << row.code;
    // Infinity would pass the check above zero, so a rate divided by a zero time has to be caught
    // here.
    EXPECT_TRUE(std::isfinite(figure)) << row.code;
    // A finished run must also have unloaded its element and brought the state machine back to
    // rest.
    EXPECT_FALSE(harness.element(row.id).isLoaded());
    EXPECT_EQ(harness.app().runState, CQuarzelApp::Idle);
}

// Both the test body and the name generator dereference the catalogue lookup, so each id listed
// here needs a catalogue row.
INSTANTIATE_TEST_SUITE_P(SpeedTests, EachSpeedTest,
                         // The filtering test ("FT", 4) runs alone under each device profile below.
                         testing::Values(20u, 21u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         19u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             // Test names may hold only letters, digits and underscores, so "FR/L"
                             // becomes "FR_L".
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
    // The composite needs five measured rates; a zero or a skip mark would still give a sum that
    // could match the expected one.
    for (float rate : t)
        EXPECT_GT(rate, 0.0f);
    // Each group's weights add up to 1, and the fill rates are scaled to millions. Texture rates
    // all at 100 and fill rates both at 200 million would give 3 * 100 + 8 * 200 = 1900.
    const float expected = 3.0f * (0.05f * t[0] + 0.1f * t[1] + 0.5f * t[2] + 0.25f * t[3] + 0.1f * t[4]) +
                           8.0f * (0.4f * 1e-6f * r.fillRateLow.value + 0.6f * 1e-6f * r.fillRateHigh.value);
    EXPECT_FLOAT_EQ(r.rasterScore.value, expected);

    const std::string path = File->getTempFolder() + "raster_run.qzp";
    {
        // The inner block destroys the archive and then the file before the same path is opened
        // again for loading.
        FileArchive file(path, FileArchive::Mode::Store);
        CArchive archive(file, CArchive::store, path);
        harness.document().saveProject(archive, false);
        file.commit();
    }
    File_Project loaded;
    FileArchive file(path, FileArchive::Mode::Load);
    CArchive archive(file, CArchive::load, path);
    ASSERT_TRUE(loaded.load(archive));
    // The whole set of results is compared, so a figure lost in saving shows up even when the
    // composite survives.
    EXPECT_EQ(loaded.results, r);
    File->del(path.c_str());
}

TEST(TextureMemory, SixtyFourMegabytesSkipTheLargestTextureTestAndSixtyFiveRunIt)
{
    constexpr unsigned kLargest = 9;
    // The two sizes sit on either side of the limit: 64 still skips the test, 65 is the first to
    // run it.
    for (const unsigned megabytes : {64u, 65u}) {
        SteppingClock clock(kSecondsPerRead);
        RasterHarness harness(megabytes);
        ASSERT_TRUE(harness.run({kLargest}));
        EXPECT_TRUE(harness.errorMessages().empty());
        // Texture tests 5 to 9 fill indices 0 to 4, so test 9 files its rate in the last one.
        const float rate = harness.results().textureRates[4].value;
        if (megabytes == 64) {
            EXPECT_EQ(rate, Element_Texture::SKIPPED);
        } else {
            EXPECT_GT(rate, 0.0f);
        }
        EXPECT_FALSE(harness.element(kLargest).isLoaded());
    }
}

// One device profile and what the filtering test should report under it; measured[0] stands for
// mode 1. The mark goes unread when all four modes are measured, as with "full".
struct ProfileCase {
    const char* profile;
    bool measured[4];  // the modes measured; the others keep their mark
    float mark;
};

// The variable is set in the fixture's constructor because that runs before the test body builds
// its harness. The destructor clears it afterwards, so the profile does not leak into later tests
// of the same process.
class FilterProfiles : public testing::TestWithParam<ProfileCase> {
protected:
    // The device reads the profile when its drivers are first initialised.
    FilterProfiles() { setenv("DX6_PROFILE", GetParam().profile, 1); }
    ~FilterProfiles() override { unsetenv("DX6_PROFILE"); }
};

TEST_P(FilterProfiles, MeasureTheModesTheDeviceOffers)
{
    constexpr unsigned kFilterTest = 4;
    // The filtering test closes a mode after a fixed number of frames, so the clock needs no large
    // steps, only ones above zero to give the frames a measurable time.
    SteppingClock clock(0.001);
    RasterHarness harness;
    ASSERT_TRUE(harness.run({kFilterTest}));
    EXPECT_TRUE(harness.errorMessages().empty());
    const BaseElement& filter = harness.element(kFilterTest);
    const std::array<float, 4> results = {filter.getFilterResult1(), filter.getFilterResult2(),
                                          filter.getFilterResult3(), filter.getFilterResult4()};
    const auto& percents = harness.results().filterPercents;
    for (size_t mode = 0; mode < 4; ++mode) {
        if (GetParam().measured[mode]) {
            EXPECT_GT(results[mode], 0.0f) << mode + 1;
            EXPECT_GT(percents[mode].value, 0.0f) << mode + 1;  // of mode 2's frame time
        } else {
            // Marks are stored constants and not computed figures, so exact comparison is right
            // here.
            EXPECT_EQ(results[mode], GetParam().mark) << mode + 1;
        }
    }
    // Mode 2 is the reference for the percentages and so comes out at 100 itself, but only under a
    // profile that measures it.
    if (GetParam().measured[1]) {
        EXPECT_FLOAT_EQ(percents[1].value, 100.0f);
    }
}

// Lacking anisotropy costs only the fourth mode, while lacking bilinear mip filtering leaves all
// four unmeasured, under a different mark.
INSTANTIATE_TEST_SUITE_P(
    Profiles, FilterProfiles,
    testing::Values(ProfileCase{"full", {true, true, true, true}, 0.0f},
                    ProfileCase{"no-anisotropy", {true, true, true, false}, Element_FilterTest::NOT_OFFERED},
                    ProfileCase{"no-bilinear-mip", {false, false, false, false}, Element_FilterTest::NO_BILINEAR_MIP}),
    [](const testing::TestParamInfo<ProfileCase>& info) {
        std::string name = info.param.profile;
        // Hyphens are not allowed in test names either: "no-bilinear-mip" becomes
        // "no_bilinear_mip".
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

}  // namespace
