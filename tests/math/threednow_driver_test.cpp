// The 3DNow! driver: where its arithmetic differs from the reference by design (saturation, no
// zero rules, estimate forms, products rounded before sums, saturating conversion, fixed sum
// orders) and the reference rows it answers in its own way.

#include "MathDriverHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = FLT_MAX;  // the unit's stand-in for an infinity

// Relative error bounds: the bare estimates (rounded to 14 and 15 significant bits, so within
// half a unit of the last of them) and one refinement step.
constexpr double kReciprocalEstimate = 0x1p-14;
constexpr double kInverseRootEstimate = 0x1p-15;
constexpr double kRootEstimate = 0x1p-15 + 0x1p-23;  // the estimate times x, one more rounding
constexpr double kRefined = 0x1p-22;       // within two units in the last place

// Integer results share the float arrays, so an expected int is written as the float with the same
// bits, not converted. intBits(2) is a tiny denormal rather than 2.0f, and intBits(-1), with all
// bits set, is a NaN pattern. 2147483520, used further down, is 2^31 - 128, the largest int that a
// float holds exactly, since floats just below 2^31 lie 128 apart.
float intBits(int value)
{
    return std::bit_cast<float>(value);
}

const std::vector<float> kReciprocalsOfZerosAndNaN = {kMax, -kMax, kNaN, 0.5f, -0.25f, 10.0f};
// Both zeros give the positive stand-in for +infinity.
const std::vector<float> kInverseRoots = {kMax, kMax, 0.5f, 2.0f, -1.0f, float(1.0 / std::sqrt(2.0)), 1e15f};
// Negative operands are taken by magnitude with the sign carried through the estimate, so the
// "root" of -1 comes out as -1 x -1.
const std::vector<float> kRoots = {0.0f, 2.0f, std::sqrt(2.0f), std::sqrt(1e-6f), 1.0f, 1e15f};

// Runs during static initialization, before any test starts, because the constant's initializer
// calls the lambda at once; the bool exists only to give it something to initialize. Each string
// has to equal the name of a table row exactly, as the row tables look up expectations by row
// name, so renaming a row means renaming it here too. The number after the values is the
// tolerance, and 0 asks for the exact result.
const bool registered = [] {
    const auto id = R_CPUDriver::AMDK63D;
    setVariantExpectation("divide", id, {{}, kRefined});
    setVariantExpectation("divide_lo", id, {{}, kReciprocalEstimate});
    setVariantExpectation("reciprocal_0 of zeros and not-a-number", id, {kReciprocalsOfZerosAndNaN, kRefined});
    setVariantExpectation("reciprocal_lo_0 of zeros and not-a-number", id, {kReciprocalsOfZerosAndNaN, kReciprocalEstimate});
    setVariantExpectation("reciprocal_hi_0 of zeros and not-a-number", id, {kReciprocalsOfZerosAndNaN, kReciprocalEstimate});
    setVariantExpectation("sqrt", id, {kRoots, kRefined});
    setVariantExpectation("sqrt_lo", id, {kRoots, kRootEstimate});
    setVariantExpectation("sqrt_hi", id, {kRoots, kRootEstimate});
    setVariantExpectation("invsqrt", id, {kInverseRoots, kRefined});
    setVariantExpectation("invsqrt_lo", id, {kInverseRoots, kInverseRootEstimate});
    setVariantExpectation("invsqrt_hi", id, {kInverseRoots, kInverseRootEstimate});
    // Lower bound first, then the upper one.
    setVariantExpectation("clamp with lo above hi", id, {{1.0f, 1.0f, 1.0f}, 0});
    // The unit has no not-a-number: a comparison with one fails and takes the bound or the
    // second operand; zeros of either sign compare equal and give +0.
    setVariantExpectation("clampMax keeps not-a-number", id, {{1.0f, 1.0f, 0.0f, 1.0f}, 0});
    setVariantExpectation("minimum", id, {{1.0f, 2.0f, 1.0f, kNaN, 0.0f, 0.0f}, 0});
    setVariantExpectation("maximum", id, {{2.0f, 3.0f, 1.0f, kNaN, 0.0f, 0.0f}, 0});
    // Saturation at the int range instead of the integer-indefinite value.
    setVariantExpectation("convertToInt truncates",
                          id,
                          {{intBits(-1), intBits(2), intBits(0), intBits(INT_MAX), intBits(INT_MIN), intBits(INT_MAX),
                            intBits(2147483520), intBits(INT_MIN)},
                           0});
    return true;
}();

// Searches the loaded drivers by ID. It throws when the plug-in is absent, so a test that needs
// this unit fails with a message instead of passing without having run anything.
const R_CPUDriver& k6()
{
    for (const R_CPUDriver* d : driversUnderTest())
        if (d->getID() == R_CPUDriver::AMDK63D)
            return *d;
    throw std::runtime_error("the 3DNow! math plug-in is not loaded");
}

// Comparing bits is stricter than comparing floats: it tells +0 from -0, and it lets two identical
// NaN patterns count as equal.
uint32_t bitsOf(float x)
{
    return std::bit_cast<uint32_t>(x);
}

// The float widens to double without loss, so the error of the measurement itself stays far below
// the bounds checked here, the tightest of which is 2^-22. The exact value must not be zero, as it
// is the divisor.
double relativeError(float actual, double exact)
{
    return std::fabs(actual - exact) / std::fabs(exact);
}

// Operands spread over many exponents and mantissas, four-float padded.
std::vector<float> sweep()
{
    // Eighteen exponents (-60, -53, up to 59) times 64 mantissas make 1152 values, a multiple of
    // four. The step of 7 alternates odd and even exponents, which the root estimates depend on.
    // The m * m term also fills low mantissa bits: for m = 63 it adds 3969 x 2^-20, about 0.004,
    // so the factor stays below 2 and the exponent remains e.
    std::vector<float> values;
    for (int e = -60; e <= 60; e += 7)
        for (int m = 0; m < 64; ++m)
            values.push_back(std::ldexp(1.0f + float(m) / 64.0f + 0x1p-20f * float(m * m), e));
    return values;
}
}

// Results are compared by bits, so a row expecting 0.0f also requires the sign of that zero to be
// positive.
TEST(ThreeDNowDriver, OverflowSaturatesAndDenormalsBecomeZero)
{
    const R_CPUDriver& d = k6();
    // Each call receives result, first and second operand in that order. A row that needs a
    // starting value in the result sets r[0] itself before calling the driver.
    struct Row {
        const char* what;
        std::function<void(float*, const float*, const float*)> call;
        float a, b, expected;
    };
    // The two division rows follow from multiplying by a reciprocal, which is FLT_MAX for +0: -3 x
    // FLT_MAX saturates to -FLT_MAX, and 0 x FLT_MAX is 0 where IEEE division would give a NaN. In
    // the denormal row 1e-40 lies below the smallest normal float, about 1.18e-38, so it already
    // counts as zero when it is read.
    const Row rows[] = {
        {"product above the range", [&](float* r, const float* a, const float* b) { d.multiply(r, a, b, 1); }, 1e30f, 1e30f, kMax},
        {"negative product above the range", [&](float* r, const float* a, const float* b) { d.multiply(r, a, b, 1); }, -1e30f, 1e30f, -kMax},
        {"sum above the range", [&](float* r, const float* a, const float* b) { d.add(r, a, b, 1); }, kMax, kMax, kMax},
        {"difference below the range", [&](float* r, const float* a, const float* b) { d.subtract(r, a, b, 1); }, -kMax, kMax, -kMax},
        {"product below the smallest normal", [&](float* r, const float* a, const float* b) { d.multiply(r, a, b, 1); }, 1e-30f, 1e-15f, 0.0f},
        {"denormal operand counts as zero", [&](float* r, const float* a, const float* b) { d.add(r, a, b, 1); }, 1e-40f, 0.0f, 0.0f},
        {"saturated product plus one", [&](float* r, const float* a, const float* b) { r[0] = 1.0f; d.multiply_then_add(r, a, b, 1, 1); }, 1e30f, 1e30f, kMax},
        {"division by zero", [&](float* r, const float* a, const float* b) { d.divide(r, a, b[0], 1); }, -3.0f, 0.0f, -kMax},
        {"zero divided by zero", [&](float* r, const float* a, const float* b) { d.divide(r, a, b, 1); }, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        // One element is requested, but the buffers hold a full aligned group of four. The spare
        // lanes of b are 1, so a driver that computes the whole group does not divide by zero
        // there.
        alignas(16) float a[4] = {row.a, 0, 0, 0}, b[4] = {row.b, 1, 1, 1}, r[4] = {};
        row.call(r, a, b);
        EXPECT_EQ(bitsOf(r[0]), bitsOf(row.expected)) << row.what << ": " << r[0];
    }
}

TEST(ThreeDNowDriver, LoAndHiFormsAreTheBareEstimateAndPlainFormsRefineIt)
{
    const R_CPUDriver& d = k6();
    const std::vector<float> x = sweep();
    const int n = static_cast<int>(x.size());
    // One function in its three precisions, together with the double-precision reference and the
    // error allowed for the lo and hi forms. The plain form is held to kRefined in each family.
    struct Family {
        const char* name;
        std::function<void(float*, const float*, int)> plain, lo, hi;
        std::function<double(double)> exact;
        double estimateBound;
    };
    const Family families[] = {
        {"reciprocal", [&](float* r, const float* s, int k) { d.reciprocal_0(r, s, k); },
         [&](float* r, const float* s, int k) { d.reciprocal_lo_0(r, s, k); },
         [&](float* r, const float* s, int k) { d.reciprocal_hi_0(r, s, k); }, [](double v) { return 1.0 / v; },
         kReciprocalEstimate},
        {"invsqrt", [&](float* r, const float* s, int k) { d.invsqrt(r, s, k); },
         [&](float* r, const float* s, int k) { d.invsqrt_lo(r, s, k); },
         [&](float* r, const float* s, int k) { d.invsqrt_hi(r, s, k); }, [](double v) { return 1.0 / std::sqrt(v); },
         kInverseRootEstimate},
        {"sqrt", [&](float* r, const float* s, int k) { d.sqrt(r, s, k); },
         [&](float* r, const float* s, int k) { d.sqrt_lo(r, s, k); },
         [&](float* r, const float* s, int k) { d.sqrt_hi(r, s, k); }, [](double v) { return std::sqrt(v); },
         kRootEstimate},
    };
    for (const Family& f : families) {
        // Separate outputs keep the three results side by side, and the input stays untouched for
        // computing the exact value afterwards.
        std::vector<float> plain(x.size()), lo(x.size()), hi(x.size());
        f.plain(plain.data(), x.data(), n);
        f.lo(lo.data(), x.data(), n);
        f.hi(hi.data(), x.data(), n);
        int estimatesOffTheRefinedValue = 0;
        for (int i = 0; i < n; ++i) {
            const double exact = f.exact(x[i]);
            // The lo and hi forms must agree to the last bit, so checking lo against the estimate
            // bound covers hi as well. ASSERT ends the test at the first bad operand instead of
            // reporting up to 1152 of them.
            ASSERT_EQ(bitsOf(lo[i]), bitsOf(hi[i])) << f.name << " of " << x[i];
            ASSERT_LE(relativeError(lo[i], exact), f.estimateBound) << f.name << " estimate of " << x[i];
            ASSERT_LE(relativeError(plain[i], exact), kRefined) << f.name << " of " << x[i];
            // Adds 1 for each operand where the two forms differ. An estimate holds 14 or 15
            // significant bits against the 24 of a float, so they should coincide only rarely;
            // with n = 1152 at least 577 differences are required.
            estimatesOffTheRefinedValue += lo[i] != plain[i];
        }
        // The estimate forms must not quietly answer with the refined value.
        EXPECT_GT(estimatesOffTheRefinedValue, n / 2) << f.name;
    }
}

TEST(ThreeDNowDriver, EstimatesAreWithinHalfAUnitOfTheirLastBitForEveryMantissa)
{
    // The relative error repeats from one binade to the next (two binades for the square root,
    // whose estimate depends on the exponent's parity), so these cover every mantissa.
    const R_CPUDriver& d = k6();
    struct Family {
        const char* name;
        std::function<void(float*, const float*, int)> estimate;
        std::function<double(double)> exact;
        // How many powers of two to walk starting from 1.0: one covers [1, 2), two cover [1, 4).
        int binades;
        double bound;
    };
    const Family families[] = {
        {"reciprocal_lo_0", [&](float* r, const float* s, int k) { d.reciprocal_lo_0(r, s, k); },
         [](double v) { return 1.0 / v; }, 1, kReciprocalEstimate},
        {"invsqrt_lo", [&](float* r, const float* s, int k) { d.invsqrt_lo(r, s, k); },
         [](double v) { return 1.0 / std::sqrt(v); }, 2, kInverseRootEstimate},
    };
    // Must divide 2^23, the number of floats in a binade, or the last chunk would run past the
    // range. With 2^16 a binade takes exactly 128 chunks, and the two binades of the inverse root
    // take 256.
    constexpr uint32_t kChunk = 1u << 16;
    std::vector<float> x(kChunk), r(kChunk);
    for (const Family& f : families) {
        // Within one binade of results the rounding error has a fixed absolute limit, so the
        // relative error peaks where the result is just above a power of two. The worst case is
        // therefore collected over the whole range rather than judged operand by operand.
        double worst = 0;
        // Counts through bit patterns: adding 1 to the bits of a positive float gives the next
        // larger float, and adding 1 << 23 doubles it. The end is exclusive, so one binade stops
        // just before 2.0f and two stop just before 4.0f.
        for (uint32_t first = std::bit_cast<uint32_t>(1.0f); first < std::bit_cast<uint32_t>(1.0f) + (uint32_t(f.binades) << 23);
             first += kChunk) {
            for (uint32_t i = 0; i < kChunk; ++i)
                x[i] = std::bit_cast<float>(first + i);
            f.estimate(r.data(), x.data(), int(kChunk));
            for (uint32_t i = 0; i < kChunk; ++i)
                worst = std::max(worst, relativeError(r[i], f.exact(x[i])));
        }
        EXPECT_LE(worst, f.bound) << f.name;
        // Rounded, not refined: the worst case comes close to half a unit.
        EXPECT_GT(worst, f.bound * 0.9) << f.name;
    }
}

TEST(ThreeDNowDriver, VectorLoAndHiFormsGiveTheSameEstimate)
{
    const R_CPUDriver& d = k6();
    // Has to exist before the arrays below are built, since their layout is that of the active
    // driver.
    const ActiveDriver active(d);
    const std::vector<float> x = sweep();
    std::vector<M_Vector3Template<float>> vectors;
    // Takes three neighbouring sweep values per vector, 384 vectors in all. The negated y makes
    // sure that a sign survives the normalization.
    for (size_t i = 0; i + 2 < x.size(); i += 3)
        vectors.push_back({x[i], -x[i + 1], x[i + 2]});
    const int n = static_cast<int>(vectors.size());
    const M_Vector3Array in = makeArray<M_Vector3Array>(vectors);
    M_Vector3Array lo(n), hi(n), full(n);
    d.normalize_lo_0(lo, in);
    d.normalize_hi_0(hi, in);
    d.normalize_0(full, in);
    const std::vector<float> loFloats = flatten(lo), hiFloats = flatten(hi), fullFloats = flatten(full);
    int estimatesOffTheRefinedValue = 0;
    for (size_t i = 0; i < loFloats.size(); ++i) {
        ASSERT_EQ(bitsOf(loFloats[i]), bitsOf(hiFloats[i])) << "normalize, float " << i;
        // Counts single floats, three to a vector, so the check below asks for more than a third
        // of them to differ from the refined result.
        estimatesOffTheRefinedValue += loFloats[i] != fullFloats[i];
    }
    EXPECT_GT(estimatesOffTheRefinedValue, n);

    // Sized by the floats of the vector array, at least three per vector, which leaves ample room
    // for a driver that writes lengths in whole blocks. Only the first n entries are compared.
    std::vector<float> lengthLo(in.getFloatCount()), lengthHi(in.getFloatCount());
    d.length_lo(lengthLo.data(), in);
    d.length_hi(lengthHi.data(), in);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(bitsOf(lengthLo[k]), bitsOf(lengthHi[k])) << "length of vector " << k;
}

TEST(ThreeDNowDriver, DivisionMultipliesByTheReciprocalOfTheDivisor)
{
    const R_CPUDriver& d = k6();
    const std::vector<float> x = sweep();
    const int n = static_cast<int>(x.size());
    // The smallest divisor has a reciprocal near 1.4e19. The largest sweep value is about 1.15e18,
    // so the products reach roughly 1.6e37 and stay below FLT_MAX; a saturated result would hide a
    // difference between the two ways.
    for (const float divisor : {3.0f, -0.1f, 7e-20f}) {
        float r[4], e[4];
        const float divisors[4] = {divisor, divisor, divisor, divisor};
        d.reciprocal_0(r, divisors, 4);
        d.reciprocal_lo_0(e, divisors, 4);
        std::vector<float> quotient(x.size()), estimate(x.size()), byR(x.size()), byE(x.size());
        d.divide(quotient.data(), x.data(), divisor, n);
        d.divide_lo(estimate.data(), x.data(), divisor, n);
        // The quotient must match this product bit for bit. A correctly rounded division would
        // differ for some operands, because the rounding of the reciprocal is carried into the
        // product.
        d.multiply(byR.data(), x.data(), r[0], n);
        d.multiply(byE.data(), x.data(), e[0], n);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(bitsOf(quotient[i]), bitsOf(byR[i])) << x[i] << " / " << divisor;
            ASSERT_EQ(bitsOf(estimate[i]), bitsOf(byE[i])) << x[i] << " / " << divisor << " (divide_lo)";
        }
    }
}

// 2^-24 is exactly half a unit in the last place of a float in [1, 2), a tie that goes to the even
// neighbour 1 + 2^-11. The expected zeros depend on that.
TEST(ThreeDNowDriver, MultiplyThenAddRoundsTheProductBeforeTheSum)
{
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: the product rounds to 1 + 2^-11, so subtracting that
    // leaves 0, where a wider or fused product would leave 2^-24.
    const float factor = 1.0f + 0x1p-12f;
    alignas(16) float a[4] = {factor, factor, factor, factor};
    alignas(16) float added[4], subtracted[4];
    for (int i = 0; i < 4; ++i) {
        // The destination is also the operand that the product is combined with. One starts at the
        // negated product and has the product added, the other starts at the product and has it
        // taken away, so both must end at 0.
        added[i] = -(1.0f + 0x1p-11f);
        subtracted[i] = 1.0f + 0x1p-11f;
    }
    k6().multiply_then_add(added, a, a, 4, 1);
    k6().multiply_then_subtract(subtracted, a, a, 4, 1);
    for (int i = 0; i < 4; ++i) {
        // Compared as floats, so a zero of either sign passes.
        EXPECT_EQ(added[i], 0.0f);
        EXPECT_EQ(subtracted[i], 0.0f);
    }
}

// Floats near 1e8 lie 8 apart, so a 1 added to such a term vanishes. Changing the order of the
// additions in the driver turns an expected 0 into 1 or the reverse.
TEST(ThreeDNowDriver, SumsRunInTheUnitsOrder)
{
    // Operands where a big term cancels only if it is added before the 1 is: 1e8 + 1 rounds to
    // 1e8. Each row's value follows only from its documented order.
    const R_CPUDriver& d = k6();
    const ActiveDriver active(d);
    struct Row {
        const char* order;
        std::function<float()> compute;
        float expected;
    };
    const Row rows[] = {
        {"dot product ((ax bx + ay by) + az bz)",
         [&] {
             // (1 + 1e8) rounds to 1e8, and adding -1e8 leaves 0. Adding y and z first would
             // cancel them and leave 1.
             const auto a = makeArray<M_Vector3Array>({{1.0f, 1e8f, -1e8f}});
             const auto b = makeArray<M_Vector3Array>({{1.0f, 1.0f, 1.0f}});
             M_ScalarArray dot(1);
             d.dotProduct(dot, a, b);
             return dot.get(0);
         },
         0.0f},
        {"array times 3x3, y' = (y m11 + z m21) + x m01",
         [&] {
             // The next row uses the same vector and an all-ones matrix, yet expects another
             // value: y' cancels 1e8 with -1e8 before it adds 1, while x' loses the 1 first.
             const auto v = makeArray<M_Vector3Array>({{1.0f, 1e8f, -1e8f}});
             M_Vector3Array out(1);
             d.multiply(out, v, R_CPUDriver::M3({1, 1, 1}, {1, 1, 1}, {1, 1, 1}));
             return out.get(0).y;
         },
         1.0f},
        {"array times 3x3, x' = (x m00 + y m10) + z m20",
         [&] {
             const auto v = makeArray<M_Vector3Array>({{1.0f, 1e8f, -1e8f}});
             M_Vector3Array out(1);
             d.multiply(out, v, R_CPUDriver::M3({1, 1, 1}, {1, 1, 1}, {1, 1, 1}));
             return out.get(0).x;
         },
         0.0f},
        {"one vector times 4x3, (T + x r0) + (z r2 + y r1)",
         [&] {
             R_CPUDriver::V3 r;
             // The matrix is given row by row with the translation last, so r0.x = 1, r1.x = 1e8,
             // r2.x = -1e8 and T = 0. The pairs give (0 + 1) + (-1e8 + 1e8) = 1; a running sum
             // from left to right would give 0.
             d.multiply(r, R_CPUDriver::V3(1, 1, 1), R_CPUDriver::M4x3(1, 0, 0, 1e8f, 0, 0, -1e8f, 0, 0, 0, 0, 0));
             return r.x;
         },
         1.0f},
        {"4x4 product summed in pairs, (p0 + p1) + (p2 + p3)",
         [&] {
             // The product is b x a, so the ones in b's first row add up column x of a: (1e8 + 1)
             // + (-1e8 + 1). Both 1s are lost and the result is 0, where a running sum would keep
             // the last 1.
             R_CPUDriver::M4 a({1e8f, 0, 0, 0}, {1, 0, 0, 0}, {-1e8f, 0, 0, 0}, {1, 0, 0, 0});
             d.multiply(a, R_CPUDriver::M4({1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}));
             return a.row[0].x;
         },
         0.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.compute(), row.expected) << row.order;
}

TEST(ThreeDNowDriver, MatrixProductMayTakeTheSameMatrixTwice)
{
    const R_CPUDriver& d = k6();
    R_CPUDriver::M3 m({1, 2, 3}, {4, 5, 6}, {7, 8, 10});
    // Both operands are one object, so the result must not be written over rows that are still to
    // be read. The last row starts with 7 x 1 + 8 x 4 + 10 x 7 = 109; had the first row already
    // become 30, 36, 45, that sum would come out wrong. All values are small integers, so the
    // comparison can be exact.
    d.multiply(m, m);
    const R_CPUDriver::M3 square({30, 36, 45}, {66, 81, 102}, {109, 134, 169});
    EXPECT_EQ(m, square);

    R_CPUDriver::M4 q({1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {3, 0, 0, 1});
    // The last row is 3 times the first plus itself: 3 x (1, 2, 0, 0) + (3, 0, 0, 1) = (6, 6, 0,
    // 1).
    d.multiply(q, q);
    const float expected[4][4] = {{1, 4, 0, 0}, {0, 1, 0, 0}, {0, 0, 4, 0}, {6, 6, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        const float row[4] = {q.row[r].x, q.row[r].y, q.row[r].z, q.row[r].w};
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(row[c], expected[r][c]) << r << "," << c;
    }
}
