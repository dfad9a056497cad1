#pragma once
// Square root for distances: a table-driven first guess of 1/sqrt(s) refined by one Newton step,
// about 0.002 % off the exact root for every normal float. The scene code takes it per object
// per frame and relies on exactly this rounding, so it stays even where the processor's own
// square root is quicker (bench/fast_distance_bench compares the two).

#include <array>
#include <bit>
#include <cstdint>

// Leading 8 fraction bits of 1/sqrt(s), indexed by the lowest exponent bit and the 7 leading
// fraction bits of s.
extern const std::array<unsigned char, 256> M_LUTInverseSqrt;

// The square root of s; 0 x s for zero, negative or not-a-number input. Denormal input is not
// handled (its root lies below 1.1e-19, far under any distance the callers take).
inline float M_fastSqrt(float s)
{
    // Zero, negative and not-a-number in one test.
    if (!(s > 0.0f)) [[unlikely]]
        return 0.0f * s;
    const uint32_t w = std::bit_cast<uint32_t>(s);
    // Halving and negating the exponent gives 1/sqrt's power of two; the table gives its fraction.
    const uint32_t guess = (((0xBE7FFFFFu - w) >> 1) & 0xFF800000u)
                           | (uint32_t(M_LUTInverseSqrt[(w >> 16) & 0xFF]) << 15);
    const float y0 = std::bit_cast<float>(guess);
    const float y1 = 1.5f * y0 - (0.5f * s) * y0 * y0 * y0;
    return s * y1;
}
