#pragma once
// The math driver: the runtime's array, vector and matrix arithmetic, one implementation per
// processor family, each living in its own plug-in (see R_CPUDriverLoader.h). The runtime calls
// the operations on the active driver (R_System::getActiveCPUDriver) through the virtual table,
// so the declaration order below is part of the interface: never reorder, never insert.
//
// Rules every driver keeps:
// - The routines check nothing and report nothing. A count of zero or less does nothing.
// - Float arrays are processed in rounds of g = getStructureGranularity() consecutive floats:
//   ceil(n / g) rounds, so up to g - 1 floats beyond n are read and written. Arrays must be
//   padded to whole rounds and aligned to getMemoryAlignment() (M_Array.h does both).
// - stride counts rounds, not floats: round r touches floats r * g * stride + j (j < g) of
//   every array of the call. Over a blocked three-component array, stride 3 walks one component.
// - Element forms: (dst, x, n) dst op= x; (dst, src, x, n) dst = src op x (so subtract gives
//   src - x); (dst, src, n) dst op= src; (dst, a, b, n) dst = a op b. No stride means stride 1.
// - Unary forms (reciprocal_0 .. maximum, convertToInt) have no stride; the in-place and
//   two-array short forms store into their first argument.
// - Names ending in _0 give 0 where the plain operation would divide by zero; _lo and _hi are
//   estimate forms (_lo about 8 bits, _hi one refinement), and a driver may answer them more
//   precisely.
// - Vector arrays use the blocked layout of M_Array.h with the driver's g. Their count is the
//   destination's getCurrentSize() (the source's for the length operations). Each vector's
//   inputs are read before its outputs are written, so the destination may be the source.
// - Vectors are row vectors multiplied from the left: v' = v x M; 4x3: v' = v x R + T.
// - Matrix products: a becomes b x a (b applied first, then a). For 4x3 that is R = Rb x Ra and
//   T = Tb x Ra + Ta, the translation of that same composition.
// - convertToInt truncates toward zero; a value outside the int range or not a number gives
//   the integer-indefinite value INT_MIN (0x80000000), except on drivers that saturate.

#include "yr_core/M_Matrix.h"
#include "yr_core/M_Vector.h"

class M_ScalarArray;
class M_Vector2Array;
class M_Vector3Array;
class M_Vector4Array;

class R_CPUDriver {
public:
    // The identity shared with the geometry driver of the same processor family.
    enum CPUID : int { IntelPentiumIII = 3, IntelCeleron = 4, AMDK63D = 5 };

    using V2 = M_Vector2Template<float>;
    using V3 = M_Vector3Template<float>;
    using V4 = M_Vector4Template<float>;
    using M2 = M_Matrix2Template<float>;
    using M3 = M_Matrix3Template<float>;
    using M4x3 = M_Matrix4x3Template<float>;
    using M4 = M_Matrix4Template<float>;

    R_CPUDriver(const R_CPUDriver&) = delete;
    R_CPUDriver& operator=(const R_CPUDriver&) = delete;

    // Identity.
    virtual const char* getName() const = 0;  // for display only
    virtual CPUID getID() const = 0;
    virtual int getPriority() const = 0;
    virtual int getSIMDSize() const = 0;               // floats handled at once
    virtual int getStructureGranularity() const = 0;  // g of the rounds and of the blocked layout
    virtual int getMemoryAlignment() const = 0;       // bytes

    virtual void add(float* dst, float x, int n) const = 0;
    virtual void add(float* dst, float x, int n, int stride) const = 0;
    virtual void add(float* dst, const float* src, float x, int n) const = 0;
    virtual void add(float* dst, const float* src, float x, int n, int stride) const = 0;
    virtual void add(float* dst, const float* src, int n) const = 0;
    virtual void add(float* dst, const float* src, int n, int stride) const = 0;
    virtual void add(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void add(float* dst, const float* a, const float* b, int n, int stride) const = 0;

    virtual void subtract(float* dst, float x, int n) const = 0;
    virtual void subtract(float* dst, float x, int n, int stride) const = 0;
    virtual void subtract(float* dst, const float* src, float x, int n) const = 0;
    virtual void subtract(float* dst, const float* src, float x, int n, int stride) const = 0;
    virtual void subtract(float* dst, const float* src, int n) const = 0;
    virtual void subtract(float* dst, const float* src, int n, int stride) const = 0;
    virtual void subtract(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void subtract(float* dst, const float* a, const float* b, int n, int stride) const = 0;

    // Every component of vector k times s[k].
    virtual void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const = 0;
    virtual void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const = 0;
    virtual void multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const = 0;
    // Every vector times the matrix.
    virtual void multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M4& m) const = 0;
    virtual void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const = 0;
    virtual void multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M3& m) const = 0;
    virtual void multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M2& m) const = 0;
    // One vector: dst = v x M; dst may be v.
    virtual void multiply(V4& dst, const V4& v, const M4& m) const = 0;
    virtual void multiply(V3& dst, const V3& v, const M4x3& m) const = 0;
    virtual void multiply(V3& dst, const V3& v, const M3& m) const = 0;
    virtual void multiply(V2& dst, const V2& v, const M2& m) const = 0;
    // a becomes b x a.
    virtual void multiply(M4& a, const M4& b) const = 0;
    virtual void multiply(M4x3& a, const M4x3& b) const = 0;
    virtual void multiply(M3& a, const M3& b) const = 0;
    virtual void multiply(M2& a, const M2& b) const = 0;
    virtual void multiply(float* dst, float x, int n) const = 0;
    virtual void multiply(float* dst, float x, int n, int stride) const = 0;
    virtual void multiply(float* dst, const float* src, float x, int n) const = 0;
    virtual void multiply(float* dst, const float* src, float x, int n, int stride) const = 0;
    virtual void multiply(float* dst, const float* src, int n) const = 0;
    virtual void multiply(float* dst, const float* src, int n, int stride) const = 0;
    virtual void multiply(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void multiply(float* dst, const float* a, const float* b, int n, int stride) const = 0;

    // Every component of vector k divided by s[k].
    virtual void divide(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide(float* dst, float x, int n) const = 0;
    virtual void divide(float* dst, float x, int n, int stride) const = 0;
    virtual void divide(float* dst, const float* src, float x, int n) const = 0;
    virtual void divide(float* dst, const float* src, float x, int n, int stride) const = 0;
    virtual void divide(float* dst, const float* src, int n) const = 0;
    virtual void divide(float* dst, const float* src, int n, int stride) const = 0;
    virtual void divide(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void divide(float* dst, const float* a, const float* b, int n, int stride) const = 0;

    virtual void divide_lo(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide_lo(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide_lo(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const = 0;
    virtual void divide_lo(float* dst, float x, int n) const = 0;
    virtual void divide_lo(float* dst, float x, int n, int stride) const = 0;
    virtual void divide_lo(float* dst, const float* src, float x, int n) const = 0;
    virtual void divide_lo(float* dst, const float* src, float x, int n, int stride) const = 0;
    virtual void divide_lo(float* dst, const float* src, int n) const = 0;
    virtual void divide_lo(float* dst, const float* src, int n, int stride) const = 0;
    virtual void divide_lo(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void divide_lo(float* dst, const float* a, const float* b, int n, int stride) const = 0;

    virtual void multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const = 0;  // dst + a x b
    virtual void multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const = 0;  // dst - a x b

    virtual void reciprocal_0(float* p, int n) const = 0;
    virtual void reciprocal_0(float* dst, const float* src, int n) const = 0;
    virtual void reciprocal_lo_0(float* p, int n) const = 0;
    virtual void reciprocal_lo_0(float* dst, const float* src, int n) const = 0;
    virtual void reciprocal_hi_0(float* p, int n) const = 0;
    virtual void reciprocal_hi_0(float* dst, const float* src, int n) const = 0;

    virtual void sqrt(float* p, int n) const = 0;
    virtual void sqrt(float* dst, const float* src, int n) const = 0;
    virtual void sqrt_lo(float* p, int n) const = 0;
    virtual void sqrt_lo(float* dst, const float* src, int n) const = 0;
    virtual void sqrt_hi(float* p, int n) const = 0;
    virtual void sqrt_hi(float* dst, const float* src, int n) const = 0;

    virtual void invsqrt(float* p, int n) const = 0;
    virtual void invsqrt(float* dst, const float* src, int n) const = 0;
    virtual void invsqrt_lo(float* p, int n) const = 0;
    virtual void invsqrt_lo(float* dst, const float* src, int n) const = 0;
    virtual void invsqrt_hi(float* p, int n) const = 0;
    virtual void invsqrt_hi(float* dst, const float* src, int n) const = 0;

    virtual void negate(float* p, int n) const = 0;
    virtual void negate(float* dst, const float* src, int n) const = 0;
    virtual void abs(float* p, int n) const = 0;
    virtual void abs(float* dst, const float* src, int n) const = 0;

    virtual void clamp(float* p, float lo, float hi, int n) const = 0;
    virtual void clamp(float* dst, const float* src, float lo, float hi, int n) const = 0;
    virtual void clampMin(float* p, float lo, int n) const = 0;
    virtual void clampMin(float* dst, const float* src, float lo, int n) const = 0;
    virtual void clampMax(float* p, float hi, int n) const = 0;
    virtual void clampMax(float* dst, const float* src, float hi, int n) const = 0;

    // Equal values give the second operand.
    virtual void minimum(float* p, const float* q, int n) const = 0;
    virtual void minimum(float* dst, const float* a, const float* b, int n) const = 0;
    virtual void maximum(float* p, const float* q, int n) const = 0;
    virtual void maximum(float* dst, const float* a, const float* b, int n) const = 0;

    // In place. A singular 4x4 matrix becomes all zeros; the other sizes do not test.
    virtual void invert(M4& m) const = 0;
    virtual void invert(M4x3& m) const = 0;
    virtual void invert(M3& m) const = 0;
    virtual void invert(M2& m) const = 0;

    // A vector of length zero becomes the zero vector.
    virtual void normalize_0(M_Vector4Array& dst, const M_Vector4Array& src) const = 0;
    virtual void normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const = 0;
    virtual void normalize_0(M_Vector2Array& dst, const M_Vector2Array& src) const = 0;
    virtual void normalize_lo_0(M_Vector4Array& dst, const M_Vector4Array& src) const = 0;
    virtual void normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const = 0;
    virtual void normalize_lo_0(M_Vector2Array& dst, const M_Vector2Array& src) const = 0;
    virtual void normalize_hi_0(M_Vector4Array& dst, const M_Vector4Array& src) const = 0;
    virtual void normalize_hi_0(M_Vector3Array& dst, const M_Vector3Array& src) const = 0;
    virtual void normalize_hi_0(M_Vector2Array& dst, const M_Vector2Array& src) const = 0;

    // One float per source vector into a plain float array (padded to whole rounds).
    virtual void length(float* dst, const M_Vector4Array& src) const = 0;
    virtual void length(float* dst, const M_Vector3Array& src) const = 0;
    virtual void length(float* dst, const M_Vector2Array& src) const = 0;
    virtual void length_lo(float* dst, const M_Vector4Array& src) const = 0;
    virtual void length_lo(float* dst, const M_Vector3Array& src) const = 0;
    virtual void length_lo(float* dst, const M_Vector2Array& src) const = 0;
    virtual void length_hi(float* dst, const M_Vector4Array& src) const = 0;
    virtual void length_hi(float* dst, const M_Vector3Array& src) const = 0;
    virtual void length_hi(float* dst, const M_Vector2Array& src) const = 0;

    // dst = a x b; dst must be neither a nor b.
    virtual void vectorProduct(M_Vector3Array& dst, const M_Vector3Array& a, const M_Vector3Array& b) const = 0;

    virtual void dotProduct(M_ScalarArray& dst, const M_Vector4Array& a, const M_Vector4Array& b) const = 0;
    virtual void dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const = 0;
    virtual void dotProduct(M_ScalarArray& dst, const M_Vector2Array& a, const M_Vector2Array& b) const = 0;

    // One vector into or out of the blocked layout with this driver's g.
    virtual void set(M_Vector4Array& array, int index, const V4& v) const = 0;
    virtual void set(M_Vector3Array& array, int index, const V3& v) const = 0;
    virtual void set(M_Vector2Array& array, int index, const V2& v) const = 0;
    virtual void get(const M_Vector4Array& array, V4& v, int index) const = 0;
    virtual void get(const M_Vector3Array& array, V3& v, int index) const = 0;
    virtual void get(const M_Vector2Array& array, V2& v, int index) const = 0;

    // Copy as memmove does (overlap allowed); fill with the byte value. bytes <= 0 does nothing.
    virtual void memcpy(void* dst, const void* src, int bytes) const = 0;
    virtual void memset(void* dst, char value, int bytes) const = 0;

    virtual void convertToInt(int* dst, const float* src, int n) const = 0;

    // Unlinks the driver from the runtime's list (and clears it as the active driver), so a
    // destroyed driver, and with it an unloaded plug-in, leaves no dangling entry behind.
    // Declared after the operations to keep their slots first.
    virtual ~R_CPUDriver();

protected:
    // Runs processorCheck (when given) and only then links the driver at the head of the
    // runtime's list: a check that throws R_CPUException_NoCaps registers nothing. A derived
    // class passes its check up through its base-class initialisers.
    using ProcessorCheck = void (*)();
    explicit R_CPUDriver(ProcessorCheck processorCheck);
};
