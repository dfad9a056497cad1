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

// A matrix row (or the translation) with each element broadcast to four lanes.
struct Broadcast {
    __m128 x, y, z, w;

    explicit Broadcast(const M_Vector3Template<float>& v)
        : x(_mm_set1_ps(v.x)), y(_mm_set1_ps(v.y)), z(_mm_set1_ps(v.z)), w(_mm_setzero_ps())
    {
    }
    explicit Broadcast(const M_Vector4Template<float>& v)
        : x(_mm_set1_ps(v.x)), y(_mm_set1_ps(v.y)), z(_mm_set1_ps(v.z)), w(_mm_set1_ps(v.w))
    {
    }
};

// The kernels below are written out component by component: a loop over the components, or
// an array of results, keeps the broadcast matrix and the results in memory at -O2.

// x' = X m00 + Y m10 + Z m20 + W m30 and so on, summed in the order X, Y, Z, W.
void transformKernel(float* dst, const float* src, const R_CPUDriver::M4& m, int vectors)
{
    const Broadcast r0(m.row[0]), r1(m.row[1]), r2(m.row[2]), r3(m.row[3]);
    const auto row = [](__m128 x, __m128 y, __m128 z, __m128 w, __m128 a, __m128 b, __m128 c, __m128 d) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), _mm_mul_ps(w, d));
    };
    for (std::ptrdiff_t b = blocksOf(vectors); b > 0; --b, src += 16, dst += 16) {
        const __m128 x = _mm_load_ps(src), y = _mm_load_ps(src + 4), z = _mm_load_ps(src + 8),
                     w = _mm_load_ps(src + 12);
        prefetch(src + 16);
        _mm_store_ps(dst, row(x, y, z, w, r0.x, r1.x, r2.x, r3.x));
        _mm_store_ps(dst + 4, row(x, y, z, w, r0.y, r1.y, r2.y, r3.y));
        _mm_store_ps(dst + 8, row(x, y, z, w, r0.z, r1.z, r2.z, r3.z));
        _mm_store_ps(dst + 12, row(x, y, z, w, r0.w, r1.w, r2.w, r3.w));
    }
}

// x' = X m00 + Y m10 + Z m20 + t0 and so on. Ordinary stores: streaming ones, which bypass the
// caches, made the kernel over three times slower for arrays that fit in the caches and gained
// nothing for arrays four times the size of the last-level cache.
void transformKernel(float* dst, const float* src, const R_CPUDriver::M4x3& m, int vectors)
{
    const Broadcast r0(m.row[0]), r1(m.row[1]), r2(m.row[2]), t(m.translation);
    const auto row = [](__m128 x, __m128 y, __m128 z, __m128 a, __m128 b, __m128 c, __m128 d) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), d);
    };
    for (std::ptrdiff_t b = blocksOf(vectors); b > 0; --b, src += 12, dst += 12) {
        const __m128 x = _mm_load_ps(src), y = _mm_load_ps(src + 4), z = _mm_load_ps(src + 8);
        prefetch(src + 12);
        prefetch(src + 16);
        prefetch(src + 20);
        _mm_store_ps(dst, row(x, y, z, r0.x, r1.x, r2.x, t.x));
        _mm_store_ps(dst + 4, row(x, y, z, r0.y, r1.y, r2.y, t.y));
        _mm_store_ps(dst + 8, row(x, y, z, r0.z, r1.z, r2.z, t.z));
    }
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

// aX bX + (aY bY + aZ bZ), four results per round. No prefetch: the loop is bound by its six
// loads per round, a prefetch takes a load's place, and the processor already fetches ahead
// along a sequential walk (without them the kernel runs about a tenth faster from the caches).
void dotKernel(float* dst, const float* a, const float* b, int count)
{
    for (std::ptrdiff_t k = blocksOf(count); k > 0; --k, a += 12, b += 12, dst += 4) {
        const __m128 yz = _mm_add_ps(_mm_mul_ps(_mm_load_ps(a + 4), _mm_load_ps(b + 4)),
                                     _mm_mul_ps(_mm_load_ps(a + 8), _mm_load_ps(b + 8)));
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

// As the reference: + 0 turns -0 into +0, so both zeros give +infinity.
void R_IntelPentiumIII::invsqrt(float* dst, const float* src, int n) const
{
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    unary(dst, src, n, [&](__m128 x) {
        return inDouble(x, x, x, [&](__m128d v, __m128d, __m128d) { return _mm_div_pd(one, _mm_sqrt_pd(_mm_add_pd(v, zero))); });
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
