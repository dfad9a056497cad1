#include "yr_core/R_Profile.h"
#include "yr_core/R_Timer.h"

#include <gtest/gtest.h>

TEST(Timer, AgeAndSamplesFollowTheInjectedClock)
{
    R_ManualClock clock;
    R_Timer timer;
    EXPECT_EQ(timer.getAge(), 0.0f);
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(timer.sample(), 0.25f);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(timer.sample(), 0.5f);
    EXPECT_FLOAT_EQ(timer.getDelta(), 0.5f);
    EXPECT_FLOAT_EQ(timer.getAge(), 0.75f);

    timer.reset();
    EXPECT_EQ(timer.getAge(), 0.0f);
    clock.advance(2.0);
    EXPECT_FLOAT_EQ(timer.sample(), 2.0f);
    EXPECT_FLOAT_EQ(timer.getDelta(), 2.0f);
}

TEST(Timer, SetAgeMovesTheTimeLine)
{
    R_ManualClock clock;
    R_Timer timer;
    clock.advance(3.0);
    timer.sample();
    timer.setAge(0.02f);
    EXPECT_FLOAT_EQ(timer.getAge(), 0.02f);

    // A stall hidden by restoring the age read before it: the next sample sees only the time
    // between the frame's sample and that read.
    clock.advance(0.01);
    timer.sample();
    clock.advance(0.001);
    const float age = timer.getAge();
    clock.advance(2.0);
    timer.setAge(age);
    EXPECT_NEAR(timer.sample(), 0.001f, 1e-6f);
    EXPECT_NEAR(timer.getAge(), age, 1e-6f);
}

TEST(Timer, AGivenStepIsExactHoweverTheClockMoves)
{
    R_ManualClock clock;
    R_Timer timer;
    clock.advance(3.0);
    timer.sample();
    timer.setStep(0.05f);
    // Time passing after the step is not part of it, but of the next measured one.
    clock.advance(0.000437);
    EXPECT_EQ(timer.getDelta(), 0.05f);
    EXPECT_NEAR(timer.getAge(), 0.050437f, 1e-6f);
    EXPECT_NEAR(timer.sample(), 0.000437f, 1e-6f);
}

TEST(Profile, ScopesRecordTheirLastDurationUntilCleared)
{
    R_ManualClock clock;
    R_Profile::reset();
    EXPECT_EQ(R_Profile::request("FR/L"), nullptr);

    for (double seconds : {0.004, 0.010}) {
        R_Profile::startFrame();
        {
            R_Profile scope("FR/L");
            clock.advance(seconds);
        }
        R_Profile::endFrame();
    }
    const R_PINFO* entry = R_Profile::request("FR/L");
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->last, 0.010);
    EXPECT_DOUBLE_EQ(entry->total, 0.014);
    EXPECT_EQ(entry->count, 2u);
    EXPECT_EQ(R_Profile::getFrameCount(), 2u);
    EXPECT_DOUBLE_EQ(R_Profile::getLastFrameDuration(), 0.010);

    // A scope may stay open across frames and still records under its name.
    {
        R_Profile gs1("GS1");
        clock.advance(0.030);
    }
    R_Profile::clearEntry("FR/L");
    EXPECT_EQ(R_Profile::request("FR/L"), nullptr);
    ASSERT_NE(R_Profile::request("GS1"), nullptr);
    EXPECT_DOUBLE_EQ(R_Profile::request("GS1")->last, 0.030);
    R_Profile::endFrame();  // no frame open: ignored
    EXPECT_EQ(R_Profile::getFrameCount(), 2u);

    R_Profile::reset();
    EXPECT_EQ(R_Profile::request("GS1"), nullptr);
    EXPECT_EQ(R_Profile::getFrameCount(), 0u);
}
