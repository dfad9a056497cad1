/*
 * Computes both values by folding the angle's magnitude into the first octant, evaluating two
 * short series there, and then using the octant number k to undo the folding.
 */
#include "FastSinCos.h"

#include "PfUnit.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace k6_geometry {

using namespace pf;

namespace {
float constant(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// 1 - q r t, the step of a Horner chain of the series.
float step(float q, float r, float t)
{
    return pfsub(1.0f, pfmul(pfmul(q, r), t));
}
}

CosSin fastSinCos(float angle)
{
    // Bit patterns of non-negative floats order like their values; a negative angle compares as a
    // negative integer and goes on.
    if (std::bit_cast<int32_t>(angle) >= 0x46C90FDB)
        return {1.0f, 0.0f};
    const float fourOverPi = constant(0x3FA2F987);
    const float minusQuarterPiHigh = constant(0xBF48FFFC);
    const float minusQuarterPiLow = constant(0xB97DAA07);
    const float quarterPi = constant(0x3F490FD8);
    const float a = clearSign(angle);
    const int32_t k = pf2id(pfmul(a, fourOverPi));
    const float octants = pi2fd(k);
    float x = pfadd(pfadd(a, pfmul(octants, minusQuarterPiHigh)), pfmul(octants, minusQuarterPiLow));
    if (k & 1)
        x = pfsub(quarterPi, x);
    const float q = pfmul(x, x);
    float c = step(q, 1.0f / 2, step(q, 1.0f / 12, step(q, 1.0f / 30, step(q, 1.0f / 56, 1.0f))));
    float s = pfmul(x, step(q, 1.0f / 6, step(q, 1.0f / 20, step(q, 1.0f / 42, 1.0f))));
    // For angle 2, k is 2 and x about 0.4292: the values swap and the cosine turns negative,
    // giving about (-0.4161, 0.9093).
    if ((k ^ (k >> 1)) & 1)
        std::swap(c, s);
    if (((k >> 1) ^ (k >> 2)) & 1)
        c = flipSign(c);
    if (std::signbit(angle) != bool((k >> 2) & 1))
        s = flipSign(s);
    return {c, s};
}

}
