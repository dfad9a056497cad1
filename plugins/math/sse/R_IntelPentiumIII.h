#pragma once
// The math driver for processors with SSE: granularity 4, 16-byte alignment.
//
// Five vector-array operations run on SSE kernels in single precision throughout (so their
// last bits may differ from the reference): four-component arrays times a 4x4 matrix,
// three-component arrays times a 4x3 matrix, normalize_0 and
// normalize_lo_0 of three-component arrays (the latter on the processor's ~12-bit reciprocal
// square root estimate, unrefined), and the three-component dot product. The element and unary
// routines run four lanes per instruction with the reference's exact results, zero and
// not-a-number rules. Everything else - the short forms, divide_lo, the other vector-array
// routines, single vectors, matrices, set/get and the byte routines - is the reference's,
// walking the blocked layout with g = 4.
//
// The kernels use aligned loads and stores: their arrays must come from M_Array.h laid out
// for this driver (16-byte aligned, padded to whole blocks).

#include "R_IntelCeleron.h"

class R_IntelPentiumIII : public R_IntelCeleron {
public:
    // Throws R_CPUException_NoCaps unless the processor is an Intel one with MMX and SSE.
    R_IntelPentiumIII();

    const char* getName() const override;
    CPUID getID() const override;
    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;

    void add(float* dst, const float* src, float x, int n, int stride) const override;
    void add(float* dst, const float* a, const float* b, int n, int stride) const override;
    void subtract(float* dst, const float* src, float x, int n, int stride) const override;
    void subtract(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply(float* dst, const float* src, float x, int n, int stride) const override;
    void multiply(float* dst, const float* a, const float* b, int n, int stride) const override;
    void divide(float* dst, const float* src, float x, int n, int stride) const override;
    void divide(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const override;
    void multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const override;

    void reciprocal_0(float* dst, const float* src, int n) const override;
    void sqrt(float* dst, const float* src, int n) const override;
    void invsqrt(float* dst, const float* src, int n) const override;
    void negate(float* dst, const float* src, int n) const override;
    void abs(float* dst, const float* src, int n) const override;
    void clamp(float* dst, const float* src, float lo, float hi, int n) const override;
    void clampMin(float* dst, const float* src, float lo, int n) const override;
    void clampMax(float* dst, const float* src, float hi, int n) const override;
    void minimum(float* dst, const float* a, const float* b, int n) const override;
    void maximum(float* dst, const float* a, const float* b, int n) const override;
    void convertToInt(int* dst, const float* src, int n) const override;

    void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M4& m) const override;
    void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const override;
    void normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const override;
    void dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const override;

    // The reference's remaining overloads of the names overridden above.
    using R_IntelCeleron::abs;
    using R_IntelCeleron::add;
    using R_IntelCeleron::clamp;
    using R_IntelCeleron::clampMax;
    using R_IntelCeleron::clampMin;
    using R_IntelCeleron::divide;
    using R_IntelCeleron::dotProduct;
    using R_IntelCeleron::invsqrt;
    using R_IntelCeleron::maximum;
    using R_IntelCeleron::minimum;
    using R_IntelCeleron::multiply;
    using R_IntelCeleron::negate;
    using R_IntelCeleron::normalize_0;
    using R_IntelCeleron::normalize_lo_0;
    using R_IntelCeleron::reciprocal_0;
    using R_IntelCeleron::sqrt;
    using R_IntelCeleron::subtract;
};
