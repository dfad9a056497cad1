// Vector-array, single-vector and matrix operations on every driver. The arrays are laid out for
// the driver under test; five vectors make two blocks at granularity 4.

#include "MathDriverHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFull = 2e-7;       // full single precision, about one unit in the last place
constexpr double kEstimate = 1.0 / 128;  // _lo: the table's eight bits
constexpr double kRefined = 1.0 / 4096;  // _hi: the estimate refined once

// One table entry. The name appears in failure messages and is also the key under which a driver
// may have its own expectation, so it should be unique and stay in step with those registrations.
struct Row {
    std::string name;
    // Returns the result as plain floats, vector after vector, so one expected list serves each
    // driver whatever its array layout.
    std::function<std::vector<float>(const R_CPUDriver&)> run;  // runs with the driver active
    Expect expect;
};

// Five vectors put the last one alone in the second block at granularity 4, so a partly filled
// block is covered. The zero vector in third place shows whether a translation is really added.
const std::vector<V3> kV3 = {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {-1, 1, 2}, {2, 2, 2}};
// Vectors are rows multiplied from the left. (1, 2, 3, 4) gives x = 1 + 4 = 5, y = 2 + 2 + 4 = 8,
// z = 6 + 4 = 10 and w = 4.
const M4 kM4({1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {1, 1, 1, 1});
// Turns x into y and y into -x and doubles z, so (1, 2, 3) becomes (-2, 1, 6). A transposed matrix
// would give (2, -1, 6), so mixing up rows and columns shows.
const M3 kM3({0, 1, 0}, {-1, 0, 0}, {0, 0, 2});
// The matrix of kM3 followed by the translation (1, 1, 1), which takes (1, 2, 3) to (-1, 2, 7).
const M4x3 kM4x3(0, 1, 0, -1, 0, 0, 0, 0, 2, 1, 1, 1);
// (1, 2) becomes (2 x 2, 1 x 1) = (4, 1). The two unequal entries tell the matrix from its
// transpose, which would give (2, 2).
const M2 kM2({0, 1}, {2, 0});

// dst = op(src, extra) on fresh arrays; the result read back through the array's layout.
template <class Array, class Op>
std::function<std::vector<float>(const R_CPUDriver&)> arrayOp(std::vector<typename Array::Vector> src, Op op)
{
    // The source is captured by value because the row outlives this call. The arrays are built
    // only when the row runs, when the driver under test is active, so they get that driver's
    // layout.
    return [src, op](const R_CPUDriver& d) {
        const Array in = makeArray<Array>(src);
        Array out(static_cast<int>(src.size()));
        op(d, out, in);
        return flatten(out);
    };
}

// Like arrayOp, but source and destination are the same array. The operation has to read what it
// needs from a block before it overwrites it, or the expected values, equal to those of the
// separate-array row, are missed.
template <class Array, class Op>
std::function<std::vector<float>(const R_CPUDriver&)> inPlaceOp(std::vector<typename Array::Vector> src, Op op)
{
    return [src, op](const R_CPUDriver& d) {
        Array array = makeArray<Array>(src);
        // op takes its array parameters as auto&, so both names refer to the one array and no copy
        // is made in between.
        op(d, array, array);
        return flatten(array);
    };
}

// Like arrayOp with one scalar per vector. The scalar list must be as long as the source, since
// scalar i belongs to vector i and applies to all of its components.
template <class Array, class Op>
std::function<std::vector<float>(const R_CPUDriver&)> scaledOp(std::vector<typename Array::Vector> src,
                                                               std::vector<float> scalars, Op op)
{
    return [src, scalars, op](const R_CPUDriver& d) {
        const Array in = makeArray<Array>(src);
        const M_ScalarArray s = makeScalars(scalars);
        Array out(static_cast<int>(src.size()));
        op(d, out, in, s);
        return flatten(out);
    };
}

template <class Array, class Op>
std::function<std::vector<float>(const R_CPUDriver&)> lengthOp(std::vector<typename Array::Vector> src, Op op)
{
    // Lengths go into a plain float buffer instead of a driver array, so the padding that an array
    // would bring has to be provided here.
    return [src, op](const R_CPUDriver& d) {
        const Array in = makeArray<Array>(src);
        const int g = d.getStructureGranularity();
        // Rounds the count up to whole blocks, since a driver may write a full block of lengths.
        // Five vectors at granularity 4 give (5 + 3) / 4 * 4 = 8 floats; at granularity 1 the
        // count stays 5.
        std::vector<float> out((src.size() + g - 1) / g * g);
        op(d, out.data(), in);
        // Drops the padding lengths, whose values are not part of the result, so that the sizes
        // match the expected list.
        out.resize(src.size());
        return out;
    };
}

template <class Array>
std::function<std::vector<float>(const R_CPUDriver&)> dotOp(std::vector<typename Array::Vector> a,
                                                            std::vector<typename Array::Vector> b)
{
    // Both lists must have the same length, as the result is sized by a alone. The two operand
    // arrays are temporaries that live until the dotProduct call is finished.
    return [a, b](const R_CPUDriver& d) {
        M_ScalarArray dot(static_cast<int>(a.size()));
        d.dotProduct(dot, makeArray<Array>(a), makeArray<Array>(b));
        return flatten(dot);
    };
}

std::function<std::vector<float>(const R_CPUDriver&)> crossOp(std::vector<V3> a, std::vector<V3> b)
{
    return [a, b](const R_CPUDriver& d) {
        // The result array is separate from both operands, so these rows say nothing about a cross
        // product written over one of its inputs.
        M_Vector3Array cross(static_cast<int>(a.size()));
        d.vectorProduct(cross, makeArray<M_Vector3Array>(a), makeArray<M_Vector3Array>(b));
        return flatten(cross);
    };
}

// About 0.57735, the value of each component of (1, 1, 1) after normalization, and not 1/3.
const float kThird = float(1.0 / std::sqrt(3.0));

// The tables are built inside functions, when a test asks for them, so the constants they use are
// already initialized.
std::vector<Row> arrayRows()
{
    // Expected values are listed vector by vector. In the first row (1, 2, 3) x 2 gives 2, 4, 6,
    // and the fifth vector times 0 gives the three closing zeros. The divisors are all powers of
    // two, positive or negative, whose reciprocals are exact floats; that is why even the
    // divide_lo rows are held to full precision. In the normalize rows a zero vector must come
    // back as zeros instead of NaNs.
    return {
        {"multiply V3 by scalars",
         scaledOp<M_Vector3Array>(kV3, {2, 0.5f, 3, -1, 0},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.multiply(o, i, s); }),
         {{2, 4, 6, 2, 2.5f, 3, 0, 0, 0, 1, -1, -2, 0, 0, 0}, kFull}},
        {"multiply V4 by scalars",
         scaledOp<M_Vector4Array>({{1, 2, 3, 4}, {-1, 0.5f, 2, 8}}, {0.5f, 4},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.multiply(o, i, s); }),
         {{0.5f, 1, 1.5f, 2, -4, 2, 8, 32}, kFull}},
        {"multiply V2 by scalars",
         scaledOp<M_Vector2Array>({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, {1, 2, 3, 4, 5},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.multiply(o, i, s); }),
         {{1, 2, 6, 8, 15, 18, 28, 32, 45, 50}, kFull}},
        {"divide V3 by scalars",
         scaledOp<M_Vector3Array>(kV3, {2, 0.5f, 4, -1, 8},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.divide(o, i, s); }),
         {{0.5f, 1, 1.5f, 8, 10, 12, 0, 0, 0, 1, -1, -2, 0.25f, 0.25f, 0.25f}, kFull}},
        {"divide V4 by scalars",
         scaledOp<M_Vector4Array>({{1, 2, 3, 4}, {-1, 0.5f, 2, 8}}, {0.5f, 4},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.divide(o, i, s); }),
         {{2, 4, 6, 8, -0.25f, 0.125f, 0.5f, 2}, kFull}},
        {"divide_lo V3 by scalars",
         scaledOp<M_Vector3Array>(kV3, {2, 0.5f, 4, -1, 8},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.divide_lo(o, i, s); }),
         {{0.5f, 1, 1.5f, 8, 10, 12, 0, 0, 0, 1, -1, -2, 0.25f, 0.25f, 0.25f}, kFull}},
        {"divide_lo V2 by scalars",
         scaledOp<M_Vector2Array>({{1, 2}, {3, 4}}, {4, -2},
                                  [](const R_CPUDriver& d, auto& o, auto& i, auto& s) { d.divide_lo(o, i, s); }),
         {{0.25f, 0.5f, -1.5f, -2}, kFull}},
        {"multiply V4 by 4x4",
         arrayOp<M_Vector4Array>({{1, 2, 3, 4}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, -1, 1, 0}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM4); }),
         {{5, 8, 10, 4, 1, 1, 1, 1, 1, 2, 0, 0, 0, 1, 0, 0, 2, 3, 2, 0}, kFull}},
        {"multiply V4 by 4x4 in place",
         inPlaceOp<M_Vector4Array>({{1, 2, 3, 4}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, -1, 1, 0}},
                                   [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM4); }),
         {{5, 8, 10, 4, 1, 1, 1, 1, 1, 2, 0, 0, 0, 1, 0, 0, 2, 3, 2, 0}, kFull}},
        {"multiply V3 by 4x3 with identity rotation adds the translation",
         arrayOp<M_Vector3Array>(kV3,
                                 [](const R_CPUDriver& d, auto& o, auto& i) {
                                     // With an identity rotation just the translation (1, 2, 3) is
                                     // left: (4, 5, 6) becomes (5, 7, 9), and the zero vector
                                     // becomes the translation itself.
                                     d.multiply(o, i, M4x3(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3));
                                 }),
         {{2, 4, 6, 5, 7, 9, 1, 2, 3, 0, 3, 5, 3, 4, 5}, kFull}},
        {"multiply V3 by 4x3 in place",
         inPlaceOp<M_Vector3Array>(kV3, [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM4x3); }),
         {{-1, 2, 7, -4, 5, 13, 1, 1, 1, 0, 0, 5, -1, 3, 5}, kFull}},
        {"multiply V3 by 3x3",
         arrayOp<M_Vector3Array>(kV3, [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM3); }),
         {{-2, 1, 6, -5, 4, 12, 0, 0, 0, -1, -1, 4, -2, 2, 4}, kFull}},
        {"multiply V2 by 2x2",
         arrayOp<M_Vector2Array>({{1, 2}, {3, -1}, {0, 0}, {1, 0}, {0, 1}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM2); }),
         {{4, 1, -2, 3, 0, 0, 0, 1, 2, 0}, kFull}},
        {"multiply with an empty destination",
         arrayOp<M_Vector3Array>({}, [](const R_CPUDriver& d, auto& o, auto& i) { d.multiply(o, i, kM3); }),
         {{}, 0}},
        {"normalize_0 V3",
         arrayOp<M_Vector3Array>({{3, 4, 0}, {0, 0, 0}, {0, 0, 5}, {1, 1, 1}, {-2, 0, 0}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_0(o, i); }),
         {{0.6f, 0.8f, 0, 0, 0, 0, 0, 0, 1, kThird, kThird, kThird, -1, 0, 0}, kFull}},
        {"normalize_0 V3 in place",
         inPlaceOp<M_Vector3Array>({{3, 4, 0}, {0, 0, 0}, {0, 0, 5}, {1, 1, 1}, {-2, 0, 0}},
                                   [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_0(o, i); }),
         {{0.6f, 0.8f, 0, 0, 0, 0, 0, 0, 1, kThird, kThird, kThird, -1, 0, 0}, kFull}},
        {"normalize_lo_0 V3",
         arrayOp<M_Vector3Array>({{3, 4, 0}, {0, 0, 0}, {0, 0, 5}, {1, 1, 1}, {-2, 0, 0}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_lo_0(o, i); }),
         {{0.6f, 0.8f, 0, 0, 0, 0, 0, 0, 1, kThird, kThird, kThird, -1, 0, 0}, kEstimate}},
        {"normalize_hi_0 V3",
         arrayOp<M_Vector3Array>({{3, 4, 0}, {0, 0, 0}, {0, 0, 5}, {1, 1, 1}, {-2, 0, 0}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_hi_0(o, i); }),
         {{0.6f, 0.8f, 0, 0, 0, 0, 0, 0, 1, kThird, kThird, kThird, -1, 0, 0}, kRefined}},
        {"normalize_0 V4 over all four components",
         arrayOp<M_Vector4Array>({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 2}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_0(o, i); }),
         {{0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 1}, kFull}},
        {"normalize_hi_0 V4",
         arrayOp<M_Vector4Array>({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 2}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_hi_0(o, i); }),
         {{0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 1}, kRefined}},
        {"normalize_0 V2",
         arrayOp<M_Vector2Array>({{3, 4}, {0, 0}}, [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_0(o, i); }),
         {{0.6f, 0.8f, 0, 0}, kFull}},
        {"normalize_lo_0 V2",
         arrayOp<M_Vector2Array>({{3, 4}, {0, 0}},
                                 [](const R_CPUDriver& d, auto& o, auto& i) { d.normalize_lo_0(o, i); }),
         {{0.6f, 0.8f, 0, 0}, kEstimate}},
        {"length V3",
         lengthOp<M_Vector3Array>({{3, 4, 0}, {0, 0, 0}, {1, 2, 2}, {0, 0, -7}, {2, 3, 6}},
                                  [](const R_CPUDriver& d, float* o, auto& i) { d.length(o, i); }),
         {{5, 0, 3, 7, 7}, kFull}},
        {"length_lo V2",
         lengthOp<M_Vector2Array>({{3, 4}, {0, 0}}, [](const R_CPUDriver& d, float* o, auto& i) { d.length_lo(o, i); }),
         {{5, 0}, kEstimate}},
        {"length_hi V4",
         lengthOp<M_Vector4Array>({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 3, 0, 4}},
                                  [](const R_CPUDriver& d, float* o, auto& i) { d.length_hi(o, i); }),
         {{2, 0, 5}, kRefined}},
        {"dotProduct V3",
         dotOp<M_Vector3Array>(kV3, {{4, 5, 6}, {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}}),
         {{32, 15, 0, 1, 2}, kFull}},
        {"dotProduct V4",
         dotOp<M_Vector4Array>({{1, 2, 3, 4}, {1, 0, 0, 1}}, {{1, 1, 1, 1}, {2, 5, 5, -3}}),
         {{10, -1}, kFull}},
        {"dotProduct V2",
         dotOp<M_Vector2Array>({{1, 2}, {3, 4}}, {{5, 6}, {-4, 3}}),
         {{17, 0}, kFull}},
        {"vectorProduct",
         crossOp({{1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {2, 0, 0}, {0, 0, 0}},
                 {{0, 1, 0}, {0, 0, 1}, {4, 5, 6}, {4, 0, 0}, {1, 2, 3}}),
         {{0, 0, 1, 1, 0, 0, -3, 6, -3, 0, 0, 0, 0, 0, 0}, kFull}},
    };
}

// Also used for the single vectors in vectorTimes. It copies the raw bytes, so the type must be
// trivially copyable and consist of packed floats. Padding inside the type would lengthen the
// list, which would then no longer match the expected values, such as the 9 of a 3x3 or the 12 of
// a 4x3.
template <class Matrix>
std::vector<float> floatsOf(const Matrix& m)
{
    std::vector<float> out(sizeof(Matrix) / sizeof(float));
    std::memcpy(out.data(), &m, sizeof(Matrix));
    return out;
}

template <class Matrix, class Op>
std::function<std::vector<float>(const R_CPUDriver&)> matrixOp(Matrix m, Op op)
{
    return [m, op](const R_CPUDriver& d) {
        // The driver changes its first matrix in place and the row runs once per driver. Working
        // on a fresh copy gives each driver the same input.
        Matrix result = m;
        op(d, result);
        return floatsOf(result);
    };
}

template <class Vector, class Matrix>
std::function<std::vector<float>(const R_CPUDriver&)> vectorTimes(Vector v, Matrix m)
{
    return [v, m](const R_CPUDriver& d) {
        // A copy for each run, because the product is written into it; the captured vector stays
        // as it was for the next driver.
        Vector result = v;
        d.multiply(result, result, m);  // the result may be the input vector
        return floatsOf(result);
    };
}

// The inverses can be checked by hand. For the 2x2 matrix {1, 2}, {3, 4} the determinant is -2, so
// {4, -2}, {-3, 1} divided by it gives {-2, 1}, {1.5, -0.5}. For the affine 4x4 the last row is
// the negated translation times the inverted scales: -1 x 0.5, -2 x 0.25 and -3 x 2 give -0.5,
// -0.5 and -6.
std::vector<Row> matrixRows()
{
    const M4 zero4({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    // The second row is twice the first, so the determinant is 0 although no row is zero. The
    // other three rows are independent, which makes the rank 3. This covers singular input that a
    // test for an all-zero matrix would let through.
    const M4 rankTwo({1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0});
    // A singular 4x4 must give sixteen zeros, whereas the zero 3x3 and 2x2 rows expect NaNs. Code
    // that checks whether an inversion worked therefore has to look for different signs depending
    // on the matrix size.
    const std::vector<float> zeros16(16, 0.0f);
    // The product rows use small integers, whose products and sums are exact in a float, so they
    // allow no tolerance. In the 4x3 row b scales by 2 and moves by (1, 2, 3), then a rotates: (1,
    // 2, 3) x Ra = (-2, 1, 3), and adding Ta = (10, 0, 0) gives the translation (8, 1, 3).
    return {
        {"2x2 product is b x a", matrixOp(M2({1, 2}, {3, 4}), [](const R_CPUDriver& d, M2& a) {
             // b swaps two rows when it stands on the left, giving {3, 4}, {1, 2}. Were the order
             // a x b it would swap the columns instead and give {2, 1}, {4, 3}.
             d.multiply(a, M2({0, 1}, {1, 0}));
         }),
         {{3, 4, 1, 2}, 0}},
        {"3x3 product is b x a", matrixOp(M3({1, 2, 3}, {4, 5, 6}, {7, 8, 10}), [](const R_CPUDriver& d, M3& a) {
             // On the left this permutation moves the rows of a up by one, with the first row
             // going last. On the right it would rotate the columns, and the first row would read
             // 3, 1, 2.
             d.multiply(a, M3({0, 1, 0}, {0, 0, 1}, {1, 0, 0}));
         }),
         {{4, 5, 6, 7, 8, 10, 1, 2, 3}, 0}},
        {"4x4 product is b x a",
         matrixOp(M4({1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {1, 2, 3, 1}),
                  [](const R_CPUDriver& d, M4& a) {
                      // b exchanges the first two rows of a and leaves the others, so {0, 2, 0, 0}
                      // comes out on top.
                      d.multiply(a, M4({0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}));
                  }),
         {{0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1}, 0}},
        // b applied first, then a: R = Rb x Ra and T = Tb x Ra + Ta, the affine composition.
        {"4x3 product is b followed by a",
         matrixOp(M4x3(0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0),
                  [](const R_CPUDriver& d, M4x3& a) { d.multiply(a, M4x3(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3)); }),
         {{0, 2, 0, -2, 0, 0, 0, 0, 2, 8, 1, 3}, 0}},
        {"invert singular 4x4 gives zeros", matrixOp(zero4, [](const R_CPUDriver& d, M4& m) { d.invert(m); }),
         {zeros16, kFull}},
        {"invert rank-deficient 4x4 gives zeros", matrixOp(rankTwo, [](const R_CPUDriver& d, M4& m) { d.invert(m); }),
         {zeros16, kFull}},
        {"invert 4x4",
         matrixOp(M4({2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0.5f, 0}, {1, 2, 3, 1}),
                  [](const R_CPUDriver& d, M4& m) { d.invert(m); }),
         {{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1}, kFull}},
        {"invert 4x3", matrixOp(kM4x3, [](const R_CPUDriver& d, M4x3& m) { d.invert(m); }),
         {{0, -1, 0, 1, 0, 0, 0, 0, 0.5f, -1, 1, -0.5f}, kFull}},
        {"invert 3x3", matrixOp(kM3, [](const R_CPUDriver& d, M3& m) { d.invert(m); }),
         {{0, -1, 0, 1, 0, 0, 0, 0, 0.5f}, kFull}},
        {"invert singular 3x3 gives non-finite values",
         matrixOp(M3({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), [](const R_CPUDriver& d, M3& m) { d.invert(m); }),
         {std::vector<float>(9, kNaN), 0}},
        {"invert 2x2", matrixOp(M2({1, 2}, {3, 4}), [](const R_CPUDriver& d, M2& m) { d.invert(m); }),
         {{-2, 1, 1.5f, -0.5f}, kFull}},
        {"invert zero 2x2 gives non-finite values",
         matrixOp(M2({0, 0}, {0, 0}), [](const R_CPUDriver& d, M2& m) { d.invert(m); }),
         {std::vector<float>(4, kNaN), 0}},
        {"V4 times 4x4 in place", vectorTimes(V4(1, 2, 3, 4), kM4), {{5, 8, 10, 4}, kFull}},
        {"V3 times 4x3 in place", vectorTimes(V3(1, 2, 3), kM4x3), {{-1, 2, 7}, kFull}},
        {"V3 times 3x3 in place", vectorTimes(V3(1, 2, 3), kM3), {{-2, 1, 6}, kFull}},
        {"V2 times 2x2 in place", vectorTimes(V2(1, 2), kM2), {{4, 1}, kFull}},
    };
}

void runRows(const std::vector<Row>& rows)
{
    for (const R_CPUDriver* d : driversUnderTest()) {
        // Must come before the rows run, because they build their arrays for the active driver.
        // Its scope is one pass of the loop, so it is gone before the next driver is made active.
        const ActiveDriver active(*d);
        // A row's own expectation is the reference; expectationFor may answer with the one
        // registered for this driver under the row's name. The check does not stop the loop, so
        // one run reports all failing rows on all drivers.
        for (const Row& row : rows)
            EXPECT_TRUE(matches(row.name, *d, row.run(*d), expectationFor(row.name, *d, row.expect)));
    }
}
}

TEST(MathVectorOps, ArrayRowsOnEveryDriver)
{
    runRows(arrayRows());
}

TEST(MathVectorOps, MatrixRowsOnEveryDriver)
{
    runRows(matrixRows());
}

TEST(MathVectorOps, SetAndGetUseTheBlockedLayout)
{
    struct Place {
        // Each index lies beyond the first four vectors, so at granularity 4 the vector belongs to
        // the second block and a wrong block offset shows up.
        int components, index;
        std::vector<int> floats;  // of components x, y[, z[, w]] at g 1 and at g 4
        // At granularity 4 a block holds four x, then four y, and so on. Component c of vector i
        // lies at (i / 4) x 4 x components + c x 4 + i % 4. For three components and index 6 the
        // block starts at 12 and the lane is 2, giving 14, 18 and 22; at granularity 1 it is
        // simply 6 x 3 + c, giving 18, 19 and 20.
        std::vector<int> floatsAt4;
    };
    const Place places[] = {
        {3, 6, {18, 19, 20}, {14, 18, 22}},
        {2, 5, {10, 11}, {9, 13}},
        {4, 7, {28, 29, 30, 31}, {19, 23, 27, 31}},
    };
    for (const R_CPUDriver* d : driversUnderTest()) {
        const ActiveDriver active(*d);
        const int g = d->getStructureGranularity();
        for (const Place& place : places) {
            const std::vector<int>& expected = g == 4 ? place.floatsAt4 : place.floats;
            ASSERT_TRUE(g == 1 || g == 4) << describe(*d);
            std::vector<float> written;
            // Generic so that one body serves the three array types. It checks where set writes,
            // then that both ways of reading return the vector.
            auto check = [&](auto& array, const auto& v) {
                d->set(array, place.index, v);
                // Gathers the positions that are no longer zero. This needs a fresh array that
                // starts out as zeros and a vector without zero components, which is why the
                // vectors below are 1, 2, 3, 4. A stray write elsewhere appears as an extra index.
                std::vector<int> touched;
                for (int i = 0; i < array.getFloatCount(); ++i)
                    if (array.getMemory()[i] != 0.0f)
                        touched.push_back(i);
                EXPECT_EQ(touched, expected) << describe(*d) << " " << place.components << " components";
                // Copying v is merely a way to get its type. The value is replaced on the next
                // line, so a get that writes nothing cannot pass on the copied numbers.
                auto back = v;
                back = {};
                d->get(array, back, place.index);
                EXPECT_TRUE(back == v) << describe(*d) << " get after set";
                EXPECT_TRUE(array.get(place.index) == v) << describe(*d) << " array's own get";
            };
            // The array type depends on the component count, which is known only at run time, so
            // each case creates its own. Eight vectors fill two blocks at granularity 4.
            if (place.components == 2) {
                M_Vector2Array array(8);
                check(array, V2(1, 2));
            } else if (place.components == 3) {
                M_Vector3Array array(8);
                check(array, V3(1, 2, 3));
            } else {
                M_Vector4Array array(8);
                check(array, V4(1, 2, 3, 4));
            }
        }
    }
}

TEST(MathVectorOps, MemcpyAndMemsetCountBytes)
{
    for (const R_CPUDriver* d : driversUnderTest()) {
        // The bytes are distinct and nonzero, so a shifted copy or a byte that was not copied can
        // be told from the zeros in the destination.
        const unsigned char source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // A negative count must behave like 0 and write nothing. 1 and 7 are not multiples of
        // four, so a version that moves whole words still has to handle the tail; 12 fills the
        // buffers completely.
        for (const int bytes : {-4, 0, 1, 7, 12}) {
            unsigned char copy[12] = {}, fill[12] = {};
            d->memcpy(copy, source, bytes);
            // The fill value is passed as a char, which is negative where char is signed, but the
            // stored byte is 0xAB again when read as unsigned.
            d->memset(fill, char(0xAB), bytes);
            for (int i = 0; i < 12; ++i) {
                // Looks at all twelve bytes, so writing past the count fails just like writing too
                // little: for 7, bytes 7 to 11 must still be 0.
                EXPECT_EQ(copy[i], i < bytes ? source[i] : 0) << describe(*d) << " memcpy " << bytes << " byte " << i;
                EXPECT_EQ(fill[i], i < bytes ? 0xAB : 0) << describe(*d) << " memset " << bytes << " byte " << i;
            }
        }
    }
}
