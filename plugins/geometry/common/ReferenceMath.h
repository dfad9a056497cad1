#pragma once
// The reference operations in single precision that every geometry plug-in shares where its
// records must come out alike: the table inverse square root and its refined form, the specular
// factor, and the small vector operations in the summation orders the pipelines are compared
// with.

#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/M_Matrix.h"
#include "yr_core/M_Vector.h"

#include <bit>
#include <cstdint>

namespace geometry_common {

using Vec3 = M_Vector3Template<float>;

// Estimate of 1/sqrt(x) from the runtime's table (about 8 bits); x must be positive.
inline float rsqrtLUT(float x)
{
    const uint32_t b = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>((((0xBE7FFFFFu - b) >> 1) & 0xFF800000u)
                                | (uint32_t(M_LUTInverseSqrt[(b >> 16) & 0xFF]) << 15));
}

// The estimate refined by one Newton step.
inline float rsqrtN(float x)
{
    const float y = rsqrtLUT(x);
    return 1.5f * y - 0.5f * x * y * y * y;
}

// Length from a squared length by the refined estimate; 0 for 0.
inline float lengthN(float squared)
{
    return squared == 0.0f ? 0.0f : squared * rsqrtN(squared);
}

inline float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v scaled by the table estimate of 1/|v| (no refinement); the zero vector stays zero.
inline Vec3 unitLUT(const Vec3& v)
{
    const float q = dot(v, v);
    return q == 0.0f ? Vec3() : v * rsqrtLUT(q);
}

inline float clamp1(float k)
{
    return k > 1.0f ? 1.0f : k;
}

// Rational approximation of c to the power e, times a: (c a) / (e - e c + c). The cosine comes
// from table estimates and unnormalised normals and may exceed 1, where the denominator heads
// for its pole at c = e / (e - 1) and the factor turns huge or negative: it is taken at most 1.
inline float specularFactor(float c, float e, float a = 1.0f)
{
    if (c > 1.0f)
        c = 1.0f;
    return (c * a) / (e - e * c + c);
}

// Sign bit of a single-precision value clear: +0 and above (and positive not-a-numbers).
inline bool signClear(float v)
{
    return (std::bit_cast<uint32_t>(v) & 0x80000000u) == 0;
}

using Matrix = M_Matrix4x3Template<float>;

// Row-vector transform of a point by a 4x3 matrix: x m0 + y m3 + z m6 + m9, and so on.
inline Vec3 transformAsPoint(const Vec3& p, const Matrix& m)
{
    return {p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.translation.x,
            p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.translation.y,
            p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.translation.z};
}

// The three rows only: a direction.
inline Vec3 transformAsDirection(const Vec3& v, const Matrix& m)
{
    return {v.x * m.row[0].x + v.y * m.row[1].x + v.z * m.row[2].x,
            v.x * m.row[0].y + v.y * m.row[1].y + v.z * m.row[2].y,
            v.x * m.row[0].z + v.y * m.row[1].z + v.z * m.row[2].z};
}

}
