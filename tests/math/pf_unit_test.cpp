// The compare masks, integer conversion and reversed subtraction of the emulated 3DNow! unit at
// the edges of its number range.

#include "PfUnit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float denormal = 1e-40f;

TEST(PfUnit, CompareMasksCountZerosAndDenormalsEqualAndNaNFalse)
{
    struct Case {
        float a, b;
        uint32_t gt, ge;
    };
    const Case cases[] = {
        {2.0f, 1.0f, ~0u, ~0u},
        {1.0f, 2.0f, 0u, 0u},
        {1.0f, 1.0f, 0u, ~0u},
        {-0.0f, 0.0f, 0u, ~0u},
        {0.0f, -0.0f, 0u, ~0u},
        {denormal, 0.0f, 0u, ~0u},       // a denormal is zero to the unit
        {-denormal, 0.0f, 0u, ~0u},
        {FLT_MIN, 0.0f, ~0u, ~0u},
        {nan, 0.0f, 0u, 0u},
        {0.0f, nan, 0u, 0u},
        {nan, nan, 0u, 0u},
        {FLT_MAX, -FLT_MAX, ~0u, ~0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pf::pfcmpgt(c.a, c.b), c.gt) << c.a << " > " << c.b;
        EXPECT_EQ(pf::pfcmpge(c.a, c.b), c.ge) << c.a << " >= " << c.b;
    }
}

TEST(PfUnit, IntegerConversionsRoundTripAndSaturate)
{
    EXPECT_EQ(pf::pi2fd(0), 0.0f);
    EXPECT_FALSE(std::signbit(pf::pi2fd(0)));
    EXPECT_EQ(pf::pi2fd(-7), -7.0f);
    EXPECT_EQ(pf::pi2fd(16777217), 16777216.0f);  // nearest float
    EXPECT_EQ(pf::pi2fd(std::numeric_limits<int32_t>::min()), -2147483648.0f);
    EXPECT_EQ(pf::pf2id(pf::pi2fd(123456)), 123456);
    EXPECT_EQ(pf::pf2id(127.5f), 127);
    EXPECT_EQ(pf::pf2id(-0.9f), 0);
    EXPECT_EQ(pf::pf2id(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(pf::pf2id(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(pf::pf2id(denormal), 0);
}

TEST(PfUnit, ReversedSubtractionSaturatesAndFlushes)
{
    EXPECT_EQ(pf::pfsubr(1.0f, 3.0f), 2.0f);
    EXPECT_EQ(pf::pfsubr(FLT_MAX, -FLT_MAX), -FLT_MAX);  // saturated, not infinite
    EXPECT_EQ(pf::pfsubr(denormal, 0.0f), 0.0f);
    EXPECT_EQ(pf::pfsubr(FLT_MIN, FLT_MIN * 1.5f), 0.0f);  // a denormal difference flushes
    EXPECT_TRUE(std::isnan(pf::pfsubr(nan, 1.0f)));
}

}
