/*
 * Carries out float-array, vector-array and matrix arithmetic with the pf operations, so results
 * follow that unit's rounding, saturation and flushing of denormals. The array methods pair a
 * small per-element lambda with a template loop that loads four lanes, works in locals and stores
 * them, or they forward to a sibling method. Counts are rounded up to whole groups of four, so
 * buffers need room for the padding lanes. Matrix methods copy their inputs into Grid objects,
 * compute there and write the result last. The methods keep no state between calls.
 */
#include "R_AMDK63D.h"

#include "PfUnit.h"

#include "yr_core/M_Array.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {
// Handed to the R_IntelCeleron constructor as the processor check. It reads the capability bits
// through Sys, so Sys has to be set up before this runs.
void require3DNow()
{
    if (!(Sys->getProcessorCaps() & R_System::Caps3DNow))
        R_throw(R_CPUException_NoCaps());
}

// Element routines -----------------------------------------------------------------------
// A group is four consecutive floats; ceil(n / 4) groups, group k at float 4 * stride * k.
// Each group is read whole before it is written, so the destination may be a source.

struct Group {
    float v[4];

    // Copying with memcpy means p needs no 16-byte alignment, whatever getMemoryAlignment reports.
    static Group load(const float* p)
    {
        Group g;
        std::memcpy(g.v, p, sizeof g.v);
        return g;
    }
    void store(float* p) const { std::memcpy(p, v, sizeof v); }
};

// Calls body with the float offset of each group, not with a group number. The count is rounded
// up: n = 5 with stride 1 gives offsets 0 and 4 and so touches eight floats, while stride 2 gives
// offsets 0 and 8 and leaves floats 4 to 7 alone.
template <class Body>
void forGroups(int n, int stride, Body body)
{
    if (n <= 0)
        return;
    // The stride is widened before the multiplication, so that where ptrdiff_t is wider than int a
    // large stride does not overflow in int arithmetic.
    const std::ptrdiff_t step = 4 * std::ptrdiff_t(stride);
    std::ptrdiff_t i = 0;
    for (std::ptrdiff_t groups = (std::ptrdiff_t(n) + 3) >> 2; groups > 0; --groups, i += step)
        body(i);
}

// dst = op(a, b) element by element.
template <class Op>
void pairwise(float* dst, const float* a, const float* b, int n, int stride, Op op)
{
    forGroups(n, stride, [&](std::ptrdiff_t i) {
        // Both operands are loaded before the store, which covers dst being exactly a or b. A
        // shifted overlap is not covered: with dst = a + 1, the first group overwrites a[4], which
        // the second group then reads.
        const Group ga = Group::load(a + i), gb = Group::load(b + i);
        Group r;
        for (int j = 0; j < 4; ++j)
            r.v[j] = op(ga.v[j], gb.v[j]);
        r.store(dst + i);
    });
}

// dst = op(src, x): the element is always the first operand.
template <class Op>
void withOperand(float* dst, const float* src, float x, int n, int stride, Op op)
{
    // The operand x is used as it comes for every element, so any preparation such as taking a
    // reciprocal has to be done by the caller. Keeping the element first matters for subtraction
    // and for how the bounds treat a not-a-number.
    forGroups(n, stride, [&](std::ptrdiff_t i) {
        Group g = Group::load(src + i);
        for (float& e : g.v)
            e = op(e, x);
        g.store(dst + i);
    });
}

// Runs a one-argument step through withOperand with stride 1, so it shares that loop's rounding up
// to four and its support for working in place.
template <class Op>
void unary(float* dst, const float* src, int n, Op op)
{
    // The 0.0f is only a filler operand; the wrapping lambda ignores it.
    withOperand(dst, src, 0.0f, n, 1, [&](float e, float) { return op(e); });
}

// dst = op(dst, a * b) with the product rounded first (there is no fused multiply-add).
template <class Op>
void accumulateProducts(float* dst, const float* a, const float* b, int n, int stride, Op op)
{
    // The old dst value is the first argument of op, so dst is an input as well as the output.
    // With dst = 10, a = 2 and b = 3, Add leaves 16 and Subtract leaves 4. The same stride applies
    // to all three arrays.
    forGroups(n, stride, [&](std::ptrdiff_t i) {
        const Group ga = Group::load(a + i), gb = Group::load(b + i);
        Group d = Group::load(dst + i);
        for (int j = 0; j < 4; ++j)
            d.v[j] = op(d.v[j], pf::pfmul(ga.v[j], gb.v[j]));
        d.store(dst + i);
    });
}

// The per-element steps of the element routines. A divisor given as a float has its
// reciprocal taken once per call, by the operand function, before the loop.
constexpr auto Add = [](float a, float b) { return pf::pfadd(a, b); };
constexpr auto Subtract = [](float a, float b) { return pf::pfsub(a, b); };
constexpr auto Multiply = [](float a, float b) { return pf::pfmul(a, b); };
// The quotient is a product with a refined reciprocal, so it is rounded more than once and can
// differ from a / b in the last bits. A zero divisor raises no infinity: 6 / 0 saturates to
// FLT_MAX and 0 / 0 gives 0.
constexpr auto Divide = [](float a, float b) { return pf::pfmul(a, pf::reciprocal(b)); };
constexpr auto DivideEstimate = [](float a, float b) { return pf::pfmul(a, pf::reciprocalEstimate(b)); };
// Fills the operand or factor slot where the scalar is used unchanged, so that multiplying and
// dividing can share one loop.
constexpr auto AsGiven = [](float x) { return x; };
constexpr auto Reciprocal = [](float x) { return pf::reciprocal(x); };
constexpr auto ReciprocalEstimate = [](float x) { return pf::reciprocalEstimate(x); };

// Vector arrays --------------------------------------------------------------------------
// A block holds four vectors, component c of lane k at float c * 4 + k; ceil(count / 4)
// blocks, each read whole before it is written.

template <int C>
struct Block {
    // One row per component, one column per lane. In a three-component array a block is 12 floats,
    // so z of vector 5 lies in block 1, lane 1, at float 12 + 2 * 4 + 1 = 21.
    float v[C][4];

    static Block load(const float* p)
    {
        Block b;
        std::memcpy(b.v, p, sizeof b.v);
        return b;
    }
    void store(float* p) const { std::memcpy(p, v, sizeof v); }
};

// Passes a block number, unlike forGroups, which passes a float offset. The bodies scale it
// themselves: by 4 * C for vector data and by 4 for scalars. A count of 5 gives blocks 0 and 1.
template <class Body>
void forBlocks(int count, Body body)
{
    if (count <= 0)
        return;
    for (std::ptrdiff_t b = 0, blocks = (std::ptrdiff_t(count) + 3) >> 2; b < blocks; ++b)
        body(b);
}

// ((a0 b0 + a1 b1) + a2 b2) + a3 b3 over the components the type has, for lane k.
template <int C>
float sumOfProducts(const Block<C>& a, const Block<C>& b, int k)
{
    // The first two components are added unconditionally, so C must be at least 2. The order of
    // the additions is part of the result, because float addition is not associative.
    float sum = pf::pfadd(pf::pfmul(a.v[0][k], b.v[0][k]), pf::pfmul(a.v[1][k], b.v[1][k]));
    for (int c = 2; c < C; ++c)
        sum = pf::pfadd(sum, pf::pfmul(a.v[c][k], b.v[c][k]));
    return sum;
}

// Every component of lane k times factor(s[k]).
template <class Array, class Factor>
void scaleBlocks(Array& dst, const Array& src, const M_ScalarArray& s, Factor factor)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    const float* scalars = s.getMemory();
    // The size of dst decides how many blocks run; src and s must hold at least that many, since
    // neither size is looked at.
    forBlocks(dst.getCurrentSize(), [&](std::ptrdiff_t b) {
        // The four factors are worked out once per block, before the components are scaled. A
        // division therefore takes one reciprocal per vector rather than one per component.
        float f[4];
        for (int k = 0; k < 4; ++k)
            f[k] = factor(scalars[4 * b + k]);
        Block<C> block = Block<C>::load(in + b * 4 * C);
        for (auto& component : block.v)
            for (int k = 0; k < 4; ++k)
                component[k] = pf::pfmul(component[k], f[k]);
        block.store(out + b * 4 * C);
    });
}

// Every component times inverseSqrt(L), L the squared length. No zero test: a zero vector is
// multiplied by a finite value and stays zero.
template <class Array, class InverseSqrt>
void normalizeBlocks(Array& dst, const Array& src, InverseSqrt inverseSqrt)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    forBlocks(dst.getCurrentSize(), [&](std::ptrdiff_t b) {
        Block<C> block = Block<C>::load(in + b * 4 * C);
        for (int k = 0; k < 4; ++k) {
            // The factor must be complete before any component of the lane changes, because the
            // scaling below overwrites the values it is summed from. For (3, 4) the squared length
            // is 25, the factor about 0.2 and the result about (0.6, 0.8).
            const float f = inverseSqrt(sumOfProducts(block, block, k));
            for (auto& component : block.v)
                component[k] = pf::pfmul(component[k], f);
        }
        block.store(out + b * 4 * C);
    });
}

// L x inverseSqrt(L): 0 for a zero vector.
template <class Array, class InverseSqrt>
void lengthBlocks(float* dst, const Array& src, InverseSqrt inverseSqrt)
{
    constexpr int C = Array::Components;
    const float* in = src.getMemory();
    // The count comes from src because dst is a bare pointer. Results are stored four at a time,
    // so dst needs room for the count rounded up: five vectors write eight floats.
    forBlocks(src.getCurrentSize(), [&](std::ptrdiff_t b) {
        const Block<C> block = Block<C>::load(in + b * 4 * C);
        float lengths[4];
        for (int k = 0; k < 4; ++k) {
            const float l = sumOfProducts(block, block, k);
            // L / sqrt(L) equals sqrt(L), so no separate square root is needed: 25 times about 0.2
            // gives about 5. For L = 0 the inverse root is finite, which keeps the product at 0
            // instead of not-a-number.
            lengths[k] = pf::pfmul(l, inverseSqrt(l));
        }
        std::memcpy(dst + 4 * b, lengths, sizeof lengths);
    });
}

template <class Array>
void dotBlocks(M_ScalarArray& dst, const Array& a, const Array& b)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    // The size of dst sets the number of dot products and nothing here resizes it, so the caller
    // sizes dst first and gives a and b at least as many vectors.
    forBlocks(dst.getCurrentSize(), [&](std::ptrdiff_t block) {
        const Block<C> va = Block<C>::load(a.getMemory() + block * 4 * C);
        const Block<C> vb = Block<C>::load(b.getMemory() + block * 4 * C);
        float sums[4];
        for (int k = 0; k < 4; ++k)
            sums[k] = sumOfProducts(va, vb, k);
        std::memcpy(out + 4 * block, sums, sizeof sums);
    });
}

// Matrices -------------------------------------------------------------------------------
// Read into plain floats, m[row][column], before anything is written: a product may be given
// the same matrix twice.

template <int R, int C>
struct Grid {
    float m[R][C];
};

// Copies the top left R x C part through the member pointers of the row type. Asking for 3 x 3
// from an M4x3 takes its three rows and leaves out the translation, which translationOf reads
// separately.
template <int R, int C, class M>
Grid<R, C> gridOf(const M& matrix)
{
    using V = std::remove_cvref_t<decltype(matrix.row[0])>;
    Grid<R, C> g;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            g.m[r][c] = matrix.row[r].*M_VectorComponents<V>::member[c];
    return g;
}

// Writes only the R x C elements of the grid. For an M4x3 the translation keeps its old value
// until the caller assigns it.
template <int R, int C, class M>
void storeGrid(M& matrix, const Grid<R, C>& g)
{
    using V = std::remove_cvref_t<decltype(matrix.row[0])>;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            matrix.row[r].*M_VectorComponents<V>::member[c] = g.m[r][c];
}

// Returns a copy as a one-row grid, so the values stay valid after the matrix they came from is
// overwritten.
Grid<1, 3> translationOf(const R_CPUDriver::M4x3& m)
{
    return {{{m.translation.x, m.translation.y, m.translation.z}}};
}

// The unit's pairwise accumulation: (p0 + p1) + (p2 + p3), with a lone product added last.
float pairedSum(const float* products, int count)
{
    // Handles two, three or four products; the first two are read without a test. Four products
    // are added as two pairs, which can round differently from the left-to-right order of
    // sumOfProducts.
    float sum = pf::pfacc(products[0], products[1]);
    if (count == 3)
        return pf::pfadd(sum, products[2]);
    if (count == 4)
        return pf::pfadd(sum, pf::pfacc(products[2], products[3]));
    return sum;
}

// b x a: a'[i][j] summed over k of b[i][k] a[k][j], pairwise.
template <int N>
Grid<N, N> product(const Grid<N, N>& b, const Grid<N, N>& a)
{
    // Element [i][j] is row i of b times column j of a. With b = {{1, 2}, {3, 4}} and a = {{5, 6},
    // {7, 8}}, element [0][0] is 1 * 5 + 2 * 7 = 19. The vectors here are rows multiplied from the
    // left, so the product applies b first and a second.
    Grid<N, N> p;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            float products[N];
            for (int k = 0; k < N; ++k)
                products[k] = pf::pfmul(b.m[i][k], a.m[k][j]);
            p.m[i][j] = pairedSum(products, N);
        }
    return p;
}
}

R_AMDK63D::R_AMDK63D() : R_IntelCeleron(require3DNow) {}

// Identity -------------------------------------------------------------------------------

const char* R_AMDK63D::getName() const
{
    return "AMD K6-3D";
}

R_CPUDriver::CPUID R_AMDK63D::getID() const
{
    return AMDK63D;
}

// Four floats per group both as SIMD width and as the granularity of the blocked layout.
int R_AMDK63D::getSIMDSize() const
{
    // The loops above use a literal 4 for lanes and groups, so this value and the granularity
    // below cannot be changed on their own.
    return 4;
}

int R_AMDK63D::getStructureGranularity() const
{
    return 4;
}

int R_AMDK63D::getMemoryAlignment() const
{
    return 64;
}

// Element forms: every form runs its own loop (no forwarding through the virtual table).

#define K6_ELEMENT_FORMS(name, step, operandOf, operandStep)                                   \
    void R_AMDK63D::name(float* dst, float x, int n) const                                     \
    {                                                                                          \
        withOperand(dst, dst, operandOf(x), n, 1, operandStep);                                \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, float x, int n, int stride) const                         \
    {                                                                                          \
        withOperand(dst, dst, operandOf(x), n, stride, operandStep);                           \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* src, float x, int n) const                   \
    {                                                                                          \
        withOperand(dst, src, operandOf(x), n, 1, operandStep);                                \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* src, float x, int n, int stride) const       \
    {                                                                                          \
        withOperand(dst, src, operandOf(x), n, stride, operandStep);                           \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* src, int n) const                            \
    {                                                                                          \
        pairwise(dst, dst, src, n, 1, step);                                                   \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* src, int n, int stride) const                \
    {                                                                                          \
        pairwise(dst, dst, src, n, stride, step);                                              \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* a, const float* b, int n) const              \
    {                                                                                          \
        pairwise(dst, a, b, n, 1, step);                                                       \
    }                                                                                          \
    void R_AMDK63D::name(float* dst, const float* a, const float* b, int n, int stride) const  \
    {                                                                                          \
        pairwise(dst, a, b, n, stride, step);                                                  \
    }

// Each line defines eight overloads, in place or with separate sources, with and without a stride.
// The second argument is the step for two arrays, the third prepares a scalar operand once and the
// fourth is the step used with it. Dividing by x = 4 thus takes the reciprocal 0.25 once and
// multiplies every element by it. In the two-array forms without a separate destination dst is the
// left operand, so subtract leaves dst - src.
K6_ELEMENT_FORMS(add, Add, AsGiven, Add)
K6_ELEMENT_FORMS(subtract, Subtract, AsGiven, Subtract)
K6_ELEMENT_FORMS(multiply, Multiply, AsGiven, Multiply)
K6_ELEMENT_FORMS(divide, Divide, Reciprocal, Multiply)
K6_ELEMENT_FORMS(divide_lo, DivideEstimate, ReciprocalEstimate, Multiply)
#undef K6_ELEMENT_FORMS

void R_AMDK63D::multiply_then_add(float* dst, const float* a, const float* b, int n, int stride) const
{
    accumulateProducts(dst, a, b, n, stride, Add);
}

void R_AMDK63D::multiply_then_subtract(float* dst, const float* a, const float* b, int n, int stride) const
{
    // Leaves dst - a * b, not a * b - dst.
    accumulateProducts(dst, a, b, n, stride, Subtract);
}

// Reciprocals and square roots. No zero rule: the estimates of 0 are huge and finite.

void R_AMDK63D::reciprocal_0(float* p, int n) const
{
    // Refining keeps the value for zero finite: the estimate is FLT_MAX, the residual is 1, and
    // the doubled result saturates back to FLT_MAX.
    unary(p, p, n, Reciprocal);
}
void R_AMDK63D::reciprocal_0(float* dst, const float* src, int n) const
{
    unary(dst, src, n, Reciprocal);
}
void R_AMDK63D::reciprocal_lo_0(float* p, int n) const
{
    unary(p, p, n, ReciprocalEstimate);
}
void R_AMDK63D::reciprocal_lo_0(float* dst, const float* src, int n) const
{
    unary(dst, src, n, ReciprocalEstimate);
}
void R_AMDK63D::reciprocal_hi_0(float* p, int n) const
{
    // Gives the same 14-bit estimate as the lo form, without the refinement that reciprocal_0
    // applies.
    reciprocal_lo_0(p, n);
}
void R_AMDK63D::reciprocal_hi_0(float* dst, const float* src, int n) const
{
    reciprocal_lo_0(dst, src, n);
}

namespace {
// Multiplying x by its inverse root gives the root, and 0 times the finite value for zero stays 0.
// The inverse root carries the sign of x, so a negative input yields the root of its magnitude: -4
// * -0.5 = 2.
constexpr auto SquareRoot = [](float x) { return pf::pfmul(x, pf::invsqrt(x)); };
// Skips the refinement, so the result is only as good as the 15-bit estimate it is multiplied by.
constexpr auto SquareRootEstimate = [](float x) { return pf::pfmul(x, pf::invsqrtEstimate(x)); };
constexpr auto InverseSqrt = [](float x) { return pf::invsqrt(x); };
constexpr auto InverseSqrtEstimate = [](float x) { return pf::invsqrtEstimate(x); };
}

void R_AMDK63D::sqrt(float* p, int n) const
{
    unary(p, p, n, SquareRoot);
}
void R_AMDK63D::sqrt(float* dst, const float* src, int n) const
{
    unary(dst, src, n, SquareRoot);
}
void R_AMDK63D::sqrt_lo(float* p, int n) const
{
    unary(p, p, n, SquareRootEstimate);
}
void R_AMDK63D::sqrt_lo(float* dst, const float* src, int n) const
{
    unary(dst, src, n, SquareRootEstimate);
}
void R_AMDK63D::sqrt_hi(float* p, int n) const
{
    // The hi form is the estimate as well; callers who need the refined root use sqrt.
    sqrt_lo(p, n);
}
void R_AMDK63D::sqrt_hi(float* dst, const float* src, int n) const
{
    sqrt_lo(dst, src, n);
}

// Either zero gives FLT_MAX, and a negative element gives a negative result: -4 becomes -0.5.
void R_AMDK63D::invsqrt(float* p, int n) const
{
    unary(p, p, n, InverseSqrt);
}
void R_AMDK63D::invsqrt(float* dst, const float* src, int n) const
{
    unary(dst, src, n, InverseSqrt);
}
void R_AMDK63D::invsqrt_lo(float* p, int n) const
{
    unary(p, p, n, InverseSqrtEstimate);
}
void R_AMDK63D::invsqrt_lo(float* dst, const float* src, int n) const
{
    unary(dst, src, n, InverseSqrtEstimate);
}
void R_AMDK63D::invsqrt_hi(float* p, int n) const
{
    invsqrt_lo(p, n);
}
void R_AMDK63D::invsqrt_hi(float* dst, const float* src, int n) const
{
    invsqrt_lo(dst, src, n);
}

// Sign, bounds and conversion ------------------------------------------------------------

namespace {
// Works on the bit pattern alone, so unlike the arithmetic steps it does not flush denormals, and
// +0 becomes -0.
constexpr auto FlipSign = [](float x) { return pf::flipSign(x); };
constexpr auto ClearSign = [](float x) { return pf::clearSign(x); };
// The comparison fails when either operand is a not-a-number, and the second operand is then
// returned. Argument order therefore matters here and in Smaller.
constexpr auto Larger = [](float a, float b) { return pf::pfmax(a, b); };
constexpr auto Smaller = [](float a, float b) { return pf::pfmin(a, b); };

// The lower bound first, then the upper: with lo > hi every element becomes hi.
void clampBetween(float* dst, const float* src, float lo, float hi, int n)
{
    // With bounds 0 and 1, -2 is raised to 0 and 5 is lowered to 1. A not-a-number element becomes
    // lo in the first step, because the bound is the second operand.
    unary(dst, src, n, [&](float x) { return pf::pfmin(pf::pfmax(x, lo), hi); });
}
}

void R_AMDK63D::negate(float* p, int n) const
{
    unary(p, p, n, FlipSign);
}
void R_AMDK63D::negate(float* dst, const float* src, int n) const
{
    unary(dst, src, n, FlipSign);
}
void R_AMDK63D::abs(float* p, int n) const
{
    unary(p, p, n, ClearSign);
}
void R_AMDK63D::abs(float* dst, const float* src, int n) const
{
    unary(dst, src, n, ClearSign);
}

void R_AMDK63D::clamp(float* p, float lo, float hi, int n) const
{
    clampBetween(p, p, lo, hi, n);
}
void R_AMDK63D::clamp(float* dst, const float* src, float lo, float hi, int n) const
{
    clampBetween(dst, src, lo, hi, n);
}
// An element that is a not-a-number becomes lo. Denormals are flushed on the way, and a result
// where element and bound are both zero is +0.
void R_AMDK63D::clampMin(float* p, float lo, int n) const
{
    withOperand(p, p, lo, n, 1, Larger);
}
void R_AMDK63D::clampMin(float* dst, const float* src, float lo, int n) const
{
    withOperand(dst, src, lo, n, 1, Larger);
}
void R_AMDK63D::clampMax(float* p, float hi, int n) const
{
    withOperand(p, p, hi, n, 1, Smaller);
}
void R_AMDK63D::clampMax(float* dst, const float* src, float hi, int n) const
{
    withOperand(dst, src, hi, n, 1, Smaller);
}

// Where p holds a not-a-number the element of q is taken; one in q is passed on to the result.
void R_AMDK63D::minimum(float* p, const float* q, int n) const
{
    pairwise(p, p, q, n, 1, Smaller);
}
void R_AMDK63D::minimum(float* dst, const float* a, const float* b, int n) const
{
    pairwise(dst, a, b, n, 1, Smaller);
}
void R_AMDK63D::maximum(float* p, const float* q, int n) const
{
    pairwise(p, p, q, n, 1, Larger);
}
void R_AMDK63D::maximum(float* dst, const float* a, const float* b, int n) const
{
    pairwise(dst, a, b, n, 1, Larger);
}

void R_AMDK63D::convertToInt(int* dst, const float* src, int n) const
{
    // Source and destination advance by the same index, one int for each float. The last group is
    // converted whole, so dst needs room for n rounded up to a multiple of four.
    forGroups(n, 1, [&](std::ptrdiff_t i) {
        const Group g = Group::load(src + i);
        // Converting into a local array first keeps the read of a group ahead of its write. The
        // memcpy into dst relies on int being 32 bits wide.
        int32_t converted[4];
        for (int j = 0; j < 4; ++j)
            converted[j] = pf::pf2id(g.v[j]);
        std::memcpy(dst + i, converted, sizeof converted);
    });
}

// Vector arrays --------------------------------------------------------------------------

void R_AMDK63D::multiply(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    // One scalar scales all components of its vector. The current size of dst sets the count here
    // and in the divisions below, so dst must be sized before the call.
    scaleBlocks(dst, src, s, AsGiven);
}
void R_AMDK63D::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, AsGiven);
}
void R_AMDK63D::multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, AsGiven);
}
void R_AMDK63D::divide(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    // A zero scalar turns into the factor FLT_MAX: zero components stay zero, and components of
    // magnitude above 1 saturate.
    scaleBlocks(dst, src, s, Reciprocal);
}
void R_AMDK63D::divide(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, Reciprocal);
}
void R_AMDK63D::divide(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, Reciprocal);
}
void R_AMDK63D::divide_lo(M_Vector4Array& dst, const M_Vector4Array& src, const M_ScalarArray& s) const
{
    // Uses the 14-bit reciprocal directly, trading precision for the two refinement steps.
    scaleBlocks(dst, src, s, ReciprocalEstimate);
}
void R_AMDK63D::divide_lo(M_Vector3Array& dst, const M_Vector3Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, ReciprocalEstimate);
}
void R_AMDK63D::divide_lo(M_Vector2Array& dst, const M_Vector2Array& src, const M_ScalarArray& s) const
{
    scaleBlocks(dst, src, s, ReciprocalEstimate);
}

// One routine per vector type serves both estimate names.
void R_AMDK63D::normalize_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    // Uses the refined inverse root; src and dst may be the same array, since a block is loaded
    // whole before it is stored.
    normalizeBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::normalize_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::normalize_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalizeBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::normalize_lo_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    // Scales by the 15-bit estimate, so lengths come out only close to 1.
    normalizeBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::normalize_lo_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalizeBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::normalize_lo_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalizeBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::normalize_hi_0(M_Vector4Array& dst, const M_Vector4Array& src) const
{
    normalize_lo_0(dst, src);
}
void R_AMDK63D::normalize_hi_0(M_Vector3Array& dst, const M_Vector3Array& src) const
{
    normalize_lo_0(dst, src);
}
void R_AMDK63D::normalize_hi_0(M_Vector2Array& dst, const M_Vector2Array& src) const
{
    normalize_lo_0(dst, src);
}

void R_AMDK63D::length(float* dst, const M_Vector4Array& src) const
{
    // Here the size of src sets the count, as dst carries no size of its own.
    lengthBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::length(float* dst, const M_Vector3Array& src) const
{
    lengthBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::length(float* dst, const M_Vector2Array& src) const
{
    lengthBlocks(dst, src, InverseSqrt);
}
void R_AMDK63D::length_lo(float* dst, const M_Vector4Array& src) const
{
    lengthBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::length_lo(float* dst, const M_Vector3Array& src) const
{
    lengthBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::length_lo(float* dst, const M_Vector2Array& src) const
{
    lengthBlocks(dst, src, InverseSqrtEstimate);
}
void R_AMDK63D::length_hi(float* dst, const M_Vector4Array& src) const
{
    length_lo(dst, src);
}
void R_AMDK63D::length_hi(float* dst, const M_Vector3Array& src) const
{
    length_lo(dst, src);
}
void R_AMDK63D::length_hi(float* dst, const M_Vector2Array& src) const
{
    length_lo(dst, src);
}

void R_AMDK63D::dotProduct(M_ScalarArray& dst, const M_Vector4Array& a, const M_Vector4Array& b) const
{
    dotBlocks(dst, a, b);
}
void R_AMDK63D::dotProduct(M_ScalarArray& dst, const M_Vector3Array& a, const M_Vector3Array& b) const
{
    dotBlocks(dst, a, b);
}
void R_AMDK63D::dotProduct(M_ScalarArray& dst, const M_Vector2Array& a, const M_Vector2Array& b) const
{
    dotBlocks(dst, a, b);
}

// Vector arrays times a matrix, with the sums in the unit's order. The 3x3 part, per lane:
// x' = (x m00 + y m10) + z m20, y' = (y m11 + z m21) + x m01, z' = (x m02 + y m12) + z m22.
namespace {
using pf::pfadd;
using pf::pfmul;

// Gathers each lane into a plain array, lets perVector change it in place and scatters it back.
// The callback takes a reference to an array of exactly C floats, so a mismatch in component count
// fails to compile.
template <class Array, class PerVector>
void transformBlocks(Array& dst, const Array& src, PerVector perVector)
{
    constexpr int C = Array::Components;
    float* out = dst.getMemory();
    const float* in = src.getMemory();
    forBlocks(dst.getCurrentSize(), [&](std::ptrdiff_t b) {
        Block<C> block = Block<C>::load(in + b * 4 * C);
        for (int k = 0; k < 4; ++k) {
            float v[C];
            for (int c = 0; c < C; ++c)
                v[c] = block.v[c][k];
            perVector(v);
            for (int c = 0; c < C; ++c)
                block.v[c][k] = v[c];
        }
        block.store(out + b * 4 * C);
    });
}

void transform3x3(float (&v)[3], const float (&m)[3][3])
{
    // The inputs are copied first because v is overwritten one component at a time while all three
    // are still needed.
    const float x = v[0], y = v[1], z = v[2];
    v[0] = pfadd(pfadd(pfmul(x, m[0][0]), pfmul(y, m[1][0])), pfmul(z, m[2][0]));
    // This row starts with the y and z products and adds x last, unlike its neighbours. Reordering
    // it to match them could change the last bits.
    v[1] = pfadd(pfadd(pfmul(y, m[1][1]), pfmul(z, m[2][1])), pfmul(x, m[0][1]));
    v[2] = pfadd(pfadd(pfmul(x, m[0][2]), pfmul(y, m[1][2])), pfmul(z, m[2][2]));
}
}

void R_AMDK63D::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M4x3& m) const
{
    const Grid<3, 3> r = gridOf<3, 3>(m);
    const Grid<1, 3> t = translationOf(m);
    // The translation is added after the three products are summed. The single-vector form further
    // down groups its additions differently, so the two can differ in the last bits for the same
    // input.
    transformBlocks(dst, src, [&](float (&v)[3]) {
        transform3x3(v, r.m);
        for (int c = 0; c < 3; ++c)
            v[c] = pfadd(v[c], t.m[0][c]);
    });
}
void R_AMDK63D::multiply(M_Vector3Array& dst, const M_Vector3Array& src, const M3& m) const
{
    const Grid<3, 3> g = gridOf<3, 3>(m);
    transformBlocks(dst, src, [&](float (&v)[3]) { transform3x3(v, g.m); });
}
void R_AMDK63D::multiply(M_Vector2Array& dst, const M_Vector2Array& src, const M2& m) const
{
    const Grid<2, 2> g = gridOf<2, 2>(m);
    transformBlocks(dst, src, [&](float (&v)[2]) {
        // Both components are saved because v[0] is replaced before v[1] is computed.
        const float x = v[0], y = v[1];
        v[0] = pfadd(pfmul(x, g.m[0][0]), pfmul(y, g.m[1][0]));
        v[1] = pfadd(pfmul(x, g.m[0][1]), pfmul(y, g.m[1][1]));
    });
}

// Single vectors: all of v is read before dst is written, so dst may be v.

void R_AMDK63D::multiply(V4& dst, const V4& v, const M4& m) const
{
    const Grid<4, 4> g = gridOf<4, 4>(m);
    const V4 in = v;
    float r[4];
    // The sum is built from x up to w. Row 3 is scaled by w, so w = 1 adds it in full and w = 0
    // leaves it out.
    for (int c = 0; c < 4; ++c)
        r[c] = pfadd(pfmul(in.w, g.m[3][c]),
                     pfadd(pfmul(in.z, g.m[2][c]), pfadd(pfmul(in.y, g.m[1][c]), pfmul(in.x, g.m[0][c]))));
    dst = {r[0], r[1], r[2], r[3]};
}
void R_AMDK63D::multiply(V3& dst, const V3& v, const M4x3& m) const
{
    const Grid<3, 3> g = gridOf<3, 3>(m);
    const Grid<1, 3> t = translationOf(m);
    const V3 in = v;
    float r[3];
    // The translation joins the x product first, and that pair is added to the sum of the z and y
    // products.
    for (int c = 0; c < 3; ++c)
        r[c] = pfadd(pfadd(t.m[0][c], pfmul(in.x, g.m[0][c])), pfadd(pfmul(in.z, g.m[2][c]), pfmul(in.y, g.m[1][c])));
    dst = {r[0], r[1], r[2]};
}
void R_AMDK63D::multiply(V3& dst, const V3& v, const M3& m) const
{
    const Grid<3, 3> g = gridOf<3, 3>(m);
    const V3 in = v;
    float r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = pfadd(pfmul(in.z, g.m[2][c]), pfadd(pfmul(in.y, g.m[1][c]), pfmul(in.x, g.m[0][c])));
    dst = {r[0], r[1], r[2]};
}
void R_AMDK63D::multiply(V2& dst, const V2& v, const M2& m) const
{
    const Grid<2, 2> g = gridOf<2, 2>(m);
    const V2 in = v;
    dst = {pfadd(pfmul(in.x, g.m[0][0]), pfmul(in.y, g.m[1][0])), pfadd(pfmul(in.x, g.m[0][1]), pfmul(in.y, g.m[1][1]))};
}

// Matrix products, a becomes b x a, summed pairwise.

void R_AMDK63D::multiply(M4& a, const M4& b) const
{
    // Both matrices are copied into grids before a is written, so squaring a matrix by passing it
    // twice works.
    storeGrid(a, product(gridOf<4, 4>(b), gridOf<4, 4>(a)));
}
// b applied first, then a: R = Rb x Ra, T = Tb x Ra + Ta (the translation summed in the order
// of the 3x3 rows, then Ta added).
void R_AMDK63D::multiply(M4x3& a, const M4x3& b) const
{
    // The rotation and translation of a are saved before anything is stored, since the new
    // translation needs the old values of both. This also allows b to be a.
    const Grid<3, 3> ra = gridOf<3, 3>(a);
    const Grid<1, 3> ta = translationOf(a), tb = translationOf(b);
    const Grid<3, 3> r = product(gridOf<3, 3>(b), ra);
    float t[3];
    // Component j is the translation of b times column j of Ra, plus that of a. With Tb = (1, 0,
    // 0), first row of Ra (0, 1, 0) and Ta = (0, 0, 5), the result is (0, 1, 5).
    for (int j = 0; j < 3; ++j) {
        const float products[3] = {pfmul(tb.m[0][0], ra.m[0][j]), pfmul(tb.m[0][1], ra.m[1][j]), pfmul(tb.m[0][2], ra.m[2][j])};
        t[j] = pfadd(pairedSum(products, 3), ta.m[0][j]);
    }
    // This stores only the three rows, so the translation has to be assigned separately
    // afterwards.
    storeGrid(a, r);
    a.translation = {t[0], t[1], t[2]};
}
void R_AMDK63D::multiply(M3& a, const M3& b) const
{
    storeGrid(a, product(gridOf<3, 3>(b), gridOf<3, 3>(a)));
}
void R_AMDK63D::multiply(M2& a, const M2& b) const
{
    // With two products per element, the pairwise sum is a single addition.
    storeGrid(a, product(gridOf<2, 2>(b), gridOf<2, 2>(a)));
}
