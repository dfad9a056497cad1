#pragma once
// M_fastSqrt on four floats at once, bit for bit its result in every lane: the same table guess
// and Newton step, the table read lane by lane. For loops that take many distances, such as
// per-vertex fog.

#include "yr_core/M_LUTInverseSqrt.h"

#include <emmintrin.h>

#include <cstdint>

inline __m128 M_fastSqrt4(__m128 s)
{
    const __m128i w = _mm_castps_si128(s);
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(int32_t(0xBE7FFFFFu)), w), 1),
                                           _mm_set1_epi32(int32_t(0xFF800000u)));
    alignas(16) uint32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(_mm_srli_epi32(w, 16), _mm_set1_epi32(0xFF)));
    const __m128i fraction = _mm_setr_epi32(M_LUTInverseSqrt[index[0]], M_LUTInverseSqrt[index[1]],
                                            M_LUTInverseSqrt[index[2]], M_LUTInverseSqrt[index[3]]);
    const __m128 y0 = _mm_castsi128_ps(_mm_or_si128(exponent, _mm_slli_epi32(fraction, 15)));
    // 1.5 y0 - (0.5 s) y0 y0 y0, multiplied in that order.
    const __m128 cubed = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), s), y0), y0), y0);
    const __m128 root = _mm_mul_ps(s, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.5f), y0), cubed));
    // Zero, negative and not-a-number lanes give 0 x s.
    const __m128 positive = _mm_cmpgt_ps(s, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(positive, root), _mm_andnot_ps(positive, _mm_mul_ps(_mm_setzero_ps(), s)));
}
