// The colour caster's fade: one timer sample per painted vertex, clamped progress, and a fade
// without length finished at once instead of dividing by zero.
#include "scene/ColorCaster.h"

#include "yr_core/R_Timer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const G_FColor kRed(255.0f, 0.0f, 0.0f, 255.0f);
const G_FColor kBlue(0.0f, 0.0f, 255.0f, 128.0f);

TEST(ColorCaster, StartsFinishedOnBlackAndMarksItselfAsALightingHook)
{
    ColorCaster caster;
    EXPECT_EQ(caster.m_flags, 1);
    EXPECT_FALSE(caster.fixed);
    const G_FColor c = caster.nextColour();
    EXPECT_EQ(caster.progress, 1.0f);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.a, 255.0f);
}

TEST(ColorCaster, FadesByTheTimeSinceTheLastVertexAndHoldsTheEndColour)
{
    R_ManualClock clock;
    ColorCaster caster;
    caster.startFade(kRed, kBlue, 2.0f);
    clock.advance(0.5);
    const G_FColor quarter = caster.nextColour();
    EXPECT_FLOAT_EQ(caster.progress, 0.25f);
    EXPECT_FLOAT_EQ(quarter.r, 191.25f);
    EXPECT_FLOAT_EQ(quarter.b, 63.75f);
    EXPECT_FLOAT_EQ(quarter.a, 223.25f);
    // The next vertex of the same frame sees no time pass.
    caster.nextColour();
    EXPECT_FLOAT_EQ(caster.progress, 0.25f);
    clock.advance(10.0);
    const G_FColor end = caster.nextColour();
    EXPECT_EQ(caster.progress, 1.0f);
    EXPECT_EQ(end.b, 255.0f);
}

TEST(ColorCaster, AFadeWithoutLengthIsOverAtOnceAndNeverNotANumber)
{
    R_ManualClock clock;
    for (const float duration : {0.0f, -1.0f}) {
        ColorCaster caster;
        caster.startFade(kRed, kBlue, duration);
        const G_FColor c = caster.nextColour();  // no time passed: 0 / 0 for a naive fade
        EXPECT_EQ(caster.progress, 1.0f) << duration;
        EXPECT_FALSE(std::isnan(c.r));
        EXPECT_EQ(c.b, 255.0f);
    }
}

TEST(ColorCaster, AFixedCasterPaintsItsColourWithoutFading)
{
    R_ManualClock clock;
    ColorCaster caster;
    caster.startFade(kRed, kBlue, 2.0f);
    caster.fixed = true;
    clock.advance(1.0);
    const G_FColor c = caster.nextColour();
    EXPECT_EQ(c.b, 255.0f);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(caster.progress, 0.0f);
}

}  // namespace
