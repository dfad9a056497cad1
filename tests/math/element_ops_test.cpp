// Float-array operations on every driver: the eight element forms of the four arithmetic
// operations (counts, rounds of g, strides counted in rounds), and the unary operations with
// their zero, not-a-number and bound rules.

#include "MathDriverHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// At g 4, 9 elements make three rounds, which start at 0, 12 and 24 for stride 3, so the last
// float touched is 27.
constexpr int kFloats = 64;  // enough for 9 elements at stride 3 and g 4, never reached by a short count

// The values are multiples of 0.25, so sums and products are exact in float, and no divisor is
// zero. dst runs from 100 to 163, a from 1.5 to 33, b from 2 to 17.75.
struct Buffers {
    std::vector<float> dst, a, b;
    Buffers() : dst(kFloats), a(kFloats), b(kFloats)
    {
        for (int i = 0; i < kFloats; ++i) {
            dst[i] = 100.0f + i;
            a[i] = 1.5f + 0.5f * i;
            b[i] = 2.0f + 0.25f * i;
        }
    }
};

// The floats a call with count n and stride touches: ceil(n / g) rounds of g floats, round r
// starting at r * g * stride.
std::vector<bool> touched(int g, int n, int stride)
{
    std::vector<bool> mask(kFloats, false);
    // A started round is always completed. For g 4, n 5, stride 2 the rounds begin at floats 0 and
    // 8, giving 0 to 3 and 8 to 11. A negative n leaves the mask empty.
    for (int r = 0; n > 0 && r * g < n; ++r)
        for (int j = 0; j < g; ++j)
            mask[r * g * stride + j] = true;
    return mask;
}

// One operation of the element family: its name, how it combines two values, and a call that
// forwards any of the eight forms to the driver.
struct ElementOp {
    std::string name;
    // Works in double and is rounded to float once by the test. For a single add, subtract,
    // multiply or divide of floats this gives the same bits as a correctly rounded float
    // operation.
    std::function<double(double, double)> combine;
    std::function<void(const R_CPUDriver&, int form, Buffers&, float x, int n, int stride)> call;
};

// Turns one generic lambda into a call for all eight forms. The lambda forwards whatever arguments
// it gets, so overload resolution on the driver picks the form from their number and types.
template <class Call>
auto eightForms(Call call)
{
    return [call](const R_CPUDriver& d, int form, Buffers& buf, float x, int n, int stride) {
        float* dst = buf.dst.data();
        const float* a = buf.a.data();
        const float* b = buf.b.data();
        // The case numbers are indices into kForms; the two must stay in the same order. Even
        // forms take no stride and odd ones do, and the unstrided cases drop the argument.
        switch (form) {
        case 0: call(d, dst, x, n); break;
        case 1: call(d, dst, x, n, stride); break;
        case 2: call(d, dst, a, x, n); break;
        case 3: call(d, dst, a, x, n, stride); break;
        case 4: call(d, dst, a, n); break;
        case 5: call(d, dst, a, n, stride); break;
        case 6: call(d, dst, a, b, n); break;
        default: call(d, dst, a, b, n, stride); break;
        }
    };
}

const std::vector<ElementOp>& elementOps()
{
    // divide_lo is held to the exact quotient here as well; a driver that only estimates it needs
    // a registered expectation under "divide_lo".
    static const std::vector<ElementOp> ops = {
        {"add", [](double l, double r) { return l + r; },
         eightForms([](const R_CPUDriver& d, auto... args) { d.add(args...); })},
        {"subtract", [](double l, double r) { return l - r; },
         eightForms([](const R_CPUDriver& d, auto... args) { d.subtract(args...); })},
        {"multiply", [](double l, double r) { return l * r; },
         eightForms([](const R_CPUDriver& d, auto... args) { d.multiply(args...); })},
        {"divide", [](double l, double r) { return l / r; },
         eightForms([](const R_CPUDriver& d, auto... args) { d.divide(args...); })},
        {"divide_lo", [](double l, double r) { return l / r; },
         eightForms([](const R_CPUDriver& d, auto... args) { d.divide_lo(args...); })},
    };
    return ops;
}

// Form k's left and right operand at float i, and whether it has a stride argument.
struct FormShape {
    // Lets the test work out operands without knowing the form. With fromDst the left operand is
    // dst and the right one a; otherwise they are a and b. useX replaces the right operand by x.
    // The table below fills text, strided, fromDst and useX in that order.
    const char* text;
    bool strided;
    float left(const Buffers& in, int i) const { return fromDst ? in.dst[i] : in.a[i]; }
    float right(const Buffers& in, int i, float x) const { return useX ? x : (fromDst ? in.a[i] : in.b[i]); }
    bool fromDst, useX;
};
const FormShape kForms[8] = {
    {"(dst, x, n)", false, true, true},       {"(dst, x, n, stride)", true, true, true},
    {"(dst, src, x, n)", false, false, true}, {"(dst, src, x, n, stride)", true, false, true},
    {"(dst, src, n)", false, true, false},    {"(dst, src, n, stride)", true, true, false},
    {"(dst, a, b, n)", false, false, false},  {"(dst, a, b, n, stride)", true, false, false},
};

// Strides count rounds, not floats. The shapes with count 0 and -3 must leave the buffers
// unchanged.
struct Shape {
    int n, stride;
};
// Counts of none, one, less than a round, more than one round; strides 1 to 3.
const Shape kShapes[] = {{0, 2}, {-3, 1}, {1, 1}, {3, 2}, {5, 1}, {5, 2}, {9, 3}};
}

TEST(MathElementOps, EightFormsOfEveryOperationFollowRoundsAndStrides)
{
    const float x = 3.0f;
    for (const R_CPUDriver* d : driversUnderTest()) {
        const int g = d->getStructureGranularity();
        for (const ElementOp& op : elementOps())
            for (int form = 0; form < 8; ++form)
                for (const Shape& shape : kShapes) {
                    // An unstrided form ignores the shape's stride, so the mask has to be computed
                    // with 1 or it would expect gaps.
                    const int stride = kForms[form].strided ? shape.stride : 1;
                    const std::string row = op.name + kForms[form].text;
                    Buffers buf;
                    // Four of the forms read dst as left operand and overwrite it, so the operands
                    // must come from a copy taken before the call.
                    const Buffers before = buf;
                    op.call(*d, form, buf, x, shape.n, shape.stride);
                    const std::vector<bool> mask = touched(g, shape.n, stride);
                    Expect reference{{}, 0};
                    // Covers the whole buffer, with the old dst value wherever the mask is false,
                    // so a write into a gap or past the last round fails too.
                    for (int i = 0; i < kFloats; ++i)
                        reference.values.push_back(
                            mask[i] ? float(op.combine(kForms[form].left(before, i), kForms[form].right(before, i, x)))
                                    : before.dst[i]);
                    // The lookup uses the plain operation name, so one registration applies to all
                    // forms and shapes. Since values differ per shape, such an entry should carry
                    // only a tolerance. The label adds form, count and stride for the message.
                    EXPECT_TRUE(matches(row + " n " + std::to_string(shape.n) + " stride " + std::to_string(stride), *d,
                                        buf.dst, expectationFor(op.name, *d, reference)));
                }
    }
}

TEST(MathElementOps, MultiplyThenAddAndSubtractAccumulateIntoDst)
{
    for (const R_CPUDriver* d : driversUnderTest()) {
        const int g = d->getStructureGranularity();
        for (const Shape& shape : kShapes)
            for (const bool adding : {true, false}) {
                Buffers buf;
                const Buffers before = buf;
                const std::string row = adding ? "multiply_then_add" : "multiply_then_subtract";
                if (adding)
                    d->multiply_then_add(buf.dst.data(), buf.a.data(), buf.b.data(), shape.n, shape.stride);
                else
                    d->multiply_then_subtract(buf.dst.data(), buf.a.data(), buf.b.data(), shape.n, shape.stride);
                // Both operations always take a stride, so the shape's own value applies.
                const std::vector<bool> mask = touched(g, shape.n, shape.stride);
                Expect reference{{}, 0};
                for (int i = 0; i < kFloats; ++i) {
                    // The product is exact in double. It is a multiple of 0.125 and at most
                    // 585.75, so the sum with dst also fits a float exactly, and fused and
                    // separate rounding give the same bits.
                    const double product = double(before.a[i]) * before.b[i];
                    reference.values.push_back(
                        !mask[i] ? before.dst[i] : float(adding ? before.dst[i] + product : before.dst[i] - product));
                }
                EXPECT_TRUE(matches(row + " n " + std::to_string(shape.n), *d, buf.dst,
                                    expectationFor(row, *d, reference)));
            }
    }
}

TEST(MathElementOps, TouchedFloatsOfTheDocumentedExamples)
{
    // States the touched floats as literal lists, independent of touched(), so an error in that
    // helper cannot hide one in the drivers.
    struct Example {
        int g, n, stride;
        std::vector<int> floats;
    };
    const Example examples[] = {
        {1, 3, 2, {0, 2, 4}},
        {1, 4, 3, {0, 3, 6, 9}},
        {4, 5, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 5, 2, {0, 1, 2, 3, 8, 9, 10, 11}},
        {4, 4, 3, {0, 1, 2, 3}},
    };
    for (const R_CPUDriver* d : driversUnderTest())
        for (const Example& e : examples) {
            // An example describes one granularity only, and drivers with another g skip it.
            if (d->getStructureGranularity() != e.g)
                continue;
            Buffers buf;
            const Buffers before = buf;
            d->add(buf.dst.data(), buf.a.data(), buf.b.data(), e.n, e.stride);
            std::vector<int> written;
            // A change marks a write. That is reliable here because a + b is 3.5 + 0.75 * i, which
            // never equals the old 100 + i within the buffer.
            for (int i = 0; i < kFloats; ++i)
                if (buf.dst[i] != before.dst[i])
                    written.push_back(i);
            EXPECT_EQ(written, e.floats) << describe(*d) << " n " << e.n << " stride " << e.stride;
        }
}

// Unary operations ------------------------------------------------------------------------

namespace {
using UnaryCall = std::function<void(const R_CPUDriver&, float* dst, const float* a, const float* b, int n)>;

// A row's inputs are padded by runUnary, so a lists only the meaningful elements and its length is
// the count passed to the driver. b stays empty for operations with one operand.
struct UnaryRow {
    std::string name;
    UnaryCall twoArray;  // dst from a (and b)
    UnaryCall inPlace;   // dst holds a (the first operand) and is overwritten; null when none
    std::vector<float> a, b;
    Expect expect;
};

// Carries an int's bits in a float so that integer results fit an Expect. INT_MIN becomes -0.0,
// which the bit comparison at tolerance 0 still tells from 0.
float intBits(int value)
{
    return std::bit_cast<float>(value);
}

const std::vector<UnaryRow>& unaryRows()
{
    // The _0 operations answer 0 for zeros of either sign and for not-a-number, where plain
    // division would give an infinity or not-a-number.
    const std::vector<float> zerosAndNaN = {0.0f, -0.0f, kNaN, 2.0f, -4.0f, 0.1f};
    const Expect reciprocals{{0.0f, 0.0f, 0.0f, 0.5f, -0.25f, 1.0f / 0.1f}, 0};
    // Zero stays zero, a negative input gives not-a-number, and very small and large values check
    // the exponent range.
    const std::vector<float> roots = {0.0f, 4.0f, 2.0f, 1e-6f, -1.0f, 1e30f};
    const Expect squareRoots{{0.0f, 2.0f, std::sqrt(2.0f), std::sqrt(1e-6f), kNaN, std::sqrt(1e30f)}, 0};
    // Unlike the reciprocals, zero is not special here: either zero gives +inf. The last two
    // expected values are computed in double and rounded once.
    const std::vector<float> inverseRoots = {0.0f, -0.0f, 4.0f, 0.25f, -1.0f, 2.0f, 1e-30f};
    const Expect inverseSquareRoots{
        {kInf, kInf, 0.5f, 2.0f, kNaN, float(1.0 / std::sqrt(2.0)), float(1.0 / std::sqrt(double(1e-30f)))}, 0};

// Both macros wrap a driver method in the UnaryCall signature and leave the unused operands
// unnamed. IN_PLACE calls the overload that has a single array.
#define UNARY(op) [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) { d.op(dst, a, n); }
#define IN_PLACE(op) [](const R_CPUDriver& d, float* p, const float*, const float*, int n) { d.op(p, n); }
    // The clamp rows expect the lower bound to be tested first and to settle the value: with
    // bounds 3 and 1, 2 is below 3 and gives 3, while 5 passes that test and gives 1. Not-a-number
    // goes to the lower bound. For a not-a-number in either operand, minimum gives the first
    // operand and maximum the second.
    static const std::vector<UnaryRow> rows = {
        {"reciprocal_0 of zeros and not-a-number", UNARY(reciprocal_0), IN_PLACE(reciprocal_0), zerosAndNaN, {},
         reciprocals},
        {"reciprocal_lo_0 of zeros and not-a-number", UNARY(reciprocal_lo_0), IN_PLACE(reciprocal_lo_0), zerosAndNaN,
         {}, reciprocals},
        {"reciprocal_hi_0 of zeros and not-a-number", UNARY(reciprocal_hi_0), IN_PLACE(reciprocal_hi_0), zerosAndNaN,
         {}, reciprocals},
        {"sqrt", UNARY(sqrt), IN_PLACE(sqrt), roots, {}, squareRoots},
        {"sqrt_lo", UNARY(sqrt_lo), IN_PLACE(sqrt_lo), roots, {}, squareRoots},
        {"sqrt_hi", UNARY(sqrt_hi), IN_PLACE(sqrt_hi), roots, {}, squareRoots},
        {"invsqrt", UNARY(invsqrt), IN_PLACE(invsqrt), inverseRoots, {}, inverseSquareRoots},
        {"invsqrt_lo", UNARY(invsqrt_lo), IN_PLACE(invsqrt_lo), inverseRoots, {}, inverseSquareRoots},
        {"invsqrt_hi", UNARY(invsqrt_hi), IN_PLACE(invsqrt_hi), inverseRoots, {}, inverseSquareRoots},
        {"negate keeps signs of zero", UNARY(negate), IN_PLACE(negate), {1.0f, -0.0f, 0.0f, -kInf, 3.5f}, {},
         {{-1.0f, 0.0f, -0.0f, kInf, -3.5f}, 0}},
        {"abs", UNARY(abs), IN_PLACE(abs), {-1.0f, -0.0f, 3.0f, -kInf, 0.0f}, {}, {{1.0f, 0.0f, 3.0f, kInf, 0.0f}, 0}},
        {"clamp to [-1, 2]",
         [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) { d.clamp(dst, a, -1.0f, 2.0f, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float*, int n) { d.clamp(p, -1.0f, 2.0f, n); },
         {-5.0f, 0.5f, 7.0f, kNaN, -1.0f, 2.0f},
         {},
         {{-1.0f, 0.5f, 2.0f, -1.0f, -1.0f, 2.0f}, 0}},
        {"clamp with lo above hi",
         [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) { d.clamp(dst, a, 3.0f, 1.0f, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float*, int n) { d.clamp(p, 3.0f, 1.0f, n); },
         {0.0f, 2.0f, 5.0f},
         {},
         {{3.0f, 3.0f, 1.0f}, 0}},
        {"clampMin to -0 copies the bound",
         [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) { d.clampMin(dst, a, -0.0f, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float*, int n) { d.clampMin(p, -0.0f, n); },
         {-1.0f, kNaN, 2.0f, 0.0f},
         {},
         {{-0.0f, -0.0f, 2.0f, 0.0f}, 0}},
        {"clampMax keeps not-a-number",
         [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) { d.clampMax(dst, a, 1.0f, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float*, int n) { d.clampMax(p, 1.0f, n); },
         {5.0f, kNaN, 0.0f, 1.0f},
         {},
         {{1.0f, kNaN, 0.0f, 1.0f}, 0}},
        // Equal values (here zeros of either sign) give the second operand.
        {"minimum",
         [](const R_CPUDriver& d, float* dst, const float* a, const float* b, int n) { d.minimum(dst, a, b, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float* b, int n) { d.minimum(p, b, n); },
         {1.0f, 3.0f, kNaN, 3.0f, -0.0f, 0.0f},
         {2.0f, 2.0f, 1.0f, kNaN, 0.0f, -0.0f},
         {{1.0f, 2.0f, kNaN, 3.0f, 0.0f, -0.0f}, 0}},
        {"maximum",
         [](const R_CPUDriver& d, float* dst, const float* a, const float* b, int n) { d.maximum(dst, a, b, n); },
         [](const R_CPUDriver& d, float* p, const float*, const float* b, int n) { d.maximum(p, b, n); },
         {1.0f, 3.0f, kNaN, 3.0f, -0.0f, 0.0f},
         {2.0f, 2.0f, 1.0f, kNaN, 0.0f, -0.0f},
         {{2.0f, 3.0f, 1.0f, kNaN, 0.0f, -0.0f}, 0}},
        // Written as int bit patterns; out of range and not-a-number give the integer-indefinite value.
        {"convertToInt truncates",
         [](const R_CPUDriver& d, float* dst, const float* a, const float*, int n) {
             // The int results share the float buffer's storage, which lets this row run through
             // the same checks as the others.
             d.convertToInt(reinterpret_cast<int*>(dst), a, n);
         },
         nullptr,
         {-1.7f, 2.9f, -0.5f, 3e9f, -3e9f, kNaN, 2147483520.0f, -2147483648.0f},
         {},
         {{intBits(-1), intBits(2), intBits(0), intBits(INT_MIN), intBits(INT_MIN), intBits(INT_MIN),
           intBits(2147483520), intBits(INT_MIN)},
          0}},
    };
#undef UNARY
#undef IN_PLACE
    return rows;
}

// Marks floats nobody wrote; no row expects this value as a result.
constexpr float kUntouched = -12345.0f;

// Runs a row's call on a copy of its inputs padded to whole rounds; returns the whole buffer.
std::vector<float> runUnary(const R_CPUDriver& d, const UnaryCall& call, const UnaryRow& row, int n, bool inPlace)
{
    // Padding inputs are 1, a valid argument for each operation, so results in the padding lanes
    // never look like the marker.
    std::vector<float> a(kFloats, 1.0f), b(kFloats, 1.0f), dst(kFloats, kUntouched);
    std::copy(row.a.begin(), row.a.end(), a.begin());
    std::copy(row.b.begin(), row.b.end(), b.begin());
    // In place, the first half of dst receives the padded operand and the second half keeps the
    // marker. Checks on floats beyond the rounds therefore stay within kFloats / 2.
    if (inPlace)
        std::copy(a.begin(), a.begin() + kFloats / 2, dst.begin());
    call(d, dst.data(), a.data(), b.data(), n);
    return dst;
}
}

TEST(MathUnaryOps, EveryRowOnEveryDriver)
{
    for (const R_CPUDriver* d : driversUnderTest()) {
        const int g = d->getStructureGranularity();
        for (const UnaryRow& row : unaryRows()) {
            // Looked up by the bare row name, so a variant's registration covers both the
            // two-array and the in-place call.
            const Expect expect = expectationFor(row.name, *d, row.expect);
            const int n = static_cast<int>(row.a.size());
            // Rounds n up to whole rounds: 6 values give 8 floats at g 4 and 6 at g 1.
            const int covered = (n + g - 1) / g * g;
            for (const bool inPlace : {false, true}) {
                // convertToInt has no in-place call, and invoking an empty std::function would
                // throw.
                if (inPlace && !row.inPlace)
                    continue;
                const UnaryCall& call = inPlace ? row.inPlace : row.twoArray;
                const std::string label = row.name + (inPlace ? " in place" : "");
                const std::vector<float> out = runUnary(*d, call, row, n, inPlace);
                // Only the first n floats have expected values; the padding is examined separately
                // below.
                EXPECT_TRUE(matches(label, *d, std::vector<float>(out.begin(), out.begin() + n), expect));
                // Whole rounds are written, nothing beyond them.
                for (int i = covered; i < kFloats / 2; ++i)
                    ASSERT_EQ(out[i], inPlace ? 1.0f : kUntouched) << label << " on " << describe(*d) << " float " << i;
                // In place the padding already holds 1 before the call, so the marker could not
                // show whether it was written.
                if (!inPlace) {
                    for (int i = n; i < covered; ++i)
                        EXPECT_NE(out[i], kUntouched) << label << " on " << describe(*d) << " padding float " << i;
                }
                // A count of zero or less touches nothing.
                for (const int none : {0, -1}) {
                    // Passes false even for the in-place call, so that dst holds nothing but the
                    // marker and the count below can demand all 64 floats.
                    const std::vector<float> untouched = runUnary(*d, call, row, none, false);
                    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), kUntouched), kFloats)
                        << label << " on " << describe(*d) << " n " << none;
                }
            }
        }
    }
}
