#pragma once
// Four-lane single-precision helpers of the SSE pipelines (SSE instructions only): lane
// selection by compare masks, the processor's approximate reciprocal and reciprocal square root
// with the Newton steps the pipelines specify, and per-lane conversion to integers.

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

namespace sse_geometry {

inline __m128 splat(float v)
{
    return _mm_set1_ps(v);
}

// mask ? a : b, lane by lane.
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// a where the mask is set, 0 elsewhere.
inline __m128 keep(__m128 mask, __m128 a)
{
    return _mm_and_ps(mask, a);
}

inline bool none(__m128 mask)
{
    return _mm_movemask_ps(mask) == 0;
}

// Every lane's sign bit set: negative (or -0) everywhere.
inline bool allNegative(__m128 v)
{
    return _mm_movemask_ps(v) == 0xF;
}

inline __m128 dot3(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

// min(max(v, lo), hi); a not-a-number lane becomes lo.
inline __m128 clamp(__m128 v, __m128 lo, __m128 hi)
{
    return _mm_min_ps(_mm_max_ps(v, lo), hi);
}

// 1/sqrt(x) from the estimate with one Newton step 0.5 y (3 - x y^2); 0 where x <= 0.
inline __m128 rsqrtN(__m128 x)
{
    const __m128 y = _mm_rsqrt_ps(x);
    const __m128 refined =
        _mm_mul_ps(_mm_mul_ps(splat(0.5f), y), _mm_sub_ps(splat(3.0f), _mm_mul_ps(x, _mm_mul_ps(y, y))));
    return keep(_mm_cmpgt_ps(x, _mm_setzero_ps()), refined);
}

// 1/x from the estimate with one Newton step 2 r - x r^2.
inline __m128 rcpN(__m128 x)
{
    const __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(x, _mm_mul_ps(r, r)));
}

inline float lane(__m128 v, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

// A row's 32-bit lanes as unsigned words and back (the outcode row).
inline uint32_t bitsOf(const float* lane)
{
    uint32_t u;
    std::memcpy(&u, lane, sizeof u);
    return u;
}

inline void storeBits(float* lane, uint32_t u)
{
    std::memcpy(lane, &u, sizeof u);
}

}
