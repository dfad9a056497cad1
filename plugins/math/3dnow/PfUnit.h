#pragma once
// The 3DNow! operations the K6-3D math routines are written in, reproduced in portable C++ (no
// processor here has a 3DNow! unit). One function per instruction, each on one float of a pair:
//
// - Arithmetic (pfadd, pfsub, pfmul) rounds to nearest like the unit and, like the unit, knows no
//   infinities and no denormals: a result beyond the largest finite float saturates to it (sign
//   kept), a denormal operand counts as zero and a result below the smallest normal float becomes
//   zero. An infinity or not-a-number handed in is outside the unit's number range; its result is
//   whatever IEEE arithmetic gives, then saturated.
// - pfrcp and pfrsqrt are estimates: the exact value rounded to 14 and 15 significant bits. The
//   reciprocal of zero is the largest finite float with the operand's sign, the reciprocal square
//   root of either zero the positive one (as 1 / sqrt(-0) is +infinity elsewhere). pfrsqrt works
//   on the magnitude and gives the result the operand's sign.
// - pfrcpit1 / pfrsqit1 / pfrcpit2 are the two halves of the Newton-Raphson step that brings an
//   estimate to single precision; the residual is formed exactly, as the unit does internally.
// - pf2id truncates toward zero and saturates at the 32-bit integer range.
// - pfmax / pfmin count a denormal as zero and give +0 when both operands are zero.
// - pfcmpgt / pfcmpge answer a lane mask (all ones or zero); a not-a-number operand compares
//   false, a denormal counts as zero (so -0 and +0 and every denormal compare equal).
// - pi2fd converts a 32-bit integer, rounding to nearest.
// The MMX state (FEMMS) has no counterpart here: nothing of it reaches the caller's float code.

#include <bit>
#include <cfloat>
#include <cstdint>

namespace pf {

namespace detail {
constexpr uint32_t SignBit = 0x80000000u;
constexpr uint32_t ExponentBits = 0x7F800000u;

inline uint32_t bits(float x)
{
    return std::bit_cast<uint32_t>(x);
}

// A denormal becomes a zero of its sign; every other value passes unchanged.
inline float flushDenormal(float x)
{
    const uint32_t b = bits(x);
    return (b & ExponentBits) == 0 ? std::bit_cast<float>(b & SignBit) : x;
}

// Clamps an IEEE result into the unit's range: infinities saturate, denormals flush.
inline float toUnitRange(float x)
{
    const uint32_t b = bits(x);
    const uint32_t exponent = b & ExponentBits;
    if (exponent == 0)
        return std::bit_cast<float>(b & SignBit);
    if (exponent == ExponentBits && (b & 0x007FFFFFu) == 0)
        return std::bit_cast<float>((b & SignBit) | std::bit_cast<uint32_t>(FLT_MAX));
    return x;
}
}

inline float pfadd(float a, float b)
{
    return detail::toUnitRange(detail::flushDenormal(a) + detail::flushDenormal(b));
}

inline float pfsub(float a, float b)
{
    return detail::toUnitRange(detail::flushDenormal(a) - detail::flushDenormal(b));
}

inline float pfmul(float a, float b)
{
    return detail::toUnitRange(detail::flushDenormal(a) * detail::flushDenormal(b));
}

// The two halves of PFACC are additions of neighbours; the name documents the pairing of a sum.
inline float pfacc(float a, float b)
{
    return pfadd(a, b);
}

inline float pfmax(float a, float b)
{
    a = detail::flushDenormal(a);
    b = detail::flushDenormal(b);
    if (a == 0.0f && b == 0.0f)
        return 0.0f;
    return a > b ? a : b;
}

inline float pfmin(float a, float b)
{
    a = detail::flushDenormal(a);
    b = detail::flushDenormal(b);
    if (a == 0.0f && b == 0.0f)
        return 0.0f;
    return a < b ? a : b;
}

// PFSUBR: the operands of pfsub swapped.
inline float pfsubr(float a, float b)
{
    return pfsub(b, a);
}

inline uint32_t pfcmpgt(float a, float b)
{
    return detail::flushDenormal(a) > detail::flushDenormal(b) ? 0xFFFFFFFFu : 0u;
}

inline uint32_t pfcmpge(float a, float b)
{
    return detail::flushDenormal(a) >= detail::flushDenormal(b) ? 0xFFFFFFFFu : 0u;
}

inline float pi2fd(int32_t i)
{
    return static_cast<float>(i);
}

// Sign-bit operations of negate and abs (PXOR / PAND on the pattern).
inline float flipSign(float x)
{
    return std::bit_cast<float>(detail::bits(x) ^ detail::SignBit);
}

inline float clearSign(float x)
{
    return std::bit_cast<float>(detail::bits(x) & ~detail::SignBit);
}

float pfrcp(float b);
float pfrsqrt(float x);
float pfrcpit1(float b, float x0);
float pfrsqit1(float x1, float x);
float pfrcpit2(float x1, float x0);
int32_t pf2id(float x);

// The two precision levels of the routines, per element.
inline float reciprocalEstimate(float b)
{
    return pfrcp(b);
}

inline float reciprocal(float b)
{
    const float x0 = pfrcp(b);
    return pfrcpit2(pfrcpit1(b, x0), x0);
}

inline float invsqrtEstimate(float x)
{
    return pfrsqrt(x);
}

inline float invsqrt(float x)
{
    const float x0 = pfrsqrt(x);
    return pfrcpit2(pfrsqit1(pfmul(x0, x0), x), x0);
}

}
