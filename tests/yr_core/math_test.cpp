/*
 * Checks the vector, matrix, plane and fast square root code with fixed inputs whose results can
 * be worked out by hand. Exact comparison is used where a result must come out bit for bit or
 * equal, and the two expectNear overloads take over where sines, cosines or divisions round. The
 * matrix overload hands each row to the vector one, so every matrix check ends in three float
 * comparisons per row. The distance tests instead sweep many inputs and keep the worst relative
 * error against a double precision root.
 */
#include "yr_core/M_FastSqrt4.h"
#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/M_Matrix.h"
#include "yr_core/M_Plane3Template.h"
#include "yr_core/M_Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using V3 = M_Vector3Template<float>;
using M3 = M_Matrix3Template<float>;
using M43 = M_Matrix4x3Template<float>;
using Plane = M_Plane3Template<float>;

namespace {
constexpr float pi = std::numbers::pi_v<float>;

// The tolerance is absolute, not relative, so the default suits components of about one. Callers
// with larger values or longer chains of roundings pass 1e-5f.
void expectNear(const V3& actual, const V3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const M3& actual, const M3& expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 3; ++i) {
        // The vector overload reports its own lines on failure, so the trace is what tells which
        // row was wrong.
        SCOPED_TRACE(i);
        expectNear(actual.row[i], expected.row[i], tolerance);
    }
}

// Neither orthogonal nor singular: the first two rows have dot product -2 and the determinant is
// 17.96875. A product or inverse that only works for rotations therefore fails on it.
M3 sampleMatrix()
{
    return M3({2, -1, 0.5f}, {0.25f, 3, 1}, {-4, 0.75f, 1.5f});
}
}

TEST(MathVector, DefaultsAndDotOrder)
{
    EXPECT_EQ(V3(), V3(0, 0, 0));
    EXPECT_EQ(M_Vector2Template<float>(), M_Vector2Template<float>(0, 0));
    EXPECT_EQ(V3::dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    // z + y first: 1e8 - 1e8 cancels before x is added, so x survives.
    EXPECT_EQ(V3::dot({1, 1e4f, 1e4f}, {1, 1e4f, -1e4f}), 1.0f);
}

TEST(MathVector, NormalizeNegateAndConstants)
{
    V3 v{3, 0, -4};
    // normalize changes the vector in place and returns a reference to it, so calls can be
    // chained. The length here is 5, giving 3/5 and -4/5.
    EXPECT_EQ(&v.normalize(), &v);
    expectNear(v, V3(0.6f, 0, -0.8f));
    EXPECT_EQ(v.negate(), V3(-0.6f, 0, 0.8f));
    EXPECT_EQ(V3::zero(), V3());
    // Addresses are compared, because both names must lead to one shared object and not to two
    // equal ones.
    EXPECT_EQ(&V3::origin(), &V3::zero());
}

TEST(MathDistance, ExactZeroAndKnownLengths)
{
    // A relative tolerance has no meaning at length zero, so equal points must give exactly 0. The
    // next two checks scale the tolerance by the length.
    EXPECT_EQ(V3::distance({1.5f, -2, 7}, {1.5f, -2, 7}), 0.0f);
    EXPECT_NEAR(V3::distance({0, 0, 0}, {3, 4, 0}), 5.0f, 5.0f * 1e-3f);
    EXPECT_NEAR(V3(1, 1, 1).distance({1, 1, -1}), 2.0f, 2.0f * 1e-3f);
    EXPECT_TRUE(std::isnan(M_fastSqrt(std::numeric_limits<float>::quiet_NaN())));
}

// Every bucket of the table and both exponent parities over the range the scene uses.
TEST(MathDistance, WithinATenthOfAPercentFromMicroToMega)
{
    double worst = 0;
    // The length grows by a constant factor, which spreads about 39,500 samples evenly over twelve
    // powers of ten.
    for (double length = 1e-6; length <= 1e6; length *= 1.0007) {
        const V3 a{0.1f, -0.2f, 0.3f};
        const V3 b = a + V3(static_cast<float>(length), 0, 0);
        // The difference is taken again from the rounded b. Adding 1e-6 to 0.1f can be off by
        // about 3.7e-9, or 0.37 percent of the length, which would swamp the 0.1 percent limit if
        // the exact root were taken from length itself.
        const V3 d = b - a;
        const double exact = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        const double relative = std::fabs(V3::distance(a, b) - exact) / exact;
        worst = std::max(worst, relative);
    }
    // Walks the bit patterns of the positive normal floats, from the smallest up to but not
    // including infinity. The step gives about 2,047 samples for each exponent and also varies the
    // low mantissa bits.
    for (uint32_t w = 0x00800000u; w < 0x7F800000u; w += 0x1001u) {
        const float s = std::bit_cast<float>(w);
        worst = std::max(worst, std::fabs(M_fastSqrt(s) - std::sqrt(double(s))) / std::sqrt(double(s)));
    }
    RecordProperty("worstRelativeError", std::to_string(worst));
    std::printf("fast distance worst relative error: %.3g\n", worst);
    EXPECT_LT(worst, 1e-3);
}

// Four lanes give the one-lane root bit for bit: both exponent parities, every table bucket,
// zero, negatives, infinity and not-a-number.
TEST(MathDistance, FourLanesGiveTheOneLaneRootBitForBit)
{
    // The special values stand first because the sweep below starts at the smallest normal float
    // and yields none of them.
    std::vector<float> values = {0.0f, -0.0f, -4.0f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (uint32_t w = 0x00800000u; w < 0x7F800000u; w += 0x3001u)
        values.push_back(std::bit_cast<float>(w));
    // Fills the last group, since the loop below loads four floats at a time and would otherwise
    // read past the end of the vector.
    while (values.size() % 4 != 0)
        values.push_back(1.0f);
    for (size_t i = 0; i < values.size(); i += 4) {
        alignas(16) float roots[4];
        // The aligned store needs the alignas(16) above, while the load is the unaligned kind
        // because a vector of floats promises no 16-byte boundary.
        _mm_store_ps(roots, M_fastSqrt4(_mm_loadu_ps(&values[i])));
        // Bit patterns are compared because not-a-number differs from itself as a float, and
        // because 0.0f == -0.0f would hide a wrong sign.
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(std::bit_cast<uint32_t>(roots[k]), std::bit_cast<uint32_t>(M_fastSqrt(values[i + k])))
                << values[i + k];
    }
}

TEST(MathMatrix3, IdentityRotationAndProducts)
{
    EXPECT_EQ(M3(), M3::identityOrientation());
    EXPECT_EQ(&M3::unit(), &M3::identityOrientation());
    EXPECT_EQ(M3(1, 2, 3, 4, 5, 6, 7, 8, 9).row[1], V3(4, 5, 6));
    EXPECT_EQ(M3().row[1], V3(0, 1, 0));

    M3 rz;
    // With row vectors, the first row of the matrix is where the x axis ends up, so a positive
    // quarter turn about z takes x to y.
    rz.setRotationZ(pi / 2);
    expectNear(transformPoint(V3(1, 0, 0), rz), V3(0, 1, 0));

    M3 product;
    product.multiply(sampleMatrix(), M3::identityOrientation());
    EXPECT_EQ(product, sampleMatrix());

    // The product is built aside, so a matrix may be multiplied into itself.
    M3 a = sampleMatrix();
    M3 b;
    b.setRotationZ(0.3f);
    M3 expected;
    expected.multiply(a, b);
    a.multiply(a, b);
    EXPECT_EQ(a, expected);
    // Row-vector convention: (v x A) x B == v x (A x B).
    const V3 v{0.5f, -1, 2};
    // Each side rounds in a different order, hence the wider tolerance.
    expectNear(transformPoint(transformPoint(v, sampleMatrix()), b), transformPoint(v, expected), 1e-5f);
}

TEST(MathMatrix3, RotateAroundOwnRowKeepsThatRow)
{
    struct Case {
        unsigned axis;
        V3 row0, row1, row2;
    };
    // A quarter turn of the identity orientation about each of its rows.
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {2, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        M3 m(1, 0, 0, 0, 1, 0, 0, 0, 1);
        m.rotateAroundAxis(c.axis, pi / 2);
        expectNear(m, M3(c.row0, c.row1, c.row2));
    }
    // About a row of a turned orientation: that row stays exactly.
    M3 m;
    m.setAxisRotation({1, 1, 0}, 0.6f);
    const V3 kept = m.row[1];
    m.rotateAroundAxis(1, 1.3f);
    // Compared exactly: the row used as the axis must be left untouched, not recomputed to nearly
    // the same value. The two checks after it show that the first row stays perpendicular to it
    // and of unit length.
    EXPECT_EQ(m.row[1], kept);
    EXPECT_NEAR(V3::dot(m.row[0], m.row[1]), 0.0f, 1e-6f);
    EXPECT_NEAR(V3::dot(m.row[0], m.row[0]), 1.0f, 1e-6f);
}

TEST(MathMatrix3, AxisRotationNormalisesTheAxis)
{
    for (float angle : {0.0f, 0.4f, pi / 2, -2.5f}) {
        SCOPED_TRACE(angle);
        M3 axis, z;
        // The axis has length 2. Without normalising, the result would not match the plain z
        // rotation at the nonzero angles.
        axis.setAxisRotation({0, 0, 2}, angle);
        z.setRotationZ(angle);
        expectNear(axis, z);
    }
    // A general axis keeps itself fixed and keeps lengths.
    M3 r;
    const V3 axis{1, 2, -2};
    r.setAxisRotation(axis, 1.1f);
    expectNear(transformPoint(axis, r), axis, 1e-5f);
    // The vector (3, 0, 4) has length 5, and a rotation must keep it.
    const V3 moved = transformPoint(V3(3, 0, 4), r);
    EXPECT_NEAR(std::sqrt(V3::dot(moved, moved)), 5.0f, 1e-5f);
}

TEST(MathMatrix3, InvertRotationGivesTransposeAndGeneralInverse)
{
    M3 r;
    r.setAxisRotation({1, -1, 0.5f}, 0.7f);
    M3 inverse = r;
    inverse.invert();
    // The inverse of a rotation is its transpose, so the expected rows are the columns of r.
    expectNear(inverse, M3({r.row[0].x, r.row[1].x, r.row[2].x}, {r.row[0].y, r.row[1].y, r.row[2].y},
                           {r.row[0].z, r.row[1].z, r.row[2].z}));

    M3 m = sampleMatrix();
    m.invert();
    M3 product;
    product.multiply(sampleMatrix(), m);
    expectNear(product, M3::identityOrientation(), 1e-5f);

    // The second row is twice the first, so the determinant is exactly -6 + 6 = 0. invert raises
    // nothing for such a matrix and leaves non-finite elements, so a caller has to test for them.
    M3 singular({1, 2, 3}, {2, 4, 6}, {0, 1, 0});
    singular.invert();
    EXPECT_FALSE(std::isfinite(singular.row[0].x));
}

TEST(MathMatrix4x3, IdentityConstructionAndTransform)
{
    const M43 identity;
    EXPECT_EQ(identity.row[2], V3(0, 0, 1));
    EXPECT_EQ(identity.translation, V3(0, 0, 0));
    EXPECT_EQ(&M43::identity(), &M43::identity());

    // The first nine numbers fill the rows and the last three the translation. For (1, 2, 3) this
    // gives x = -2 + 10 = 8, y = 1 + 20 = 21 and z = 6 + 30 = 36.
    const M43 m(0, 1, 0, -1, 0, 0, 0, 0, 2, 10, 20, 30);
    EXPECT_EQ(m.row[1], V3(-1, 0, 0));
    EXPECT_EQ(m.translation, V3(10, 20, 30));
    EXPECT_EQ(transformPoint(V3(1, 2, 3), m), V3(8, 21, 36));
}

TEST(MathPlane, NormalisedAndRotated)
{
    Plane plane;
    EXPECT_EQ(plane.normal, V3(0, 1, 0));
    EXPECT_EQ(plane.point, V3());
    // setNormal scales its argument to unit length, so -4 becomes -1.
    plane.setNormal({0, 0, -4});
    EXPECT_EQ(plane.normal, V3(0, 0, -1));
    M3 r;
    // A quarter turn about x takes z to -y, so the normal -z ends as +y.
    r.setAxisRotation({1, 0, 0}, pi / 2);
    plane.rotate(r);
    expectNear(plane.normal, V3(0, 1, 0));
}

TEST(MathPlane, HeadingTowards)
{
    // The normal comes first and the point second, which makes this the plane y = 1.
    const Plane plane({0, 2, 0}, {0, 1, 0});
    struct Case {
        V3 q, d;
        bool expected;
    };
    // Off the plane, the answer is true when the direction reduces the distance to it. A point on
    // the plane has no such side, and there only a direction along the normal counts as heading
    // towards.
    const Case cases[] = {
        {{0, 3, 0}, {0, -1, 0}, true},    // above, moving down
        {{0, 3, 0}, {0, 1, 0}, false},    // above, moving away
        {{5, 3, 0}, {1, 0, 0}, false},    // above, parallel
        {{0, -3, 0}, {0, 1, 0}, true},    // below, moving up
        {{0, -3, 0}, {0, -1, 0}, false},  // below, moving away
        {{4, 1, 4}, {0, 1, 0}, true},     // on the plane, to the normal's side
        {{4, 1, 4}, {0, -1, 0}, false},   // on the plane, to the far side
        {{4, 1, 4}, {1, 0, 0}, false},    // on the plane, along it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z << " d " << c.d.y);
        EXPECT_EQ(plane.isHeadingTowards(c.q, c.d), c.expected);
    }
}
