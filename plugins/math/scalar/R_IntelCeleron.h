/*
 * Declares the driver that computes arrays of floats and vectors one element at a time, and that
 * faster drivers inherit from. The scalar plug-in hands it to the loader in its attach function
 * and takes it back in its detach function. The SSE driver derives from it, passing a processor
 * check to the protected constructor, and replaces mainly the widest overload of an operation; the
 * narrower inherited ones then reach the replacement by themselves. The class adds no data members
 * and its routines are const, so results travel through the caller's memory.
 */
#pragma once
// The reference math driver: plain floating-point code for every processor, with g = 1.
//
// Its routines define what the other drivers compute, and they are written for any
// granularity: each loop asks getStructureGranularity() through the virtual table and walks
// the blocked layout, and the short forms forward through the virtual table to the full ones.
// A driver for another processor family derives from this class, overrides the identity and
// the routines it does its own way, and inherits the rest unchanged (it links the static
// library yr_math_reference).
//
// Intermediate results are held in double precision and rounded to single precision when
// stored.

#include "yr_core/R_CPUDriver.h"

// Declaring one overload in a derived class hides the others of that name when the call is made on
// the derived type. Calls through an R_CPUDriver pointer or reference still see the whole set.
class R_IntelCeleron : public R_CPUDriver {
public:
    R_IntelCeleron();

    const char* getName() const override;
    CPUID getID() const override;
    int getPriority() const override;
    int getSIMDSize() const override;
    // Number of vectors per block, each component stored as a group of that many floats. For
    // three-component vectors, y of vector 5 is float 5 * 3 + 1 = 16 at granularity 1. At
    // granularity 4 it is float 12 + 4 + 1 = 17: block 1, group y, lane 1. Overriding this changes
    // the layout that the inherited routines walk, so the kernels of the same driver must agree
    // with it.
    int getStructureGranularity() const override;
    // In bytes. The SSE driver answers 16 because its vector-array kernels use aligned loads and
    // stores, which fault on any other address; its element routines accept unaligned pointers.
    int getMemoryAlignment() const override;
    void add(float* dst, float x, int n) const override;
    void add(float* dst, float x, int n, int stride) const override;
    void add(float* dst, const float* src, float x, int n) const override;
    // n counts elements and stride counts groups of the granularity, so one component of a vector
    // array can be walked. In the SSE override n = 10 and stride = 3 give three rounds at floats
    // 0, 12 and 24, each of four floats. Twelve elements are written, so the storage must be
    // padded to whole groups.
    void add(float* dst, const float* src, float x, int n, int stride) const override;
    void add(float* dst, const float* src, int n) const override;
    void add(float* dst, const float* src, int n, int stride) const override;
    void add(float* dst, const float* a, const float* b, int n) const override;
    void add(float* dst, const float* a, const float* b, int n, int stride) const override;
    void subtract(float* dst, float x, int n) const override;
    void subtract(float* dst, float x, int n, int stride) const override;
    void subtract(float* dst, const float* src, float x, int n) const override;
    // Computes src - x. The SSE override loads each round before storing it, so dst may equal src.
    void subtract(float* dst, const float* src, float x, int n, int stride) const override;
    void subtract(float* dst, const float* src, int n) const override;
    void subtract(float* dst, const float* src, int n, int stride) const override;
    void subtract(float* dst, const float* a, const float* b, int n) const override;
    // The order is a - b, element by element.
    void subtract(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const override;
    void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const override;
    void multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const override;
    // Vectors are rows: x' = X m00 + Y m10 + Z m20 + W m30. The SSE override takes the count from
    // dst, so dst must be sized beforehand and src must hold at least as many vectors.
    void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M4& m) const override;
    // The translation is added last, as if each vector had w = 1. With an identity rotation and
    // translation (10, 0, 0), the vector (1, 2, 3) becomes (11, 2, 3).
    void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const override;
    void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M3& m) const override;
    void multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M2& m) const override;
    void multiply(V4& dst, const V4& v, const M4& m) const override;
    void multiply(V3& dst, const V3& v, const M4x3& m) const override;
    void multiply(V3& dst, const V3& v, const M3& m) const override;
    void multiply(V2& dst, const V2& v, const M2& m) const override;
    void multiply(M4& a, const M4& b) const override;
    void multiply(M4x3& a, const M4x3& b) const override;
    void multiply(M3& a, const M3& b) const override;
    void multiply(M2& a, const M2& b) const override;
    void multiply(float* dst, float x, int n) const override;
    void multiply(float* dst, float x, int n, int stride) const override;
    void multiply(float* dst, const float* src, float x, int n) const override;
    void multiply(float* dst, const float* src, float x, int n, int stride) const override;
    void multiply(float* dst, const float* src, int n) const override;
    void multiply(float* dst, const float* src, int n, int stride) const override;
    void multiply(float* dst, const float* a, const float* b, int n) const override;
    void multiply(float* dst, const float* a, const float* b, int n, int stride) const override;
    void divide(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const override;
    void divide(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const override;
    void divide(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const override;
    void divide(float* dst, float x, int n) const override;
    void divide(float* dst, float x, int n, int stride) const override;
    void divide(float* dst, const float* src, float x, int n) const override;
    void divide(float* dst, const float* src, float x, int n, int stride) const override;
    void divide(float* dst, const float* src, int n) const override;
    void divide(float* dst, const float* src, int n, int stride) const override;
    void divide(float* dst, const float* a, const float* b, int n) const override;
    // Zero divisors are not masked in the SSE override: 1 / 0 gives infinity and 0 / 0
    // not-a-number.
    void divide(float* dst, const float* a, const float* b, int n, int stride) const override;
    void divide_lo(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const override;
    void divide_lo(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const override;
    void divide_lo(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const override;
    void divide_lo(float* dst, float x, int n) const override;
    void divide_lo(float* dst, float x, int n, int stride) const override;
    void divide_lo(float* dst, const float* src, float x, int n) const override;
    void divide_lo(float* dst, const float* src, float x, int n, int stride) const override;
    void divide_lo(float* dst, const float* src, int n) const override;
    void divide_lo(float* dst, const float* src, int n, int stride) const override;
    void divide_lo(float* dst, const float* a, const float* b, int n) const override;
    void divide_lo(float* dst, const float* a, const float* b, int n, int stride) const override;
    // dst is an input too: dst + a * b. The product must stay in double until the sum is done.
    // With a = b = 1 + 2^-12 and dst = -(1 + 2^-11) the result is 2^-24; rounding the product to
    // single first would give 0.
    void multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const override;
    // Computes dst - a * b, so dst = 10, a = 2, b = 3 leaves 4.
    void multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const override;
    void reciprocal_0(float* p, int n) const override;
    // Zero of either sign and not-a-number give +0 in the SSE override, so 4, 0, -0.5 become 0.25,
    // 0, -2.
    void reciprocal_0(float* dst, const float* src, int n) const override;
    void reciprocal_lo_0(float* p, int n) const override;
    void reciprocal_lo_0(float* dst, const float* src, int n) const override;
    void reciprocal_hi_0(float* p, int n) const override;
    void reciprocal_hi_0(float* dst, const float* src, int n) const override;
    void sqrt(float* p, int n) const override;
    // Inside member functions the unqualified names sqrt and abs find these members, so the
    // library functions need their namespace.
    void sqrt(float* dst, const float* src, int n) const override;
    void sqrt_lo(float* p, int n) const override;
    void sqrt_lo(float* dst, const float* src, int n) const override;
    void sqrt_hi(float* p, int n) const override;
    void sqrt_hi(float* dst, const float* src, int n) const override;
    void invsqrt(float* p, int n) const override;
    // Unlike reciprocal_0, a zero input is not masked to zero but gives +infinity.
    void invsqrt(float* dst, const float* src, int n) const override;
    void invsqrt_lo(float* p, int n) const override;
    void invsqrt_lo(float* dst, const float* src, int n) const override;
    void invsqrt_hi(float* p, int n) const override;
    void invsqrt_hi(float* dst, const float* src, int n) const override;
    void negate(float* p, int n) const override;
    // The SSE override flips the sign bit, so +0 becomes -0, which subtracting from zero would not
    // give.
    void negate(float* dst, const float* src, int n) const override;
    void abs(float* p, int n) const override;
    void abs(float* dst, const float* src, int n) const override;
    void clamp(float* p, float lo, float hi, int n) const override;
    // The lower bound is tested first and wins when the bounds are crossed: with lo = 5 and hi =
    // 3, 4 gives 5 while 6 gives 3. Not-a-number gives lo.
    void clamp(float* dst, const float* src, float lo, float hi, int n) const override;
    void clampMin(float* p, float lo, int n) const override;
    void clampMin(float* dst, const float* src, float lo, int n) const override;
    void clampMax(float* p, float hi, int n) const override;
    // Not-a-number passes through in the SSE override, because it does not compare greater than
    // hi; clampMin replaces it with lo.
    void clampMax(float* dst, const float* src, float hi, int n) const override;
    void minimum(float* p, const float* q, int n) const override;
    // The SSE override picks a unless a >= b, so an unordered pair yields a and equal values yield
    // b.
    void minimum(float* dst, const float* a, const float* b, int n) const override;
    void maximum(float* p, const float* q, int n) const override;
    // The SSE override picks a only when a > b, so an unordered pair yields b, the opposite of
    // minimum.
    void maximum(float* dst, const float* a, const float* b, int n) const override;
    void invert(M4& m) const override;
    void invert(M4x3& m) const override;
    void invert(M3& m) const override;
    void invert(M2& m) const override;
    void normalize_0(M_Vector4Array& dst, const M_Vector4Array& src) const override;
    // Scales by 1 / sqrt(s), s being the squared length: (3, 0, 4) has s = 25, factor 0.2 and
    // result (0.6, 0, 0.8). The SSE kernel forces the factor to 0 unless s > 0, which keeps a zero
    // vector from turning into not-a-number.
    void normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void normalize_0(M_Vector2Array& dst, const M_Vector2Array& src) const override;
    void normalize_lo_0(M_Vector4Array& dst, const M_Vector4Array& src) const override;
    // The SSE override takes the factor from the processor's reciprocal square root estimate, so
    // lengths are only close to 1; zero vectors still stay zero.
    void normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void normalize_lo_0(M_Vector2Array& dst, const M_Vector2Array& src) const override;
    void normalize_hi_0(M_Vector4Array& dst, const M_Vector4Array& src) const override;
    void normalize_hi_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void normalize_hi_0(M_Vector2Array& dst, const M_Vector2Array& src) const override;
    void length(float* dst, const M_Vector4Array& src) const override;
    void length(float* dst, const M_Vector3Array& src) const override;
    void length(float* dst, const M_Vector2Array& src) const override;
    void length_lo(float* dst, const M_Vector4Array& src) const override;
    void length_lo(float* dst, const M_Vector3Array& src) const override;
    void length_lo(float* dst, const M_Vector2Array& src) const override;
    void length_hi(float* dst, const M_Vector4Array& src) const override;
    void length_hi(float* dst, const M_Vector3Array& src) const override;
    void length_hi(float* dst, const M_Vector2Array& src) const override;
    void vectorProduct(M_Vector3Array& dst, const M_Vector3Array& a, const M_Vector3Array& b) const override;
    void dotProduct(M_ScalarArray& dst, const M_Vector4Array& a, const M_Vector4Array& b) const override;
    // Results are packed, one float per vector pair, and dst supplies the count. The SSE kernel
    // adds the Y and Z products before X, an order that can affect the last bit.
    void dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const override;
    void dotProduct(M_ScalarArray& dst, const M_Vector2Array& a, const M_Vector2Array& b) const override;
    void set(M_Vector4Array& array, int index, const V4& v) const override;
    void set(M_Vector3Array& array, int index, const V3& v) const override;
    void set(M_Vector2Array& array, int index, const V2& v) const override;
    // The index comes last here, whereas set takes it before the vector.
    void get(const M_Vector4Array& array, V4& v, int index) const override;
    void get(const M_Vector3Array& array, V3& v, int index) const override;
    void get(const M_Vector2Array& array, V2& v, int index) const override;
    void memcpy(void* dst, const void* src, int bytes) const override;
    // An unqualified memset inside a member function resolves to this one, so an implementation
    // that wants the library function must qualify the call or it would call itself.
    void memset(void* dst, char value, int bytes) const override;
    void convertToInt(int* dst, const float* src, int n) const override;

    // 1 / sqrt(s) for s > 0 from the runtime's table M_LUTInverseSqrt (about 8 bits), and the
    // same refined by one Newton step, rounded to single precision.
    static float inverseSqrtEstimate(float s);
    // A Newton step is e * (1.5 - 0.5 * s * e * e), which roughly squares the relative error. For
    // s = 4 and e = 0.49 it gives about 0.4997, so an error of 2% falls to about 0.06%.
    static float inverseSqrtRefined(float s);

    // Truncation toward zero; outside the int range and for not-a-number the x86
    // integer-indefinite value INT_MIN.
    static int truncateToInt(float x);

protected:
    // For a derived driver: its processor check runs before the driver is registered.
    explicit R_IntelCeleron(ProcessorCheck processorCheck);
};
