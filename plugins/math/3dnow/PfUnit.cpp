/*
 * Computes reciprocals, reciprocal square roots and float-to-integer conversion by the rules of a
 * 3DNow! unit. An estimate from pfrcp or pfrsqrt goes through its own first step, pfrcpit1 or
 * pfrsqit1, and then through pfrcpit2, which both refinements share. The estimates and steps
 * calculate in double and narrow to float at the end.
 */
#include "PfUnit.h"

#include <cmath>
#include <limits>

namespace pf {

namespace {
// v rounded to the given number of significant bits (half away from zero; a carry out of the
// mantissa moves into the exponent, as it should), then brought into the unit's range.
float roundToBits(double v, int significantBits)
{
    // For 14 significant bits, 13 fraction bits stay: dropped is 2^39 - 1 and half is 2^38.
    const uint64_t dropped = (uint64_t(1) << (52 - (significantBits - 1))) - 1;
    const uint64_t half = (dropped + 1) >> 1;
    return detail::toUnitRange(static_cast<float>(std::bit_cast<double>((std::bit_cast<uint64_t>(v) + half) & ~dropped)));
}

float largestWithSignOf(float x)
{
    return std::copysign(FLT_MAX, x);
}
}

float pfrcp(float b)
{
    b = detail::flushDenormal(b);
    if (b == 0.0f)
        return largestWithSignOf(b);
    return roundToBits(1.0 / b, 14);
}

float pfrsqrt(float x)
{
    x = detail::flushDenormal(x);
    if (x == 0.0f)
        return FLT_MAX;
    return std::copysign(roundToBits(1.0 / std::sqrt(std::fabs(double(x))), 15), x);
}

float pfrcpit1(float b, float x0)
{
    return detail::toUnitRange(static_cast<float>(1.0 - double(detail::flushDenormal(b)) * x0));
}

float pfrsqit1(float x1, float x)
{
    // Halving here lets pfrcpit2 finish both refinements as x0 + x0 * x1.
    return detail::toUnitRange(static_cast<float>(0.5 * (1.0 - double(x1) * std::fabs(double(detail::flushDenormal(x))))));
}

float pfrcpit2(float x1, float x0)
{
    return detail::toUnitRange(static_cast<float>(double(x0) + double(x0) * x1));
}

int32_t pf2id(float x)
{
    constexpr float Limit = 2147483648.0f;  // 2^31
    if (std::isnan(x))
        return std::signbit(x) ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    // The range tests come before the cast, which is undefined for values int32_t cannot hold.
    if (x >= Limit)
        return std::numeric_limits<int32_t>::max();
    if (x <= -Limit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(detail::flushDenormal(x));
}

}
