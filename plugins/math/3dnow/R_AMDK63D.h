#pragma once
// The math driver for processors with 3DNow!: granularity 4, 64-byte alignment. Its routines
// work in groups of four floats with the 3DNow! arithmetic of PfUnit.h, which differs from the
// reference in ways callers can see:
// - No infinities or not-a-numbers arise from finite operands: overflow saturates at the
//   largest finite float. reciprocal_0 has no zero rule (0 gives a huge finite value), invsqrt
//   of 0 is huge and finite, sqrt of 0 is 0; normalize_*_0 keep a zero vector zero because it
//   is multiplied by a finite factor.
// - Divisions are multiplications by a reciprocal, square roots x times 1/sqrt(x): the plain
//   forms refine the unit's estimate by one Newton-Raphson step (single precision, the last
//   bit may differ); every _lo and _hi form and divide_lo use the bare estimate (about 14 bits
//   for reciprocals, 15 for reciprocal square roots), _lo and _hi with identical results.
// - multiply_then_add/_subtract round the product before the addition; clamp applies lo and
//   then hi, so lo > hi gives hi; convertToInt saturates at the int range.
// - Sums run in fixed orders (see R_AMDK63D.cpp), pairwise where the unit accumulates pairs.
// Taken unchanged from the reference: four-component arrays times a 4x4 matrix, invert,
// vectorProduct (on this driver's element routines), set/get, memcpy and memset.

#include "R_IntelCeleron.h"

class R_AMDK63D : public R_IntelCeleron {
public:
    // Throws R_CPUException_NoCaps unless the processor reports 3DNow!.
    R_AMDK63D();

    const char* getName() const override;
    CPUID getID() const override;
    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;

    void add(float* dst, float x, int n) const override;
    void add(float* dst, float x, int n, int stride) const override;
    void add(float* dst, const float* src, float x, int n) const override;
    void add(float* dst, const float* src, float x, int n, int stride) const override;
    void add(float* dst, const float* src, int n) const override;
    void add(float* dst, const float* src, int n, int stride) const override;
    void add(float* dst, const float* a, const float* b, int n) const override;
    void add(float* dst, const float* a, const float* b, int n, int stride) const override;
    void subtract(float* dst, float x, int n) const override;
    void subtract(float* dst, float x, int n, int stride) const override;
    void subtract(float* dst, const float* src, float x, int n) const override;
    void subtract(float* dst, const float* src, float x, int n, int stride) const override;
    void subtract(float* dst, const float* src, int n) const override;
    void subtract(float* dst, const float* src, int n, int stride) const override;
    void subtract(float* dst, const float* a, const float* b, int n) const override;
    void subtract(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const override;
    void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const override;
    void multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const override;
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
    void multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const override;
    void reciprocal_0(float* p, int n) const override;
    void reciprocal_0(float* dst, const float* src, int n) const override;
    void reciprocal_lo_0(float* p, int n) const override;
    void reciprocal_lo_0(float* dst, const float* src, int n) const override;
    void reciprocal_hi_0(float* p, int n) const override;
    void reciprocal_hi_0(float* dst, const float* src, int n) const override;
    void sqrt(float* p, int n) const override;
    void sqrt(float* dst, const float* src, int n) const override;
    void sqrt_lo(float* p, int n) const override;
    void sqrt_lo(float* dst, const float* src, int n) const override;
    void sqrt_hi(float* p, int n) const override;
    void sqrt_hi(float* dst, const float* src, int n) const override;
    void invsqrt(float* p, int n) const override;
    void invsqrt(float* dst, const float* src, int n) const override;
    void invsqrt_lo(float* p, int n) const override;
    void invsqrt_lo(float* dst, const float* src, int n) const override;
    void invsqrt_hi(float* p, int n) const override;
    void invsqrt_hi(float* dst, const float* src, int n) const override;
    void negate(float* p, int n) const override;
    void negate(float* dst, const float* src, int n) const override;
    void abs(float* p, int n) const override;
    void abs(float* dst, const float* src, int n) const override;
    void clamp(float* p, float lo, float hi, int n) const override;
    void clamp(float* dst, const float* src, float lo, float hi, int n) const override;
    void clampMin(float* p, float lo, int n) const override;
    void clampMin(float* dst, const float* src, float lo, int n) const override;
    void clampMax(float* p, float hi, int n) const override;
    void clampMax(float* dst, const float* src, float hi, int n) const override;
    void minimum(float* p, const float* q, int n) const override;
    void minimum(float* dst, const float* a, const float* b, int n) const override;
    void maximum(float* p, const float* q, int n) const override;
    void maximum(float* dst, const float* a, const float* b, int n) const override;
    void normalize_0(M_Vector4Array& dst, const M_Vector4Array& src) const override;
    void normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void normalize_0(M_Vector2Array& dst, const M_Vector2Array& src) const override;
    void normalize_lo_0(M_Vector4Array& dst, const M_Vector4Array& src) const override;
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
    void dotProduct(M_ScalarArray& dst, const M_Vector4Array& a, const M_Vector4Array& b) const override;
    void dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const override;
    void dotProduct(M_ScalarArray& dst, const M_Vector2Array& a, const M_Vector2Array& b) const override;
    void convertToInt(int* dst, const float* src, int n) const override;

    // The reference's four-component array transform.
    using R_IntelCeleron::multiply;
};
