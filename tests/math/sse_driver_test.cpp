// The SSE driver: its processor check, the four-lane routines that must keep the reference's
// bits, and what its SSE kernels do differently (single precision in their own sum orders, the
// processor's reciprocal-square-root estimate, whole blocks). Also the 3DNow! plug-in's check,
// which shares the loader fixture.

#include "MathDriverHarness.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const R_CPUDriver& driverWithID(R_CPUDriver::CPUID id)
{
    for (const R_CPUDriver* d : driversUnderTest())
        if (d->getID() == id)
            return *d;
    throw std::runtime_error("math plug-in with id " + std::to_string(id) + " not loaded");
}

const R_CPUDriver& sse()
{
    return driverWithID(R_CPUDriver::IntelPentiumIII);
}

uint32_t bitsOf(float x)
{
    return std::bit_cast<uint32_t>(x);
}

int registeredWithID(int id)
{
    int count = 0;
    for (const R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        count += d->getID() == id;
    return count;
}
}

// Every case starts from no loaded plug-in, so each load runs the processor check afresh.
class MathPluginProcessorCheck : public testing::Test {
protected:
    void SetUp() override { R_CPUDriverLoader::unloadAll(); }
    void TearDown() override { R_CPUDriverLoader::unloadAll(); }
};

TEST_F(MathPluginProcessorCheck, LoadsOnlyWhereTheProcessorHasTheExtension)
{
    struct Case {
        const char* plugin;
        R_CPUDriver::CPUID id;
        const char *vendor, *caps;
        bool loads;
    };
    const Case cases[] = {
        {"yr_math_sse.so", R_CPUDriver::IntelPentiumIII, "1", "0x41", true},
        {"yr_math_sse.so", R_CPUDriver::IntelPentiumIII, "2", "0x47", false},  // SSE, but not Intel
        {"yr_math_sse.so", R_CPUDriver::IntelPentiumIII, "1", "0x40", false},  // no MMX
        {"yr_math_sse.so", R_CPUDriver::IntelPentiumIII, "1", "0x07", false},  // no SSE
        {"yr_math_3dnow.so", R_CPUDriver::AMDK63D, "2", "0x04", true},
        {"yr_math_3dnow.so", R_CPUDriver::AMDK63D, "1", "0x43", false},
    };
    for (const Case& c : cases) {
        setenv("YR_CPU_VENDOR", c.vendor, 1);
        setenv("YR_CPU_CAPS", c.caps, 1);
        const bool loaded = R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/" + std::string(c.plugin));
        EXPECT_EQ(loaded, c.loads) << c.plugin << " vendor " << c.vendor << " caps " << c.caps;
        EXPECT_EQ(registeredWithID(c.id), c.loads ? 1 : 0) << c.plugin << " vendor " << c.vendor << " caps " << c.caps;
        R_CPUDriverLoader::unloadAll();
    }
}

// The element and unary routines run four lanes per SSE instruction but must give exactly the
// reference's results, zero, not-a-number and bound rules included.
TEST(SSEDriver, FourLaneRoutinesGiveTheReferenceBits)
{
    const R_CPUDriver& d = sse();
    const R_CPUDriver& reference = scalarDriver();
    std::vector<float> a, b;
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, FLT_MAX,
                              -FLT_MIN, 1e-40f, -3e9f, 2.5f};
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (const float s : specials)
        for (const float t : specials) {
            a.push_back(s);
            b.push_back(t);
        }
    while (a.size() % 4 || a.size() < 400) {
        a.push_back(std::ldexp(mantissa(generator), exponent(generator)));
        b.push_back(std::ldexp(mantissa(generator), exponent(generator)));
    }
    const int n = static_cast<int>(a.size());

    using Call = std::function<void(const R_CPUDriver&, float*)>;
    const std::pair<const char*, Call> calls[] = {
        {"add", [&](const R_CPUDriver& x, float* r) { x.add(r, a.data(), b.data(), n); }},
        {"add x", [&](const R_CPUDriver& x, float* r) { x.add(r, a.data(), 0.75f, n); }},
        {"subtract", [&](const R_CPUDriver& x, float* r) { x.subtract(r, a.data(), b.data(), n); }},
        {"subtract x", [&](const R_CPUDriver& x, float* r) { x.subtract(r, a.data(), 0.75f, n); }},
        {"multiply", [&](const R_CPUDriver& x, float* r) { x.multiply(r, a.data(), b.data(), n); }},
        {"divide", [&](const R_CPUDriver& x, float* r) { x.divide(r, a.data(), b.data(), n); }},
        {"divide x", [&](const R_CPUDriver& x, float* r) { x.divide(r, a.data(), 3.0f, n); }},
        {"multiply_then_add",
         [&](const R_CPUDriver& x, float* r) {
             std::copy(b.begin(), b.end(), r);
             x.multiply_then_add(r, a.data(), b.data(), n, 1);
         }},
        {"multiply_then_subtract",
         [&](const R_CPUDriver& x, float* r) {
             std::copy(a.begin(), a.end(), r);
             x.multiply_then_subtract(r, a.data(), b.data(), n, 1);
         }},
        {"reciprocal_0", [&](const R_CPUDriver& x, float* r) { x.reciprocal_0(r, a.data(), n); }},
        {"sqrt", [&](const R_CPUDriver& x, float* r) { x.sqrt(r, a.data(), n); }},
        {"invsqrt", [&](const R_CPUDriver& x, float* r) { x.invsqrt(r, a.data(), n); }},
        {"negate", [&](const R_CPUDriver& x, float* r) { x.negate(r, a.data(), n); }},
        {"abs", [&](const R_CPUDriver& x, float* r) { x.abs(r, a.data(), n); }},
        {"clamp", [&](const R_CPUDriver& x, float* r) { x.clamp(r, a.data(), -1.0f, 1e10f, n); }},
        {"clamp with lo above hi", [&](const R_CPUDriver& x, float* r) { x.clamp(r, a.data(), 2.0f, -2.0f, n); }},
        {"clampMin", [&](const R_CPUDriver& x, float* r) { x.clampMin(r, a.data(), -0.0f, n); }},
        {"clampMax", [&](const R_CPUDriver& x, float* r) { x.clampMax(r, a.data(), 0.0f, n); }},
        {"minimum", [&](const R_CPUDriver& x, float* r) { x.minimum(r, a.data(), b.data(), n); }},
        {"maximum", [&](const R_CPUDriver& x, float* r) { x.maximum(r, a.data(), b.data(), n); }},
        {"convertToInt", [&](const R_CPUDriver& x, float* r) { x.convertToInt(reinterpret_cast<int*>(r), a.data(), n); }},
    };
    for (const auto& [name, call] : calls) {
        std::vector<float> expected(a.size()), actual(a.size());
        call(reference, expected.data());
        call(d, actual.data());
        for (int i = 0; i < n; ++i) {
            // Which not-a-number comes out depends on operand order inside the compiled code.
            if (name != std::string("convertToInt") && std::isnan(actual[i]) && std::isnan(expected[i]))
                continue;
            ASSERT_EQ(bitsOf(actual[i]), bitsOf(expected[i]))
                << name << " of " << a[i] << " and " << b[i] << ": " << actual[i] << ", reference " << expected[i];
        }
    }
}

TEST(SSEDriver, NormalizeLoOfThreeComponentsIsTheProcessorsUnrefinedEstimate)
{
    const R_CPUDriver& d = sse();
    const ActiveDriver active(d);
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> component(-100.0f, 100.0f);
    std::vector<V3> vectors(203);
    for (V3& v : vectors)
        v = {component(generator), component(generator), component(generator)};
    const M_Vector3Array in = makeArray<M_Vector3Array>(vectors);
    M_Vector3Array estimate(static_cast<int>(vectors.size())), full(static_cast<int>(vectors.size()));
    d.normalize_lo_0(estimate, in);
    d.normalize_0(full, in);

    int differing = 0;
    for (size_t k = 0; k < vectors.size(); ++k) {
        const V3 v = vectors[k];
        const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        const V3 lo = estimate.get(int(k)), exact = full.get(int(k));
        const double wanted[3] = {v.x / length, v.y / length, v.z / length};
        const float got[3] = {lo.x, lo.y, lo.z}, precise[3] = {exact.x, exact.y, exact.z};
        for (int c = 0; c < 3; ++c) {
            // About 12 bits; the components are at most 1 in magnitude.
            ASSERT_LE(std::fabs(got[c] - wanted[c]), 0x1p-11) << "vector " << k << " component " << c;
            ASSERT_LE(std::fabs(precise[c] - wanted[c]), 0x1p-22) << "vector " << k << " component " << c;
            differing += got[c] != precise[c];
        }
    }
    EXPECT_GT(differing, int(vectors.size())) << "normalize_lo_0 should not refine its estimate";
}

TEST(SSEDriver, KernelsWorkInWholeBlocksAndNotAtAllOnEmptyArrays)
{
    const R_CPUDriver& d = sse();
    const ActiveDriver active(d);
    constexpr float kSentinel = 99.0f;
    // Five vectors: the second block's lanes 1 to 3 are padding (zeros in the source) and are
    // computed like every other lane.
    const std::vector<V3> five = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 0, 0}, {0, 3, 4}};
    const M_Vector3Array in = makeArray<M_Vector3Array>(five);
    auto sentinelled = [&](auto& array) {
        for (int i = 0; i < array.getFloatCount(); ++i)
            array.getMemory()[i] = kSentinel;
    };
    auto paddingOf = [](const M_Vector3Array& array) {
        std::vector<float> padding;
        for (int component = 0; component < 3; ++component)
            for (int lane = 1; lane < 4; ++lane)
                padding.push_back(array.getMemory()[12 + 4 * component + lane]);
        return padding;
    };
    const std::vector<float> zeros(9, 0.0f);

    M_Vector3Array moved(5);
    sentinelled(moved);
    d.multiply(moved, in, R_CPUDriver::M4x3(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3));
    EXPECT_EQ(paddingOf(moved), std::vector<float>({1, 1, 1, 2, 2, 2, 3, 3, 3}));

    M_Vector3Array unit(5), estimated(5);
    sentinelled(unit);
    sentinelled(estimated);
    d.normalize_0(unit, in);
    d.normalize_lo_0(estimated, in);
    EXPECT_EQ(paddingOf(unit), zeros);
    EXPECT_EQ(paddingOf(estimated), zeros);

    M_ScalarArray dots(6);
    sentinelled(dots);
    d.dotProduct(dots, makeArray<M_Vector3Array>({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),
                 makeArray<M_Vector3Array>({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));
    EXPECT_EQ(std::vector<float>(dots.getMemory(), dots.getMemory() + 8), std::vector<float>({6, 6, 6, 6, 6, 6, 0, 0}));

    M_Vector4Array transformed(1);
    sentinelled(transformed);
    d.multiply(transformed, makeArray<M_Vector4Array>({{1, 2, 3, 4}}), R_CPUDriver::M4());
    EXPECT_EQ(std::vector<float>(transformed.getMemory(), transformed.getMemory() + 16),
              std::vector<float>({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

    // Empty arrays hold no storage at all: a kernel that touched it would fault.
    M_Vector3Array empty3;
    M_Vector4Array empty4;
    M_ScalarArray emptyScalars;
    d.multiply(empty3, in, R_CPUDriver::M4x3());
    d.multiply(empty4, empty4, R_CPUDriver::M4());
    d.normalize_0(empty3, in);
    d.normalize_lo_0(empty3, in);
    d.dotProduct(emptyScalars, in, in);
    EXPECT_EQ(empty3.getMemory(), nullptr);
}

TEST(SSEDriver, KernelsSumInSinglePrecisionInTheirOwnOrder)
{
    // 1e8 + 1 rounds back to 1e8 in single precision, so each row's value follows only from
    // its kernel's order (the reference, summing in double, would keep the 1).
    const R_CPUDriver& d = sse();
    const ActiveDriver active(d);
    struct Row {
        const char* order;
        std::function<float()> compute;
        float expected;
    };
    const Row rows[] = {
        {"dot product aX bX + (aY bY + aZ bZ)",
         [&] {
             M_ScalarArray dot(1);
             d.dotProduct(dot, makeArray<M_Vector3Array>({{1, 1e8f, -1e8f}}), makeArray<M_Vector3Array>({{1, 1, 1}}));
             return dot.get(0);
         },
         1.0f},
        {"4x3 transform ((X m00 + Y m10) + Z m20) + t0",
         [&] {
             M_Vector3Array out(1);
             d.multiply(out, makeArray<M_Vector3Array>({{1e8f, 1, -1e8f}}), R_CPUDriver::M4x3(1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0));
             return out.get(0).x;
         },
         1.0f},
        {"4x4 transform ((X m00 + Y m10) + Z m20) + W m30",
         [&] {
             M_Vector4Array out(1);
             d.multiply(out, makeArray<M_Vector4Array>({{1e8f, 1, -1e8f, 1}}),
                        R_CPUDriver::M4({1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}));
             return out.get(0).x;
         },
         1.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.compute(), row.expected) << row.order;
}
