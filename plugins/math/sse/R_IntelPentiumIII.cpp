#include "R_IntelPentiumIII.h"

#include "yr_core/M_Array.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <cstddef>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {
void requireIntelWithSSE()
{
    constexpr unsigned needed = R_System::CapsMMX | R_System::CapsSSE;
    if (Sys->getProcessorVendor() != R_System::VendorIntel || (Sys->getProcessorCaps() & needed) != needed)
        R_throw(R_CPUException_NoCaps());
}

// Calls group(i) for the first float i of each of the ceil(n / 4) rounds, round r starting at
// r * 4 * stride. Nothing for n <= 0.
template <class Group>
void forRounds(int n, int stride, Group group)
{
    if (n <= 0)
        return;
    const std::ptrdiff_t rounds = (std::ptrdiff_t(n) + 3) >> 2;
    const std::ptrdiff_t step = 4 * std::ptrdiff_t(stride);
    for (std::ptrdiff_t r = 0, i = 0; r < rounds; ++r, i += step)
        group(i);
}

// dst = op(src) over four lanes, unaligned: the element routines also run on arrays the
// caller offsets by a component (vectorProduct's passes).
template <class Op>
void unary(float* dst, const float* src, int n, Op op)
{
    forRounds(n, 1, [&](std::ptrdiff_t i) { _mm_storeu_ps(dst + i, op(_mm_loadu_ps(src + i))); });
}

template <class Op>
void binary(float* dst, const float* a, const float* b, int n, int stride, Op op)
{
    forRounds(n, stride, [&](std::ptrdiff_t i) { _mm_storeu_ps(dst + i, op(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))); });
}

template <class Op>
void withScalar(float* dst, const float* src, float x, int n, int stride, Op op)
{
    const __m128 xs = _mm_set1_ps(x);
    forRounds(n, stride, [&](std::ptrdiff_t i) { _mm_storeu_ps(dst + i, op(_mm_loadu_ps(src + i), xs)); });
}

// mask ? a : b, lane by lane, copying the chosen bit pattern.
__m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The reference holds intermediates in double: the same on two lanes at a time.
template <class Op>
__m128 inDouble(__m128 a, __m128 b, __m128 c, Op op)
{
    const __m128d low = op(_mm_cvtps_pd(a), _mm_cvtps_pd(b), _mm_cvtps_pd(c));
    const __m128d high = op(_mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_cvtps_pd(_mm_movehl_ps(b, b)),
                            _mm_cvtps_pd(_mm_movehl_ps(c, c)));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

__m128 signMask()
{
    return _mm_set1_ps(-0.0f);
}

// Kernels --------------------------------------------------------------------------------
// One block (four vectors, one component group per 16 bytes) per round, ceil(vectors / 4)
// rounds; aligned loads and stores; the block is loaded whole before it is stored, so the
// destination may be the source.

std::ptrdiff_t blocksOf(int vectors)
{
    return vectors > 0 ? (std::ptrdiff_t(vectors) + 3) >> 2 : 0;
}

void prefetch(const float* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

// x' = X m00 + Y m10 + Z m20 + W m30 and so on, summed in the order X, Y, Z, W.
void transformKernel(float* dst, const float* src, const R_CPUDriver::M4& m, int vectors)
{
    using V = M_Vector4Template<float>;
    __m128 e[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e[r][c] = _mm_set1_ps(m.row[r].*M_VectorComponents<V>::member[c]);
    for (std::ptrdiff_t b = blocksOf(vectors); b > 0; --b, src += 16, dst += 16) {
        const __m128 x = _mm_load_ps(src), y = _mm_load_ps(src + 4), z = _mm_load_ps(src + 8),
                     w = _mm_load_ps(src + 12);
        prefetch(src + 16);
        __m128 out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, e[0][c]), _mm_mul_ps(y, e[1][c])), _mm_mul_ps(z, e[2][c])),
                                _mm_mul_ps(w, e[3][c]));
        for (int c = 0; c < 4; ++c)
            _mm_store_ps(dst + 4 * c, out[c]);
    }
}

// x' = X m00 + Y m10 + Z m20 + t0 and so on. The results go out with streaming stores: a
// transformed array is consumed later, by then long evicted, so it should not evict the source.
void transformKernel(float* dst, const float* src, const R_CPUDriver::M4x3& m, int vectors)
{
    using V = M_Vector3Template<float>;
    __m128 e[4][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            e[r][c] = _mm_set1_ps(m.row[r].*M_VectorComponents<V>::member[c]);
    for (int c = 0; c < 3; ++c)
        e[3][c] = _mm_set1_ps(m.translation.*M_VectorComponents<V>::member[c]);
    for (std::ptrdiff_t b = blocksOf(vectors); b > 0; --b, src += 12, dst += 12) {
        const __m128 x = _mm_load_ps(src), y = _mm_load_ps(src + 4), z = _mm_load_ps(src + 8);
        prefetch(src + 12);
        prefetch(src + 16);
        prefetch(src + 20);
        __m128 out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, e[0][c]), _mm_mul_ps(y, e[1][c])), _mm_mul_ps(z, e[2][c])),
                                e[3][c]);
        for (int c = 0; c < 3; ++c)
            _mm_stream_ps(dst + 4 * c, out[c]);
    }
    // Streaming stores are weakly ordered: make them visible before the caller reads.
    _mm_sfence();
}

// Each component times factor(s), s = X^2 + Y^2 + Z^2 (X^2 + Y^2 first). A lane whose s is zero
// or not a number gets the factor 0, so a vector of length zero becomes the zero vector.
template <class Factor>
void normalizeKernel(float* dst, const float* src, int vectors, Factor factor)
{
    const __m128 zero = _mm_setzero_ps();
    for (std::ptrdiff_t b = blocksOf(vectors); b > 0; --b, src += 12, dst += 12) {
        const __m128 x = _mm_load_ps(src), y = _mm_load_ps(src + 4), z = _mm_load_ps(src + 8);
        prefetch(src + 12);
        const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
        const __m128 f = _mm_and_ps(_mm_cmpgt_ps(s, zero), factor(s));
        _mm_store_ps(dst, _mm_mul_ps(x, f));
        _mm_store_ps(dst + 4, _mm_mul_ps(y, f));
        _mm_store_ps(dst + 8, _mm_mul_ps(z, f));
    }
}

// aX bX + (aY bY + aZ bZ), four results per round.
void dotKernel(float* dst, const float* a, const float* b, int count)
{
    for (std::ptrdiff_t k = blocksOf(count); k > 0; --k, a += 12, b += 12, dst += 4) {
        const __m128 yz = _mm_add_ps(_mm_mul_ps(_mm_load_ps(a + 4), _mm_load_ps(b + 4)),
                                     _mm_mul_ps(_mm_load_ps(a + 8), _mm_load_ps(b + 8)));
        prefetch(a + 12);
        prefetch(b + 12);
        _mm_store_ps(dst, _mm_add_ps(_mm_mul_ps(_mm_load_ps(a), _mm_load_ps(b)), yz));
    }
}
}

R_IntelPentiumIII::R_IntelPentiumIII() : R_IntelCeleron(requireIntelWithSSE) {}

// Identity -------------------------------------------------------------------------------

const char* R_IntelPentiumIII::getName() const
{
    return "Intel Pentium(t) III";
}

R_CPUDriver::CPUID R_IntelPentiumIII::getID() const
{
    return IntelPentiumIII;
}

int R_IntelPentiumIII::getSIMDSize() const
{
    return 4;
}

int R_IntelPentiumIII::getStructureGranularity() const
{
    return 4;
}

int R_IntelPentiumIII::getMemoryAlignment() const
{
    return 16;
}

// Element forms: the five-argument loops; the short forms are the reference's, which reach
// these through the virtual table.

void R_IntelPentiumIII::add(float* dst, const float* src, float x, int n, int stride) const
{
    withScalar(dst, src, x, n, stride, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}
void R_IntelPentiumIII::add(float* dst, const float* a, const float* b, int n, int stride) const
{
    binary(dst, a, b, n, stride, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}
void R_IntelPentiumIII::subtract(float* dst, const float* src, float x, int n, int stride) const
{
    withScalar(dst, src, x, n, stride, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}
void R_IntelPentiumIII::subtract(float* dst, const float* a, const float* b, int n, int stride) const
{
    binary(dst, a, b, n, stride, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}
void R_IntelPentiumIII::multiply(float* dst, const float* src, float x, int n, int stride) const
{
    withScalar(dst, src, x, n, stride, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}
void R_IntelPentiumIII::multiply(float* dst, const float* a, const float* b, int n, int stride) const
{
    binary(dst, a, b, n, stride, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}
void R_IntelPentiumIII::divide(float* dst, const float* src, float x, int n, int stride) const
{
    withScalar(dst, src, x, n, stride, [](__m128 x, __m128 y) { return _mm_div_ps(x, y); });
}
void R_IntelPentiumIII::divide(float* dst, const float* a, const float* b, int n, int stride) const
{
    binary(dst, a, b, n, stride, [](__m128 x, __m128 y) { return _mm_div_ps(x, y); });
}

void R_IntelPentiumIII::multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const
{
    forRounds(n, stride, [&](std::ptrdiff_t i) {
        _mm_storeu_ps(dst + i, inDouble(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i), _mm_loadu_ps(dst + i),
                                        [](__m128d x, __m128d y, __m128d d) { return _mm_add_pd(_mm_mul_pd(x, y), d); }));
    });
}
void R_IntelPentiumIII::multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const
{
    forRounds(n, stride, [&](std::ptrdiff_t i) {
        _mm_storeu_ps(dst + i, inDouble(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i), _mm_loadu_ps(dst + i),
                                        [](__m128d x, __m128d y, __m128d d) { return _mm_sub_pd(d, _mm_mul_pd(x, y)); }));
    });
}

// Unary forms ----------------------------------------------------------------------------

void R_IntelPentiumIII::reciprocal_0(float* dst, const float* src, int n) const
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    unary(dst, src, n, [&](__m128 x) {
        const __m128 regular = _mm_and_ps(_mm_cmpneq_ps(x, zero), _mm_cmpord_ps(x, x));
        return _mm_and_ps(regular, _mm_div_ps(one, x));
    });
}

void R_IntelPentiumIII::sqrt(float* dst, const float* src, int n) const
{
    unary(dst, src, n, [](__m128 x) { return _mm_sqrt_ps(x); });
}

void R_IntelPentiumIII::invsqrt(float* dst, const float* src, int n) const
{
    const __m128d one = _mm_set1_pd(1.0);
    unary(dst, src, n, [&](__m128 x) {
        return inDouble(x, x, x, [&](__m128d v, __m128d, __m128d) { return _mm_div_pd(one, _mm_sqrt_pd(v)); });
    });
}

void R_IntelPentiumIII::negate(float* dst, const float* src, int n) const
{
    unary(dst, src, n, [](__m128 x) { return _mm_xor_ps(x, signMask()); });
}

void R_IntelPentiumIII::abs(float* dst, const float* src, int n) const
{
    unary(dst, src, n, [](__m128 x) { return _mm_andnot_ps(signMask(), x); });
}

// "Not greater or equal" is true for an unordered comparison too, so a not-a-number takes the
// lower bound or the first operand, as in the reference.
void R_IntelPentiumIII::clamp(float* dst, const float* src, float lo, float hi, int n) const
{
    const __m128 los = _mm_set1_ps(lo), his = _mm_set1_ps(hi);
    unary(dst, src, n, [&](__m128 x) {
        return select(_mm_cmpnge_ps(x, los), los, select(_mm_cmpgt_ps(x, his), his, x));
    });
}

void R_IntelPentiumIII::clampMin(float* dst, const float* src, float lo, int n) const
{
    const __m128 los = _mm_set1_ps(lo);
    unary(dst, src, n, [&](__m128 x) { return select(_mm_cmpnge_ps(x, los), los, x); });
}

void R_IntelPentiumIII::clampMax(float* dst, const float* src, float hi, int n) const
{
    const __m128 his = _mm_set1_ps(hi);
    unary(dst, src, n, [&](__m128 x) { return select(_mm_cmpgt_ps(x, his), his, x); });
}

void R_IntelPentiumIII::minimum(float* dst, const float* a, const float* b, int n) const
{
    binary(dst, a, b, n, 1, [](__m128 x, __m128 y) { return select(_mm_cmpnge_ps(x, y), x, y); });
}

void R_IntelPentiumIII::maximum(float* dst, const float* a, const float* b, int n) const
{
    binary(dst, a, b, n, 1, [](__m128 x, __m128 y) { return select(_mm_cmpgt_ps(x, y), x, y); });
}

// The processor's truncating conversion gives the integer-indefinite value 0x80000000 for
// every value outside the int range and for not-a-number, as the reference does.
void R_IntelPentiumIII::convertToInt(int* dst, const float* src, int n) const
{
    forRounds(n, 1, [&](std::ptrdiff_t i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_cvttps_epi32(_mm_loadu_ps(src + i)));
    });
}

// Vector-array kernels -------------------------------------------------------------------

void R_IntelPentiumIII::multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M4& m) const
{
    transformKernel(dst.getMemory(), src.getMemory(), m, dst.getCurrentSize());
}

void R_IntelPentiumIII::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const
{
    transformKernel(dst.getMemory(), src.getMemory(), m, dst.getCurrentSize());
}

void R_IntelPentiumIII::normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    normalizeKernel(dst.getMemory(), src.getMemory(), dst.getCurrentSize(),
                    [&](__m128 s) { return _mm_div_ps(one, _mm_sqrt_ps(s)); });
}

void R_IntelPentiumIII::normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeKernel(dst.getMemory(), src.getMemory(), dst.getCurrentSize(), [](__m128 s) { return _mm_rsqrt_ps(s); });
}

void R_IntelPentiumIII::dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const
{
    dotKernel(dst.getMemory(), a.getMemory(), b.getMemory(), dst.getCurrentSize());
}
