/*
 * Carries out the math driver's operations one float at a time, with no SIMD, and serves as base
 * class for drivers such as R_AMDK63D. Work falls into three shapes: plain float runs, vector
 * arrays in a blocked layout (all x of a group, then all y, and so on), and single vectors or
 * matrices. The loops over runs and arrays ask getStructureGranularity() for their group size, so
 * a derived driver that changes it can inherit them unchanged. Vector and matrix code copies its
 * operands into double, computes there and rounds to float on the store. Short overloads forward
 * to longer ones through virtual calls, so overriding a long form also redirects the short forms
 * that reach it.
 */
#include "R_IntelCeleron.h"

#include "yr_core/M_Array.h"
#include "yr_core/M_LUTInverseSqrt.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {
// Calls body(i) for every float index i of ceil(n / g) rounds of g floats, round r starting
// at r * g * stride. Nothing for n <= 0.
template <class Body>
void forRounds(int g, int n, int stride, Body body)
{
    if (n <= 0)
        return;
    // The count is rounded up to whole groups: n = 5 with g = 4 gives (5 + 3) / 4 = 2 rounds, so 8
    // floats are read and written. Buffers must therefore extend to the end of the last group.
    const std::ptrdiff_t rounds = (std::ptrdiff_t(n) + g - 1) / g;
    // The stride counts groups, not floats. With g = 4 and stride 3, round 1 starts at float 12,
    // which is the same component in the next block of a three-component array.
    const std::ptrdiff_t step = std::ptrdiff_t(g) * stride;
    for (std::ptrdiff_t r = 0; r < rounds; ++r)
        for (std::ptrdiff_t j = 0; j < g; ++j)
            body(r * step + j);
}

// Calls body(first, k) for every vector slot of ceil(count / g) whole blocks: first is the
// float of the slot's x component (y, z, w follow g floats apart), k the slot's number, which
// also indexes a scalar array or a plain float output.
template <class Body>
void forBlocks(int g, int components, int count, Body body)
{
    if (count <= 0)
        return;
    // Padding slots of the last block are processed like real ones. With g = 4, three components
    // and count 5 there are 2 blocks and slots 0 to 7; slot 5 is block 1, lane 1, so its x lies at
    // float 1 * 4 * 3 + 1 = 13, its y at 17 and its z at 21.
    const std::ptrdiff_t blocks = (std::ptrdiff_t(count) + g - 1) / g;
    for (std::ptrdiff_t b = 0; b < blocks; ++b)
        for (std::ptrdiff_t lane = 0; lane < g; ++lane)
            body(b * g * components + lane, b * g + lane);
}

// A vector of the blocked layout read into or written from C consecutive values.
template <int C>
struct Lanes {
    // Held in double because the product of two floats is exact there, so rounding is left to the
    // sums and the final store.
    double v[C];

    // Picks up the components g floats apart; with g = 1 they are simply consecutive.
    static Lanes read(const float* p, std::ptrdiff_t first, int g)
    {
        Lanes l;
        for (int c = 0; c < C; ++c)
            l.v[c] = p[first + c * g];
        return l;
    }
    // This is where array results are narrowed to float. Array loops call it after the whole
    // source vector has been read, so a destination slot may be its own source slot.
    void write(float* p, std::ptrdiff_t first, int g) const
    {
        for (int c = 0; c < C; ++c)
            p[first + c * g] = static_cast<float>(v[c]);
    }
    // Squares of finite floats stay far inside the range of double, so large components do not
    // overflow here as they could in float.
    double squaredLength() const
    {
        double s = 0;
        for (int c = 0; c < C; ++c)
            s += v[c] * v[c];
        return s;
    }
};

// Plain matrices in double: an R x C grid with the rows of the value types.
template <int R, int C>
struct Grid {
    // Indexed row first. Vectors are rows multiplied from the left, so m[r][c] says how much of
    // input component r goes into output component c.
    double m[R][C];
};

// R and C are given by the caller and may cover only part of the matrix type, which is how
// rotationOf takes the three rows of a 4x3 matrix without its translation.
template <class M, int R, int C>
Grid<R, C> toGrid(const M& matrix)
{
    using V = std::remove_cvref_t<decltype(matrix.row[0])>;
    Grid<R, C> g;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            g.m[r][c] = matrix.row[r].*M_VectorComponents<V>::member[c];
    return g;
}

// Stores the R rows only. The translation of a 4x3 matrix keeps its old value, which invert relies
// on and multiply has to replace separately.
template <class M, int R, int C>
void fromGrid(M& matrix, const Grid<R, C>& g)
{
    using V = std::remove_cvref_t<decltype(matrix.row[0])>;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            matrix.row[r].*M_VectorComponents<V>::member[c] = static_cast<float>(g.m[r][c]);
}

// b x a for square grids.
template <int N>
Grid<N, N> product(const Grid<N, N>& b, const Grid<N, N>& a)
{
    // The sum goes into a fresh grid, so neither operand changes while its elements are still
    // needed. For a row vector v, v x product(b, a) equals (v x b) x a: b acts first.
    Grid<N, N> p;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            double sum = 0;
            for (int k = 0; k < N; ++k)
                sum += b.m[r][k] * a.m[k][c];
            p.m[r][c] = sum;
        }
    return p;
}

// Row vector times the first R rows (and C columns) of a grid.
template <int R, int C, int GR>
Lanes<C> transform(const Lanes<R>& v, const Grid<GR, C>& m)
{
    // Each output component is the vector's dot product with one column. For v = (1, 2) and rows
    // (3, 4), (5, 6) the result is 1 * 3 + 2 * 5 = 13 and 1 * 4 + 2 * 6 = 16.
    Lanes<C> out;
    for (int c = 0; c < C; ++c) {
        double sum = 0;
        for (int r = 0; r < R; ++r)
            sum += v.v[r] * m.m[r][c];
        out.v[c] = sum;
    }
    return out;
}

// The linear part alone; callers fetch the offset with translationOf and add it themselves.
Grid<3, 3> rotationOf(const M_Matrix4x3Template<float>& m)
{
    return toGrid<M_Matrix4x3Template<float>, 3, 3>(m);
}

// Returns a copy in double, so it stays valid after the matrix is overwritten.
Lanes<3> translationOf(const M_Matrix4x3Template<float>& m)
{
    return {{m.translation.x, m.translation.y, m.translation.z}};
}

// The component count comes from the vector type, so the same code serves V2, V3 and V4.
template <class V>
Lanes<M_VectorComponents<V>::count> toLanes(const V& v)
{
    Lanes<M_VectorComponents<V>::count> l;
    for (int c = 0; c < M_VectorComponents<V>::count; ++c)
        l.v[c] = v.*M_VectorComponents<V>::member[c];
    return l;
}

// Rounds to float at the end of a computation on single vectors, as Lanes::write does for arrays.
template <class V>
void fromLanes(V& v, const Lanes<M_VectorComponents<V>::count>& l)
{
    for (int c = 0; c < M_VectorComponents<V>::count; ++c)
        v.*M_VectorComponents<V>::member[c] = static_cast<float>(l.v[c]);
}

// Adjugate over the determinant expanded along the first row; no test for a zero determinant.
Grid<3, 3> inverse3(const Grid<3, 3>& g)
{
    // The cofactors are written already transposed: column 0 of adj holds those of row 0 of the
    // input, and the determinant below reuses them. For the diagonal 2, 4, 5 the adjugate diagonal
    // is 20, 10, 8, the determinant 2 * 20 = 40 and the inverse diagonal 0.5, 0.25, 0.2.
    const auto& m = g.m;
    Grid<3, 3> adj;
    adj.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adj.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    adj.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adj.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    adj.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adj.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    adj.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    adj.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    adj.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double det = m[0][0] * adj.m[0][0] + m[0][1] * adj.m[1][0] + m[0][2] * adj.m[2][0];
    // With a zero determinant this is infinite, and the elements come out as infinities or
    // not-a-numbers; the 4x4 invert treats that case differently.
    const double d = 1.0 / det;
    for (auto& row : adj.m)
        for (double& e : row)
            e *= d;
    return adj;
}

// Determinant of the 3x3 minor of a 4x4 grid without row `skipRow` and column `skipColumn`.
double minor4(const Grid<4, 4>& g, int skipRow, int skipColumn)
{
    // Packs the kept rows and columns together: mr advances only after a kept row and mc only
    // after a kept column. With skipRow = 1, input rows 0, 2 and 3 land in rows 0, 1 and 2.
    double m[3][3];
    for (int r = 0, mr = 0; r < 4; ++r) {
        if (r == skipRow)
            continue;
        for (int c = 0, mc = 0; c < 4; ++c)
            if (c != skipColumn)
                m[mr][mc++] = g.m[r][c];
        ++mr;
    }
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The position depends on g, so an array must be written and read under the same granularity. The
// index has to lie within the array's storage, as it is used directly.
template <class V, class Array>
void setVector(int g, Array& array, int index, const V& v)
{
    constexpr int C = M_VectorComponents<V>::count;
    for (int c = 0; c < C; ++c)
        array.getMemory()[M_blockedIndex(index, c, C, g)] = v.*M_VectorComponents<V>::member[c];
}

// The counterpart of setVector, using the same index computation so that both address the same
// float for a given component.
template <class V, class Array>
void getVector(int g, const Array& array, V& v, int index)
{
    constexpr int C = M_VectorComponents<V>::count;
    for (int c = 0; c < C; ++c)
        v.*M_VectorComponents<V>::member[c] = array.getMemory()[M_blockedIndex(index, c, C, g)];
}

// The size of dst sets the amount of work; src and s must hold at least as many whole blocks. One
// scalar of s applies to all components of the vector with the same number.
template <class Array>
void scaleBy(int g, Array& dst, const Array& src, const M_ScalarArray& s, bool divide)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    const float* scale = s.getMemory();
    forBlocks(g, C, dst.getCurrentSize(), [&](std::ptrdiff_t first, std::ptrdiff_t k) {
        Lanes<C> v = Lanes<C>::read(in, first, g);
        // Each component is scaled in double and rounded once on the store. Division really
        // divides instead of multiplying by a reciprocal, so a zero scalar gives an infinity, or a
        // not-a-number for a zero component.
        for (double& e : v.v)
            e = divide ? e / scale[k] : e * scale[k];
        v.write(out, first, g);
    });
}

// The matrix arrives as a grid converted once, before the loop. A null translation means a purely
// linear transform; otherwise the offset is added to every vector.
template <class Array, int GR, int GC>
void transformArray(int g, Array& dst, const Array& src, const Grid<GR, GC>& m, const Lanes<GC>* translation)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    forBlocks(g, C, dst.getCurrentSize(), [&](std::ptrdiff_t first, std::ptrdiff_t) {
        Lanes<C> v = transform<C, C>(Lanes<C>::read(in, first, g), m);
        // The offset is added while the values are still double, so the sum is rounded to float
        // only once, on the store.
        if (translation)
            for (int c = 0; c < C; ++c)
                v.v[c] += translation->v[c];
        v.write(out, first, g);
    });
}

// Full takes the square root in double. Estimate uses the table value alone, and Refined improves
// that value by one Newton-Raphson step.
enum class Precision { Full, Estimate, Refined };

// Whatever is not Estimate gets the refined value, so callers must deal with Full before coming
// here, as both do.
float inverseSqrtAt(Precision precision, float s)
{
    return precision == Precision::Estimate ? R_IntelCeleron::inverseSqrtEstimate(s)
                                            : R_IntelCeleron::inverseSqrtRefined(s);
}

// Scales each vector by one over its length, with a factor of 0 where the length is zero, so a
// zero vector stays zero instead of dividing by zero. For (3, 4) the full path finds length 5 and
// factor 0.2, giving (0.6, 0.8).
template <class Array>
void normalizeArray(int g, Array& dst, const Array& src, Precision precision)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    forBlocks(g, C, dst.getCurrentSize(), [&](std::ptrdiff_t first, std::ptrdiff_t) {
        Lanes<C> v = Lanes<C>::read(in, first, g);
        double factor;
        if (precision == Precision::Full) {
            const double l = std::sqrt(v.squaredLength());
            // A not-a-number length also selects factor 0: finite components become zero, while a
            // not-a-number component stays one because 0 times it is still not a number.
            factor = (l == 0 || std::isnan(l)) ? 0.0 : 1.0 / l;
        } else {
            // The estimate works on the bits of a float, so the squared length is narrowed first.
            // It can reach zero earlier than in the full path: components near 1e-30 square to
            // about 1e-60, below the smallest float, and the vector comes out as zero here.
            const float s = static_cast<float>(v.squaredLength());
            factor = (s == 0 || std::isnan(s)) ? 0.0 : inverseSqrtAt(precision, s);
        }
        for (double& e : v.v)
            e *= factor;
        v.write(out, first, g);
    });
}

// The count comes from src because dst is a bare pointer; dst needs room for whole blocks, so 5
// vectors at granularity 4 write 8 floats.
template <class Array>
void lengthArray(int g, float* dst, const Array& src, Precision precision)
{
    constexpr int C = Array::Components;
    const float* in = src.getMemory();
    forBlocks(g, C, src.getCurrentSize(), [&](std::ptrdiff_t first, std::ptrdiff_t k) {
        const Lanes<C> v = Lanes<C>::read(in, first, g);
        if (precision == Precision::Full) {
            dst[k] = static_cast<float>(std::sqrt(v.squaredLength()));
        } else {
            const float s = static_cast<float>(v.squaredLength());
            // Uses s * (1 / sqrt(s)) = sqrt(s): a squared length of 25 times about 0.2 gives about
            // 5. A not-a-number needs no test as in normalizeArray, since the product keeps it.
            dst[k] = s == 0 ? 0.0f : static_cast<float>(double(s) * inverseSqrtAt(precision, s));
        }
    });
}

// The size of dst rules, and both inputs must hold as many whole blocks. The sum runs from x
// upward in double and is rounded to float once.
template <class Array>
void dotArray(int g, M_ScalarArray& dst, const Array& a, const Array& b)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    forBlocks(g, C, dst.getCurrentSize(), [&](std::ptrdiff_t first, std::ptrdiff_t k) {
        const Lanes<C> va = Lanes<C>::read(a.getMemory(), first, g);
        const Lanes<C> vb = Lanes<C>::read(b.getMemory(), first, g);
        double sum = 0;
        for (int c = 0; c < C; ++c)
            sum += va.v[c] * vb.v[c];
        out[k] = static_cast<float>(sum);
    });
}
}

// Gives the base class no processor check; the constructor below is the way for a derived driver
// to pass its own.
R_IntelCeleron::R_IntelCeleron() : R_CPUDriver(nullptr) {}

R_IntelCeleron::R_IntelCeleron(ProcessorCheck processorCheck) : R_CPUDriver(processorCheck) {}

// Builds the result directly as float bits, without a square root or a division. The callers in
// this file pass sums of squares, so s is not negative.
float R_IntelCeleron::inverseSqrtEstimate(float s)
{
    const uint32_t b = std::bit_cast<uint32_t>(s);
    // Subtracting and halving negates and halves the exponent, and the mask keeps only the
    // exponent bits. For s = 1 (0x3F800000) the difference is 0x7EFFFFFF, half of it 0x3F7FFFFF
    // and the masked value 0x3F000000, the exponent of 0.5. All s from 1 up to but not including 4
    // share it, as their results lie between 0.5 and 1.
    const uint32_t exponent = ((0xBE7FFFFFu - b) >> 1) & 0xFF800000u;
    // The table index is the lowest exponent bit followed by the top seven mantissa bits. The
    // exponent bit has to be included because halving drops it, yet it separates s = 1 from s = 2,
    // whose results differ by a factor of sqrt(2).
    const uint32_t mantissa = uint32_t(M_LUTInverseSqrt[(b >> 16) & 0xFF]) << 15;
    return std::bit_cast<float>(exponent | mantissa);
}

// One Newton-Raphson step, e * (1.5 - 0.5 * s * e * e), in double. For s = 4 and an estimate of
// 0.49 it gives 0.735 - 2 * 0.117649 = 0.4997, against the exact 0.5.
float R_IntelCeleron::inverseSqrtRefined(float s)
{
    const double e = inverseSqrtEstimate(s);
    return static_cast<float>(1.5 * e - (double(s) * 0.5) * e * e * e);
}

// Rounds toward zero, so 2.9 gives 2 and -2.9 gives -2. The range is tested first because casting
// a float that does not fit in an int is undefined in C++.
int R_IntelCeleron::truncateToInt(float x)
{
    // Both bounds are exact floats; a not-a-number fails both comparisons.
    if (x >= -2147483648.0f && x < 2147483648.0f)
        return static_cast<int>(x);
    // Reached by values too large in either direction and by not-a-numbers, so a big positive
    // input also yields INT_MIN instead of saturating at INT_MAX.
    return INT_MIN;
}

// Identity -------------------------------------------------------------------------------

const char* R_IntelCeleron::getName() const
{
    return "Intel Celeron";
}

R_CPUDriver::CPUID R_IntelCeleron::getID() const
{
    return IntelCeleron;
}

int R_IntelCeleron::getPriority() const
{
    return 1;
}

int R_IntelCeleron::getSIMDSize() const
{
    return 1;
}

// The loops over runs and arrays call this for their group size. With 1 there is no padding and
// the blocked layout is just one vector after another; an override changes the layout that all the
// inherited array code expects.
int R_IntelCeleron::getStructureGranularity() const
{
    return 1;
}

int R_IntelCeleron::getMemoryAlignment() const
{
    return 16;
}

// Element forms: each operation has two loops of its own, the five-argument forms; the short
// forms forward through the virtual table.

#define YR_ELEMENT_FORMS(name, pairExpr, scalarExpr)                                               \
    void R_IntelCeleron::name(float* dst, const float* a, const float* b, int n, int stride) const \
    {                                                                                              \
        forRounds(getStructureGranularity(), n, stride, [&](std::ptrdiff_t i) { dst[i] = pairExpr; }); \
    }                                                                                              \
    void R_IntelCeleron::name(float* dst, const float* src, float x, int n, int stride) const      \
    {                                                                                              \
        forRounds(getStructureGranularity(), n, stride, [&](std::ptrdiff_t i) { dst[i] = scalarExpr; }); \
    }                                                                                              \
    void R_IntelCeleron::name(float* dst, float x, int n) const { name(dst, dst, x, n, 1); }       \
    void R_IntelCeleron::name(float* dst, float x, int n, int stride) const                        \
    {                                                                                              \
        name(dst, dst, x, n, stride);                                                              \
    }                                                                                              \
    void R_IntelCeleron::name(float* dst, const float* src, float x, int n) const                  \
    {                                                                                              \
        name(dst, src, x, n, 1);                                                                   \
    }                                                                                              \
    void R_IntelCeleron::name(float* dst, const float* src, int n) const { name(dst, dst, src, n, 1); } \
    void R_IntelCeleron::name(float* dst, const float* src, int n, int stride) const               \
    {                                                                                              \
        name(dst, dst, src, n, stride);                                                            \
    }                                                                                              \
    void R_IntelCeleron::name(float* dst, const float* a, const float* b, int n) const             \
    {                                                                                              \
        name(dst, a, b, n, 1);                                                                     \
    }

// The expressions use the parameter names inside the macro (a, b, src, x) and the loop index i, so
// renaming them there breaks these lines. Each result depends only on elements at its own index,
// which lets the in-place forms pass dst as a source as well.
YR_ELEMENT_FORMS(add, a[i] + b[i], x + src[i])
YR_ELEMENT_FORMS(subtract, a[i] - b[i], src[i] - x)
YR_ELEMENT_FORMS(multiply, a[i] * b[i], x * src[i])
YR_ELEMENT_FORMS(divide, a[i] / b[i], src[i] / x)
#undef YR_ELEMENT_FORMS

// divide_lo answers with divide's full precision.
void R_IntelCeleron::divide_lo(float* dst, const float* a, const float* b, int n, int stride) const
{
    // The call is virtual: a derived driver that overrides divide but not divide_lo gets its own
    // divide here.
    divide(dst, a, b, n, stride);
}
void R_IntelCeleron::divide_lo(float* dst, const float* src, float x, int n, int stride) const
{
    divide(dst, src, x, n, stride);
}
// The short forms go to the five-argument divide_lo and not to divide, so overriding the long
// forms is enough to change them all.
void R_IntelCeleron::divide_lo(float* dst, float x, int n) const
{
    divide_lo(dst, dst, x, n, 1);
}
void R_IntelCeleron::divide_lo(float* dst, float x, int n, int stride) const
{
    divide_lo(dst, dst, x, n, stride);
}
void R_IntelCeleron::divide_lo(float* dst, const float* src, float x, int n) const
{
    divide_lo(dst, src, x, n, 1);
}
void R_IntelCeleron::divide_lo(float* dst, const float* src, int n) const
{
    divide_lo(dst, dst, src, n, 1);
}
void R_IntelCeleron::divide_lo(float* dst, const float* src, int n, int stride) const
{
    divide_lo(dst, dst, src, n, stride);
}
void R_IntelCeleron::divide_lo(float* dst, const float* a, const float* b, int n) const
{
    divide_lo(dst, a, b, n, 1);
}

// The product is exact in double and is not rounded to float before the addition. With a = b = 1 +
// 2^-12 and dst = -(1 + 2^-11) the result is 2^-24, whereas a product rounded to float first would
// give 0. dst is an input too and must hold valid values.
void R_IntelCeleron::multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const
{
    forRounds(getStructureGranularity(), n, stride,
              [&](std::ptrdiff_t i) { dst[i] = static_cast<float>(double(a[i]) * b[i] + dst[i]); });
}

// Subtracts the product from dst, not the other way round: dst = 10, a = 2, b = 3 leaves 4.
void R_IntelCeleron::multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const
{
    forRounds(getStructureGranularity(), n, stride,
              [&](std::ptrdiff_t i) { dst[i] = static_cast<float>(dst[i] - double(a[i]) * b[i]); });
}

// Unary forms ----------------------------------------------------------------------------

void R_IntelCeleron::reciprocal_0(float* dst, const float* src, int n) const
{
    // Zeros of either sign and not-a-numbers give 0 instead of an infinity or a not-a-number. Only
    // exact zeros are caught, so a denormal such as 1e-39 still overflows to infinity.
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) {
        const float x = src[i];
        dst[i] = (x == 0.0f || std::isnan(x)) ? 0.0f : 1.0f / x;
    });
}
void R_IntelCeleron::reciprocal_0(float* p, int n) const
{
    reciprocal_0(p, p, n);
}
// The in-place _lo and _hi forms call reciprocal_0 directly, unlike those of sqrt and invsqrt. A
// derived driver with its own reciprocal_lo_0 must therefore override both overloads, as R_AMDK63D
// does.
void R_IntelCeleron::reciprocal_lo_0(float* p, int n) const
{
    reciprocal_0(p, p, n);
}
void R_IntelCeleron::reciprocal_lo_0(float* dst, const float* src, int n) const
{
    reciprocal_0(dst, src, n);
}
void R_IntelCeleron::reciprocal_hi_0(float* p, int n) const
{
    reciprocal_0(p, p, n);
}
void R_IntelCeleron::reciprocal_hi_0(float* dst, const float* src, int n) const
{
    reciprocal_0(dst, src, n);
}

void R_IntelCeleron::sqrt(float* dst, const float* src, int n) const
{
    // The std:: prefix is required, since a plain sqrt would find the member functions of this
    // class. A negative input gives a not-a-number.
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = std::sqrt(src[i]); });
}
void R_IntelCeleron::sqrt(float* p, int n) const
{
    sqrt(p, p, n);
}
// Goes through the two-buffer sqrt_lo, so overriding that one changes the in-place form as well.
void R_IntelCeleron::sqrt_lo(float* p, int n) const
{
    sqrt_lo(p, p, n);
}
void R_IntelCeleron::sqrt_lo(float* dst, const float* src, int n) const
{
    sqrt(dst, src, n);
}
void R_IntelCeleron::sqrt_hi(float* p, int n) const
{
    sqrt_hi(p, p, n);
}
void R_IntelCeleron::sqrt_hi(float* dst, const float* src, int n) const
{
    sqrt(dst, src, n);
}

// Adding +0 turns -0 into +0 and changes nothing else, so both zeros give +infinity (1 / sqrt(-0)
// would be 1 / -0).
void R_IntelCeleron::invsqrt(float* dst, const float* src, int n) const
{
    // Root and quotient are both computed in double before narrowing, so 4 gives exactly 0.5. A
    // negative input gives a not-a-number.
    forRounds(getStructureGranularity(), n, 1,
              [&](std::ptrdiff_t i) { dst[i] = static_cast<float>(1.0 / std::sqrt(double(src[i]) + 0.0)); });
}
void R_IntelCeleron::invsqrt(float* p, int n) const
{
    invsqrt(p, p, n);
}
void R_IntelCeleron::invsqrt_lo(float* p, int n) const
{
    invsqrt_lo(p, p, n);
}
void R_IntelCeleron::invsqrt_lo(float* dst, const float* src, int n) const
{
    invsqrt(dst, src, n);
}
void R_IntelCeleron::invsqrt_hi(float* p, int n) const
{
    invsqrt_hi(p, p, n);
}
void R_IntelCeleron::invsqrt_hi(float* dst, const float* src, int n) const
{
    invsqrt(dst, src, n);
}

void R_IntelCeleron::negate(float* dst, const float* src, int n) const
{
    // Flips the sign of zeros as well, so 0 becomes -0, which subtracting from 0 would not do.
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = -src[i]; });
}
void R_IntelCeleron::negate(float* p, int n) const
{
    negate(p, p, n);
}

void R_IntelCeleron::abs(float* dst, const float* src, int n) const
{
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = std::fabs(src[i]); });
}
void R_IntelCeleron::abs(float* p, int n) const
{
    abs(p, p, n);
}

// The comparisons are written so that an unordered one (a not-a-number) takes the branch the
// rules name; the chosen bound or operand is stored as it is.
void R_IntelCeleron::clamp(float* dst, const float* src, float lo, float hi, int n) const
{
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) {
        const float x = src[i];
        // The lower bound is tested first and wins when lo > hi: with lo = 5 and hi = 2, x = 1
        // gives 5, while x = 7 passes the first test and gives 2. clampMin followed by clampMax
        // would give 2 for both. A not-a-number becomes lo.
        dst[i] = !(x >= lo) ? lo : (x > hi ? hi : x);
    });
}
void R_IntelCeleron::clamp(float* p, float lo, float hi, int n) const
{
    clamp(p, p, lo, hi, n);
}

void R_IntelCeleron::clampMin(float* dst, const float* src, float lo, int n) const
{
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) {
        const float x = src[i];
        // A not-a-number fails the comparison and becomes lo.
        dst[i] = !(x >= lo) ? lo : x;
    });
}
void R_IntelCeleron::clampMin(float* p, float lo, int n) const
{
    clampMin(p, p, lo, n);
}

void R_IntelCeleron::clampMax(float* dst, const float* src, float hi, int n) const
{
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) {
        const float x = src[i];
        // A not-a-number is not greater than hi and so passes through unchanged, unlike in
        // clampMin.
        dst[i] = x > hi ? hi : x;
    });
}
void R_IntelCeleron::clampMax(float* p, float hi, int n) const
{
    clampMax(p, p, hi, n);
}

void R_IntelCeleron::minimum(float* dst, const float* a, const float* b, int n) const
{
    // If either operand is a not-a-number the first one is taken, so operand order matters: (1,
    // NaN) gives 1 but (NaN, 1) gives NaN. Equal operands give b, which shows only for zeros of
    // different sign.
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = !(a[i] >= b[i]) ? a[i] : b[i]; });
}
void R_IntelCeleron::minimum(float* p, const float* q, int n) const
{
    minimum(p, p, q, n);
}

void R_IntelCeleron::maximum(float* dst, const float* a, const float* b, int n) const
{
    // Here an unordered comparison picks the second operand, the reverse of minimum: (NaN, 1)
    // gives 1 and (1, NaN) gives NaN.
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = a[i] > b[i] ? a[i] : b[i]; });
}
void R_IntelCeleron::maximum(float* p, const float* q, int n) const
{
    maximum(p, p, q, n);
}

void R_IntelCeleron::convertToInt(int* dst, const float* src, int n) const
{
    forRounds(getStructureGranularity(), n, 1, [&](std::ptrdiff_t i) { dst[i] = truncateToInt(src[i]); });
}

// Vector arrays --------------------------------------------------------------------------

void R_IntelCeleron::multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    // The last argument selects the operation in scaleBy: false multiplies, true divides.
    scaleBy(getStructureGranularity(), dst, src, s, false);
}
void R_IntelCeleron::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    scaleBy(getStructureGranularity(), dst, src, s, false);
}
void R_IntelCeleron::multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    scaleBy(getStructureGranularity(), dst, src, s, false);
}

void R_IntelCeleron::divide(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    scaleBy(getStructureGranularity(), dst, src, s, true);
}
void R_IntelCeleron::divide(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    scaleBy(getStructureGranularity(), dst, src, s, true);
}
void R_IntelCeleron::divide(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    scaleBy(getStructureGranularity(), dst, src, s, true);
}

void R_IntelCeleron::divide_lo(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    // Another virtual call, so the array forms follow whatever divide the driver in use has.
    divide(dst, src, s);
}
void R_IntelCeleron::divide_lo(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    divide(dst, src, s);
}
void R_IntelCeleron::divide_lo(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    divide(dst, src, s);
}

void R_IntelCeleron::multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M4& m) const
{
    transformArray<M_Vector4Array, 4, 4>(getStructureGranularity(), dst, src, toGrid<M4, 4, 4>(m), nullptr);
}
void R_IntelCeleron::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const
{
    // Kept in a named local because transformArray takes it by pointer and reads it for every
    // vector. Adding it treats each point as if it had a fourth component of 1.
    const Lanes<3> t = translationOf(m);
    transformArray<M_Vector3Array, 3, 3>(getStructureGranularity(), dst, src, rotationOf(m), &t);
}
void R_IntelCeleron::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M3& m) const
{
    transformArray<M_Vector3Array, 3, 3>(getStructureGranularity(), dst, src, toGrid<M3, 3, 3>(m), nullptr);
}
void R_IntelCeleron::multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M2& m) const
{
    transformArray<M_Vector2Array, 2, 2>(getStructureGranularity(), dst, src, toGrid<M2, 2, 2>(m), nullptr);
}

void R_IntelCeleron::normalize_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Full);
}
void R_IntelCeleron::normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Full);
}
void R_IntelCeleron::normalize_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Full);
}
// Unlike sqrt_lo or divide_lo, this does not fall back on the full form; its results differ from
// normalize_0 by the error of the table.
void R_IntelCeleron::normalize_lo_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
void R_IntelCeleron::normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
void R_IntelCeleron::normalize_lo_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
// Starts from the same table value as the _lo form and adds the Newton-Raphson step.
void R_IntelCeleron::normalize_hi_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Refined);
}
void R_IntelCeleron::normalize_hi_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Refined);
}
void R_IntelCeleron::normalize_hi_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalizeArray(getStructureGranularity(), dst, src, Precision::Refined);
}

void R_IntelCeleron::length(float* dst, const M_Vector4Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Full);
}
void R_IntelCeleron::length(float* dst, const M_Vector3Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Full);
}
void R_IntelCeleron::length(float* dst, const M_Vector2Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Full);
}
// As with normalize, the _lo and _hi lengths use the table paths and not the full square root.
void R_IntelCeleron::length_lo(float* dst, const M_Vector4Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
void R_IntelCeleron::length_lo(float* dst, const M_Vector3Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
void R_IntelCeleron::length_lo(float* dst, const M_Vector2Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Estimate);
}
void R_IntelCeleron::length_hi(float* dst, const M_Vector4Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Refined);
}
void R_IntelCeleron::length_hi(float* dst, const M_Vector3Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Refined);
}
void R_IntelCeleron::length_hi(float* dst, const M_Vector2Array& src) const
{
    lengthArray(getStructureGranularity(), dst, src, Precision::Refined);
}

// Six passes over the component blocks with stride 3, through the element routines of
// whatever class this driver is; each pass covers the whole array before the next.
void R_IntelCeleron::vectorProduct(M_Vector3Array& dst, const M_Vector3Array& a, const M_Vector3Array& b) const
{
    // The x, y and z groups lie g floats apart, so pa + g is the first y, and stride 3 moves from
    // one block's y group to the next.
    const int g = getStructureGranularity();
    const int n = dst.getCurrentSize();
    if (n <= 0)
        return;
    float* d = dst.getMemory();
    const float* pa = a.getMemory();
    const float* pb = b.getMemory();
    // Each component takes two passes, a product and then a subtraction that reads dst, so their
    // order is fixed. For a = (1, 0, 0) and b = (0, 1, 0) the last pair gives z = 1 * 1 - 0 * 0 =
    // 1. The first passes overwrite the x groups of dst while later ones still read those of a and
    // b, so dst must be a separate array.
    multiply(d, pa + g, pb + 2 * g, n, 3);
    multiply_then_subtract(d, pa + 2 * g, pb + g, n, 3);
    multiply(d + g, pa + 2 * g, pb, n, 3);
    multiply_then_subtract(d + g, pa, pb + 2 * g, n, 3);
    multiply(d + 2 * g, pa, pb + g, n, 3);
    multiply_then_subtract(d + 2 * g, pa + g, pb, n, 3);
}

void R_IntelCeleron::dotProduct(M_ScalarArray& dst, const M_Vector4Array& a, const M_Vector4Array& b) const
{
    dotArray(getStructureGranularity(), dst, a, b);
}
void R_IntelCeleron::dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const
{
    dotArray(getStructureGranularity(), dst, a, b);
}
void R_IntelCeleron::dotProduct(M_ScalarArray& dst, const M_Vector2Array& a, const M_Vector2Array& b) const
{
    dotArray(getStructureGranularity(), dst, a, b);
}

void R_IntelCeleron::set(M_Vector4Array& array, int index, const V4& v) const
{
    setVector(getStructureGranularity(), array, index, v);
}
void R_IntelCeleron::set(M_Vector3Array& array, int index, const V3& v) const
{
    setVector(getStructureGranularity(), array, index, v);
}
void R_IntelCeleron::set(M_Vector2Array& array, int index, const V2& v) const
{
    setVector(getStructureGranularity(), array, index, v);
}
void R_IntelCeleron::get(const M_Vector4Array& array, V4& v, int index) const
{
    getVector(getStructureGranularity(), array, v, index);
}
void R_IntelCeleron::get(const M_Vector3Array& array, V3& v, int index) const
{
    getVector(getStructureGranularity(), array, v, index);
}
void R_IntelCeleron::get(const M_Vector2Array& array, V2& v, int index) const
{
    getVector(getStructureGranularity(), array, v, index);
}

// Single vectors and matrices ------------------------------------------------------------

void R_IntelCeleron::multiply(V4& dst, const V4& v, const M4& m) const
{
    // The result is complete before anything is stored, so dst and v may be the same vector.
    fromLanes(dst, transform<4, 4>(toLanes(v), toGrid<M4, 4, 4>(m)));
}
void R_IntelCeleron::multiply(V3& dst, const V3& v, const M4x3& m) const
{
    // The offset is added in double before the only rounding, as in the array version.
    Lanes<3> r = transform<3, 3>(toLanes(v), rotationOf(m));
    const Lanes<3> t = translationOf(m);
    for (int c = 0; c < 3; ++c)
        r.v[c] += t.v[c];
    fromLanes(dst, r);
}
void R_IntelCeleron::multiply(V3& dst, const V3& v, const M3& m) const
{
    fromLanes(dst, transform<3, 3>(toLanes(v), toGrid<M3, 3, 3>(m)));
}
void R_IntelCeleron::multiply(V2& dst, const V2& v, const M2& m) const
{
    fromLanes(dst, transform<2, 2>(toLanes(v), toGrid<M2, 2, 2>(m)));
}

void R_IntelCeleron::multiply(M4& a, const M4& b) const
{
    // The product is stored in a as b x a, so a vector multiplied by the new a goes through b
    // first and the old a second. Both are copied into grids beforehand, so a and b may be the
    // same matrix.
    fromGrid(a, product(toGrid<M4, 4, 4>(b), toGrid<M4, 4, 4>(a)));
}
// b applied first, then a: v x Rb x Ra + (Tb x Ra + Ta).
void R_IntelCeleron::multiply(M4x3& a, const M4x3& b) const
{
    // The old rotation and translation of a are copied first because both results need them. If a
    // doubles and then adds 3 to x, and b adds 5, the new x offset is 5 * 2 + 3 = 13, the same as
    // sending 0 through b and then a.
    const Grid<3, 3> ra = rotationOf(a);
    const Lanes<3> ta = translationOf(a);
    Lanes<3> t = transform<3, 3>(translationOf(b), ra);
    for (int c = 0; c < 3; ++c)
        t.v[c] += ta.v[c];
    fromGrid(a, product(rotationOf(b), ra));
    fromLanes(a.translation, t);
}
void R_IntelCeleron::multiply(M3& a, const M3& b) const
{
    fromGrid(a, product(toGrid<M3, 3, 3>(b), toGrid<M3, 3, 3>(a)));
}
void R_IntelCeleron::multiply(M2& a, const M2& b) const
{
    fromGrid(a, product(toGrid<M2, 2, 2>(b), toGrid<M2, 2, 2>(a)));
}

void R_IntelCeleron::invert(M4& m) const
{
    const Grid<4, 4> g = toGrid<M4, 4, 4>(m);
    Grid<4, 4> adj;
    // The indices are swapped on the store, which turns the cofactors into the adjugate, and the
    // sign alternates like a chessboard.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            adj.m[c][r] = ((r + c) % 2 ? -1.0 : 1.0) * minor4(g, r, c);
    double det = 0;
    // Expands along row 0, whose cofactors stand in column 0 of adj after the swap, so no minor is
    // computed twice.
    for (int c = 0; c < 4; ++c)
        det += g.m[0][c] * adj.m[c][0];
    // A zero or undefined determinant multiplies by itself: a singular matrix becomes zeros.
    const double factor = (det == 0 || std::isnan(det)) ? det : 1.0 / det;
    for (auto& row : adj.m)
        for (double& e : row)
            e *= factor;
    fromGrid(m, adj);
}
void R_IntelCeleron::invert(M4x3& m) const
{
    // The order matters: once the inverted rows are stored, rotationOf reads the inverse on the
    // next line while the translation is still the old one. The new offset is minus the old one
    // times the inverse. Doubling and adding 6 turns into halving and subtracting 3: 1 goes to 8
    // and back to 4 - 3 = 1.
    fromGrid(m, inverse3(rotationOf(m)));
    Lanes<3> t = transform<3, 3>(translationOf(m), rotationOf(m));
    for (double& e : t.v)
        e = -e;
    fromLanes(m.translation, t);
}
void R_IntelCeleron::invert(M3& m) const
{
    fromGrid(m, inverse3(toGrid<M3, 3, 3>(m)));
}
void R_IntelCeleron::invert(M2& m) const
{
    const Grid<2, 2> g = toGrid<M2, 2, 2>(m);
    // Rows (4, 7) and (2, 6) have determinant 24 - 14 = 10 and invert to (0.6, -0.7) and (-0.2,
    // 0.4). A zero determinant is not tested and leads to infinities or not-a-numbers, not to the
    // zeros of the 4x4 form.
    const double d = 1.0 / (g.m[0][0] * g.m[1][1] - g.m[1][0] * g.m[0][1]);
    const Grid<2, 2> inverse{{{g.m[1][1] * d, -g.m[0][1] * d}, {-g.m[1][0] * d, g.m[0][0] * d}}};
    fromGrid(m, inverse);
}

// Bytes ----------------------------------------------------------------------------------

void R_IntelCeleron::memcpy(void* dst, const void* src, int bytes) const
{
    // memmove allows the two ranges to overlap. The test also stops a negative count, which would
    // become a huge size_t.
    if (bytes > 0)
        std::memmove(dst, src, size_t(bytes));
}

void R_IntelCeleron::memset(void* dst, char value, int bytes) const
{
    // A negative count is stopped here for the same reason as in memcpy.
    if (bytes > 0)
        std::memset(dst, static_cast<unsigned char>(value), size_t(bytes));
}
