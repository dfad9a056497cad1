// The game scenes and the CPU geometry test through the run state machine of a headless
// benchmark: figures filed under their codes, the scores made from them.
#include "RasterHarness.h"

#include "quarzel/TestCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

TEST(GameRun, TheGamesAndTheCpuTestFileTheirFigures)
{
    SteppingClock clock(0.004);
    RasterHarness harness;
    harness.settings().titleScreensOff = 0;
    ASSERT_TRUE(harness.run({1, 2, 3}));
    for (const std::string& m : harness.errorMessages())
        ADD_FAILURE() << m;
    const Struct_Results& r = harness.results();
    std::printf("GS1 %f %f %f GS2 %f %f %f CPU %f overall %f\n", r.game1Min.value, r.game1Result.value,
                r.game1Max.value, r.game2Min.value, r.game2Result.value, r.game2Max.value, r.cpuScore.value,
                r.overallScore.value);
}

}  // namespace
