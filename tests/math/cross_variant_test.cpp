// Every driver against the scalar reference on the same random data: each result must lie
// within the precision its operation promises (full single precision, the _lo estimate, the _hi
// refinement). The data keep clear of the zero and not-a-number rules, where the variants differ
// by design (the case tables cover those).

#include "MathDriverHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// At g 4 this makes ten blocks, the last holding a single element, so the partial block is
// exercised as well.
constexpr int kCount = 37;  // not a whole number of blocks
// kCount rounded up to a multiple of 4. A g 4 driver writes whole rounds, up to float 39, so raw
// buffers need this length.
constexpr int kPadded = 40;
// Bounds for the three precision classes, from tightest to loosest: kFull, kRefined (1/4096),
// kEstimate (1/128). Operations that only copy, select or flip a sign use 0 instead.
constexpr double kFull = 2e-6;
constexpr double kEstimate = 1.0 / 128;
constexpr double kRefined = 1.0 / 4096;

using Run = std::function<std::vector<float>(const R_CPUDriver&)>;

// One operation packed as a function of the driver alone. run builds its own inputs, so calling it
// with two drivers gives results that can be compared float by float.
struct Comparison {
    std::string name;
    double tolerance;  // relative to max(|reference|, 1): the inputs are of the order of 1
    Run run;
};

// The fixed seed makes repeated calls return the same values, which is what lets each driver be
// fed the same data. With lo above 0 no value is zero, whatever its sign.
std::vector<float> randomFloats(unsigned seed, int count, float lo, float hi, bool randomSign = false)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> magnitude(lo, hi);
    std::vector<float> values(count);
    // The sign bit is drawn only when randomSign is set, so the flag also changes which magnitudes
    // a seed yields.
    for (float& v : values)
        v = randomSign && (generator() & 1) ? -magnitude(generator) : magnitude(generator);
    return values;
}

template <class V>
std::vector<V> randomVectors(unsigned seed)
{
    constexpr int C = M_VectorComponents<V>::count;
    // Magnitudes from 0.25 to 4 keep divisors and lengths well away from zero.
    const std::vector<float> floats = randomFloats(seed, kCount * C, 0.25f, 4.0f, true);
    std::vector<V> vectors(kCount);
    // Floats are assigned vector by vector, independent of any array layout: for V3, vector 2's y
    // is floats[2 * 3 + 1] = floats[7].
    for (int k = 0; k < kCount; ++k)
        for (int c = 0; c < C; ++c)
            vectors[k].*M_VectorComponents<V>::member[c] = floats[k * C + c];
    return vectors;
}

// Diagonally dominant, so the inverses are well conditioned.
template <class M>
M randomMatrix(unsigned seed)
{
    M m;
    constexpr int floats = sizeof(M) / sizeof(float);
    std::vector<float> values = randomFloats(seed, floats, 0.0f, 0.5f, true);
    // The row length follows from the float count: 12 gives 3 (four rows of three), 16 gives 4, 9
    // gives 3 and 4 gives 2.
    const int rowLength = floats == 12 ? 3 : (floats == 16 ? 4 : (floats == 9 ? 3 : 2));
    // The entries start within 0.5 of zero, so the diagonal ends between 2.5 and 3.5, while the
    // other three entries of a 4x4 row sum to at most 1.5 in magnitude. For 4x3 this changes
    // floats 0, 4 and 8 and leaves the fourth row small.
    for (int r = 0; r < rowLength; ++r)
        values[r * rowLength + r] += 3.0f;
    // Copying raw bytes into the matrix is defined only for a trivially copyable type.
    static_assert(std::is_trivially_copyable_v<M>);
    std::memcpy(static_cast<void*>(&m), values.data(), sizeof(M));
    return m;
}

// Element forms over random buffers; the first kCount floats of dst.
Run elementRun(std::function<void(const R_CPUDriver&, float*, const float*, const float*)> call, float lo = 0.25f,
               float hi = 4.0f, bool randomSign = true)
{
    // Captures by value, because the returned function is called long after elementRun's
    // parameters are gone.
    return [=](const R_CPUDriver& d) {
        // dst is filled rather than left at zero because multiply_then_add and
        // multiply_then_subtract read it as an operand.
        std::vector<float> dst = randomFloats(1, kPadded, 0.25f, 4.0f, true);
        const std::vector<float> a = randomFloats(2, kPadded, lo, hi, randomSign);
        // The second operand keeps its own range whatever lo and hi are, so a caller narrowing the
        // first operand cannot bring zero divisors in.
        const std::vector<float> b = randomFloats(3, kPadded, 0.25f, 4.0f, true);
        call(d, dst.data(), a.data(), b.data());
        // Floats 37 to 39 are cut off: a g 4 driver overwrites them as padding, while a g 1 driver
        // leaves the random fill there, so they would not agree.
        dst.resize(kCount);
        return dst;
    };
}

template <class Array, class Op>
Run arrayRun(Op op)
{
    // The arrays are built inside the function, not when the row is made, because their layout is
    // taken from the driver active at construction. The caller must therefore hold an ActiveDriver
    // for d while this runs.
    return [op](const R_CPUDriver& d) {
        const Array a = makeArray<Array>(randomVectors<typename Array::Vector>(4));
        const Array b = makeArray<Array>(randomVectors<typename Array::Vector>(5));
        const M_ScalarArray s = makeScalars(randomFloats(6, kCount, 0.25f, 4.0f, true));
        return op(d, a, b, s);
    };
}

// For operations that write an array from one array, and perhaps scalars; the second random array
// is dropped. op receives the output before the inputs, as the driver's methods do.
template <class Array, class Op>
Run transformRun(Op op)
{
    return arrayRun<Array>([op](const R_CPUDriver& d, const Array& a, const Array&, const M_ScalarArray& s) {
        // Created under the same active driver as the inputs, so all three arrays share one
        // layout. flatten then undoes that layout, which makes results from different
        // granularities comparable.
        Array out(kCount);
        op(d, out, a, s);
        return flatten(out);
    });
}

template <class Array, class Op>
Run lengthRun(Op op)
{
    return arrayRun<Array>([op](const R_CPUDriver& d, const Array& a, const Array&, const M_ScalarArray&) {
        // Lengths go to a plain float buffer, so it must have room for the whole last block; the
        // padding lengths are dropped afterwards.
        std::vector<float> out(kPadded);
        op(d, out.data(), a);
        out.resize(kCount);
        return out;
    });
}

template <class Array>
Run dotRun()
{
    // Unlike the lengths, dot products go into an M_ScalarArray, which brings its own padding, so
    // kCount is enough here.
    return arrayRun<Array>([](const R_CPUDriver& d, const Array& a, const Array& b, const M_ScalarArray&) {
        M_ScalarArray out(kCount);
        d.dotProduct(out, a, b);
        return flatten(out);
    });
}

template <class Matrix, class Op>
Run matrixRun(Op op)
{
    return [op](const R_CPUDriver& d) {
        // The first matrix is both operand and result; unary operations such as invert simply
        // ignore the second. Its bytes are copied out in storage order, so the floats compare
        // position by position.
        Matrix a = randomMatrix<Matrix>(7);
        op(d, a, randomMatrix<Matrix>(8));
        std::vector<float> out(sizeof(Matrix) / sizeof(float));
        std::memcpy(out.data(), &a, sizeof(Matrix));
        return out;
    };
}

template <class Vector, class Matrix>
Run vectorRun()
{
    return [](const R_CPUDriver& d) {
        Vector v = randomVectors<Vector>(9)[0];
        // Source and destination are the same vector, so the driver must read all components
        // before overwriting those it still needs.
        d.multiply(v, v, randomMatrix<Matrix>(10));
        std::vector<float> out(sizeof(Vector) / sizeof(float));
        std::memcpy(out.data(), &v, sizeof(Vector));
        return out;
    };
}

// Expands to two rows, one with an array and one with the constant 1.75 as right operand. The
// stringized method name becomes the row name, so add yields "add" and "add with x".
#define ELEMENT(op)                                                                                              \
    {#op, kFull,                                                                                                 \
     elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) { d.op(dst, a, b, kCount); })}, \
    {#op " with x", kFull,                                                                                       \
     elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float*) { d.op(dst, a, 1.75f, kCount); })}
// Takes the input range as well, because the roots need non-negative input: their rows pass false
// for randomSign.
#define UNARY(op, tolerance, lo, hi, randomSign)                                                                 \
    {#op, tolerance,                                                                                             \
     elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float*) { d.op(dst, a, kCount); }, lo, hi, \
                randomSign)}

// The order carries no meaning beyond pairing: the test stores the reference results by position
// in this list.
std::vector<Comparison> comparisons()
{
    return {
        ELEMENT(add),
        ELEMENT(subtract),
        ELEMENT(multiply),
        ELEMENT(divide),
        {"divide_lo", kEstimate,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) { d.divide_lo(dst, a, b, kCount); })},
        {"multiply_then_add", kFull,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) {
             // Stride 1 puts the rounds next to each other, so all of the first kCount floats take
             // part.
             d.multiply_then_add(dst, a, b, kCount, 1);
         })},
        {"multiply_then_subtract", kFull,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) {
             d.multiply_then_subtract(dst, a, b, kCount, 1);
         })},
        UNARY(reciprocal_0, kFull, 0.25f, 4.0f, true),
        UNARY(reciprocal_lo_0, kEstimate, 0.25f, 4.0f, true),
        UNARY(reciprocal_hi_0, kRefined, 0.25f, 4.0f, true),
        UNARY(sqrt, kFull, 0.25f, 4.0f, false),
        UNARY(sqrt_lo, kEstimate, 0.25f, 4.0f, false),
        UNARY(sqrt_hi, kRefined, 0.25f, 4.0f, false),
        UNARY(invsqrt, kFull, 0.25f, 4.0f, false),
        UNARY(invsqrt_lo, kEstimate, 0.25f, 4.0f, false),
        UNARY(invsqrt_hi, kRefined, 0.25f, 4.0f, false),
        UNARY(negate, 0, 0.25f, 4.0f, true),
        UNARY(abs, 0, 0.25f, 4.0f, true),
        {"clamp", 0,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float*) { d.clamp(dst, a, -1, 2, kCount); })},
        {"minimum", 0,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) { d.minimum(dst, a, b, kCount); })},
        {"maximum", 0,
         elementRun([](const R_CPUDriver& d, float* dst, const float* a, const float* b) { d.maximum(dst, a, b, kCount); })},
        {"convertToInt", 0,
         elementRun(
             [](const R_CPUDriver& d, float* dst, const float* a, const float*) {
                 // Sized for whole rounds like the float buffers. The truncated values lie within
                 // 1000 of zero, so turning them back into float is exact and tolerance 0 is fair.
                 int values[kPadded];
                 d.convertToInt(values, a, kCount);
                 for (int i = 0; i < kCount; ++i)
                     dst[i] = float(values[i]);
             },
             -1000.0f, 1000.0f)},
        {"multiply V4 by scalars", kFull,
         transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.multiply(o, a, s); })},
        {"multiply V3 by scalars", kFull,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.multiply(o, a, s); })},
        {"multiply V2 by scalars", kFull,
         transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.multiply(o, a, s); })},
        {"divide V4 by scalars", kFull,
         transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.divide(o, a, s); })},
        {"divide V3 by scalars", kFull,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.divide(o, a, s); })},
        {"divide V2 by scalars", kFull,
         transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.divide(o, a, s); })},
        {"divide_lo V3 by scalars", kEstimate,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto& s) { d.divide_lo(o, a, s); })},
        {"multiply V4 by 4x4", kFull, transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) {
             // The matrix is regenerated from a fixed seed on each run, so it is identical for the
             // reference and the driver under test.
             d.multiply(o, a, randomMatrix<M4>(11));
         })},
        {"multiply V3 by 4x3", kFull, transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) {
             d.multiply(o, a, randomMatrix<M4x3>(12));
         })},
        {"multiply V3 by 3x3", kFull, transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) {
             d.multiply(o, a, randomMatrix<M3>(13));
         })},
        {"multiply V2 by 2x2", kFull, transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) {
             d.multiply(o, a, randomMatrix<M2>(14));
         })},
        {"normalize_0 V4", kFull,
         transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_0(o, a); })},
        {"normalize_0 V3", kFull,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_0(o, a); })},
        {"normalize_0 V2", kFull,
         transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_0(o, a); })},
        {"normalize_lo_0 V4", kEstimate,
         transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_lo_0(o, a); })},
        {"normalize_lo_0 V3", kEstimate,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_lo_0(o, a); })},
        {"normalize_lo_0 V2", kEstimate,
         transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_lo_0(o, a); })},
        {"normalize_hi_0 V4", kRefined,
         transformRun<M_Vector4Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_hi_0(o, a); })},
        {"normalize_hi_0 V3", kRefined,
         transformRun<M_Vector3Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_hi_0(o, a); })},
        {"normalize_hi_0 V2", kRefined,
         transformRun<M_Vector2Array>([](const R_CPUDriver& d, auto& o, auto& a, auto&) { d.normalize_hi_0(o, a); })},
        {"length V4", kFull, lengthRun<M_Vector4Array>([](const R_CPUDriver& d, float* o, auto& a) { d.length(o, a); })},
        {"length V3", kFull, lengthRun<M_Vector3Array>([](const R_CPUDriver& d, float* o, auto& a) { d.length(o, a); })},
        {"length V2", kFull, lengthRun<M_Vector2Array>([](const R_CPUDriver& d, float* o, auto& a) { d.length(o, a); })},
        {"length_lo V3", kEstimate,
         lengthRun<M_Vector3Array>([](const R_CPUDriver& d, float* o, auto& a) { d.length_lo(o, a); })},
        {"length_hi V3", kRefined,
         lengthRun<M_Vector3Array>([](const R_CPUDriver& d, float* o, auto& a) { d.length_hi(o, a); })},
        {"dotProduct V4", kFull, dotRun<M_Vector4Array>()},
        {"dotProduct V3", kFull, dotRun<M_Vector3Array>()},
        {"dotProduct V2", kFull, dotRun<M_Vector2Array>()},
        {"vectorProduct", kFull,
         arrayRun<M_Vector3Array>([](const R_CPUDriver& d, auto& a, auto& b, auto&) {
             // Needs both input arrays, which transformRun does not pass on, so the output array
             // is made here.
             M_Vector3Array out(kCount);
             d.vectorProduct(out, a, b);
             return flatten(out);
         })},
        {"4x4 product", kFull, matrixRun<M4>([](const R_CPUDriver& d, M4& a, const M4& b) { d.multiply(a, b); })},
        {"4x3 product", kFull, matrixRun<M4x3>([](const R_CPUDriver& d, M4x3& a, const M4x3& b) { d.multiply(a, b); })},
        {"3x3 product", kFull, matrixRun<M3>([](const R_CPUDriver& d, M3& a, const M3& b) { d.multiply(a, b); })},
        {"2x2 product", kFull, matrixRun<M2>([](const R_CPUDriver& d, M2& a, const M2& b) { d.multiply(a, b); })},
        {"invert 4x4", kFull, matrixRun<M4>([](const R_CPUDriver& d, M4& a, const M4&) { d.invert(a); })},
        {"invert 4x3", kFull, matrixRun<M4x3>([](const R_CPUDriver& d, M4x3& a, const M4x3&) { d.invert(a); })},
        {"invert 3x3", kFull, matrixRun<M3>([](const R_CPUDriver& d, M3& a, const M3&) { d.invert(a); })},
        {"invert 2x2", kFull, matrixRun<M2>([](const R_CPUDriver& d, M2& a, const M2&) { d.invert(a); })},
        {"V4 times 4x4", kFull, vectorRun<V4, M4>()},
        {"V3 times 4x3", kFull, vectorRun<V3, M4x3>()},
        {"V3 times 3x3", kFull, vectorRun<V3, M3>()},
        {"V2 times 2x2", kFull, vectorRun<V2, M2>()},
    };
}
#undef ELEMENT
#undef UNARY
}

TEST(MathCrossVariant, EveryDriverAgreesWithTheScalarReference)
{
    const R_CPUDriver& scalar = scalarDriver();
    const std::vector<Comparison> all = comparisons();
    std::vector<std::vector<float>> reference;
    {
        // The reference results are computed first and under the scalar driver's own layout. The
        // inner scope ends before the loop over the other drivers, which restores the earlier
        // active driver.
        const ActiveDriver active(scalar);
        for (const Comparison& c : all)
            reference.push_back(c.run(scalar));
    }
    for (const R_CPUDriver* d : driversUnderTest()) {
        // Compares addresses, so only the reference object itself is skipped; other drivers
        // running the same routines are still tested.
        if (d == &scalar)
            continue;
        const ActiveDriver active(*d);
        for (size_t i = 0; i < all.size(); ++i) {
            const Comparison& c = all[i];
            // The prefix keeps these keys apart from the case tables, where "sqrt" for instance is
            // also a row. Values are passed empty and only the tolerance is used, so a variant can
            // loosen the bound but not replace the scalar results.
            const double tolerance = expectationFor("cross-variant " + c.name, *d, {{}, c.tolerance}).tolerance;
            const std::vector<float> actual = c.run(*d);
            // Fatal on a mismatch, since the loop below indexes both vectors by the same k.
            ASSERT_EQ(actual.size(), reference[i].size()) << c.name;
            std::ostringstream failures;
            for (size_t k = 0; k < actual.size(); ++k) {
                const double expected = reference[i][k];
                // Written as a negated <= so that a not-a-number result counts as a failure. At
                // tolerance 1/128, an expected 0.5 allows an error of 0.0078 (the floor of 1
                // applies), an expected 4 allows 0.03125.
                if (!(std::fabs(actual[k] - expected) <= tolerance * std::max(std::fabs(expected), 1.0)))
                    failures << " [" << k << "] " << actual[k] << " vs " << expected << ";";
            }
            // Not fatal, so one operation outside its bound does not hide the remaining ones.
            EXPECT_TRUE(failures.str().empty())
                << c.name << " on " << describe(*d) << " (tolerance " << tolerance << "):" << failures.str();
        }
    }
}
