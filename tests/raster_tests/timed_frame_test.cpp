// The timed frame under a clock the test moves: when runs close, what each run times, the
// filtering test's frames per mode, and the polygon grid's layout.
#include "RasterHarness.h"

#include "quarzel/HarmonicMean.h"
#include "quarzel_tests/Element_FilterTest.h"
#include "quarzel_tests/Element_Fillrate.h"
#include "quarzel_tests/Element_NPixel.h"

#include "qe_core/P_Camera.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned kFillRateLow = 20, kFilterTest = 4, kSixPixelList = 10, kThousandPixelList = 18,
                   kTwentyFivePixelStrips = 13;

class TimedFrame : public testing::Test {
protected:
    TimedFrame() { harness.startDisplay(); }

    // Steps until the element finishes, moving the clock `dt` before each step; the number of
    // the finishing step (0 when it did not finish within `limit`).
    int stepsToFinish(BaseElement& element, double dt, int limit = 10000)
    {
        for (int n = 1; n <= limit; ++n) {
            clock.advance(dt);
            if (element.step())
                return n;
        }
        return 0;
    }

    SteppingClock clock{0.0};
    RasterHarness harness;
};

TEST_F(TimedFrame, ARunClosesOnceItHasLastedTheSamplePeriodAndTwentyOneFrames)
{
    auto& fillrate = static_cast<Element_Fillrate&>(harness.element(kFillRateLow));
    ASSERT_EQ(fillrate.getSamplePeriod(), 10.0f);
    // Seconds per frame, and the step that closes the run (returning at once, undrawn).
    const struct {
        double dt;
        int closingStep;
    } cases[] = {{1.0, 22}, {0.5, 22}, {0.25, 41}, {3.0, 22}};
    for (const auto& c : cases) {
        fillrate.init();
        EXPECT_EQ(stepsToFinish(fillrate, c.dt), c.closingStep) << c.dt;
        // Frames 0 to 5 of the run are drawn untimed.
        EXPECT_EQ(fillrate.getFrameTimes().count(), static_cast<unsigned>(c.closingStep - 1 - 6)) << c.dt;
        EXPECT_TRUE(fillrate.isDone());
        fillrate.release();
    }
}

TEST_F(TimedFrame, EveryRunOfTheRepeatCountIsTimedAndAnEmptyMeasurementGivesNoRate)
{
    auto& fillrate = static_cast<Element_Fillrate&>(harness.element(kFillRateLow));
    BaseElement::setRepeatCount(3);
    fillrate.init();
    EXPECT_GT(stepsToFinish(fillrate, 1.0), 0);
    EXPECT_EQ(fillrate.getRunCount(), 3u);
    EXPECT_EQ(fillrate.getFrameTimes().count(), 3u * 15u);
    // The frames took no time on this clock: no rate rather than an infinite one.
    EXPECT_EQ(fillrate.getTexelRate(), 0.0f);

    // restart measures from scratch.
    fillrate.restart();
    EXPECT_FALSE(fillrate.isDone());
    EXPECT_EQ(fillrate.getFrameTimes().count(), 0u);
    EXPECT_EQ(fillrate.getRunCount(), 0u);
    fillrate.release();
}

TEST_F(TimedFrame, TheTexelRateIsTheFourLayersOverTheMeanFrameTime)
{
    auto& fillrate = static_cast<Element_Fillrate&>(harness.element(kFillRateLow));
    clock.setStep(0.001);  // timed spans now take time
    fillrate.init();
    EXPECT_EQ(fillrate.getTexelsPerFrame(), 640u * 480u * 4u);
    ASSERT_GT(stepsToFinish(fillrate, 0.5), 0);
    const double mean = harmonicMean(fillrate.getFrameTimes());
    ASSERT_GT(mean, 0.0);
    EXPECT_FLOAT_EQ(fillrate.getTexelRate(), static_cast<float>(640.0 * 480.0 * 4.0 / mean));
    fillrate.release();
}

TEST_F(TimedFrame, TheFilterTestDrawsTwoHundredFiftyOneFramesPerModeAndFliesOn)
{
    auto& filter = static_cast<Element_FilterTest&>(harness.element(kFilterTest));
    clock.setStep(0.001);
    filter.init();
    ASSERT_EQ(filter.getFilterMode(), 1);
    int modeSteps = 0;
    while (filter.getFilterMode() == 1) {
        if (modeSteps == 250) {
            EXPECT_EQ(filter.getFrameTimes().count(), 244u);  // the 251st frame makes 245
        }
        ASSERT_FALSE(filter.step());
        ++modeSteps;
    }
    EXPECT_EQ(modeSteps, 251);
    EXPECT_EQ(filter.getFilterMode(), 2);
    EXPECT_GT(filter.getFilterResult1(), 0.0f);
    EXPECT_EQ(filter.getFilterResult2(), Element_FilterTest::NOT_OFFERED);
    // The flight restarted with the 251st frame; the next mode flies on from there.
    EXPECT_EQ(filter.getCamera()->getPosition().z, -100.0f);
    filter.step();
    EXPECT_EQ(filter.getFlightFrame(), 1u);
    EXPECT_EQ(filter.getFrameIndex(), 1u);
    filter.release();
}

TEST_F(TimedFrame, ARepeatCountOfZeroMeasuresTheFilterModesLikeOne)
{
    auto& filter = static_cast<Element_FilterTest&>(harness.element(kFilterTest));
    clock.setStep(0.001);
    BaseElement::setRepeatCount(0);
    filter.init();
    int steps = 0;
    while (!filter.step())
        ++steps;
    EXPECT_EQ(steps + 1, 4 * 251);
    for (float result : {filter.getFilterResult1(), filter.getFilterResult2(), filter.getFilterResult3(),
                         filter.getFilterResult4()})
        EXPECT_GT(result, 0.0f);
    filter.release();
}

TEST_F(TimedFrame, ThePolygonGridCoversTheScreenInItsCells)
{
    const struct {
        unsigned id;
        unsigned columns, triangleRows, left, top, width, height, drawCalls;
    } cases[] = {
        {kSixPixelList, 213, 316, 0, 2, 639, 474, 4},  // 3 x 60000 vertices and the rest
        {kThousandPixelList, 12, 20, 19, 39, 600, 400, 1},
        {kTwentyFivePixelStrips, 127, 116, 2, 7, 635, 464, 58},  // one strip per cell row
    };
    for (const auto& c : cases) {
        auto& polygons = static_cast<Element_NPixel&>(harness.element(c.id));
        polygons.init();
        EXPECT_EQ(polygons.getColumns(), c.columns) << c.id;
        EXPECT_EQ(polygons.getTriangleRows(), c.triangleRows) << c.id;
        EXPECT_EQ(polygons.getGridLeft(), c.left) << c.id;
        EXPECT_EQ(polygons.getGridTop(), c.top) << c.id;
        EXPECT_EQ(polygons.getGridWidth(), c.width) << c.id;
        EXPECT_EQ(polygons.getGridHeight(), c.height) << c.id;
        polygons.step();
        EXPECT_EQ(polygons.getLastDrawCalls(), c.drawCalls) << c.id;
        polygons.release();
    }
}

}  // namespace
