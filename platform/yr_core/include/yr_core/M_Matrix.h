#pragma once
// Matrix value types: rows stored one after another, points are row vectors (v' = v x M).
// Used with float.

#include "yr_core/M_Vector.h"

#include <cmath>
#include <type_traits>

template <class T>
struct M_Matrix2Template {
    M_Vector2Template<T> row[2];

    constexpr M_Matrix2Template() : row{{1, 0}, {0, 1}} {}
    constexpr M_Matrix2Template(const M_Vector2Template<T>& r0, const M_Vector2Template<T>& r1) : row{r0, r1} {}
};

template <class T>
struct M_Matrix3Template {
    using Vector = M_Vector3Template<T>;

    Vector row[3];

    M_Matrix3Template() : M_Matrix3Template(identityOrientation()) {}
    constexpr M_Matrix3Template(const Vector& r0, const Vector& r1, const Vector& r2) : row{r0, r1, r2} {}
    // Row by row.
    constexpr M_Matrix3Template(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
        : row{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    bool operator==(const M_Matrix3Template& m) const
    {
        return row[0] == m.row[0] && row[1] == m.row[1] && row[2] == m.row[2];
    }

    static const M_Matrix3Template& identityOrientation()
    {
        static const M_Matrix3Template identity({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        return identity;
    }
    static const M_Matrix3Template& unit() { return identityOrientation(); }

    // Rotation by angle (radians) from x towards y.
    void setRotationZ(T angle)
    {
        const T c = std::cos(angle), s = std::sin(angle);
        row[0] = {c, s, 0};
        row[1] = {-s, c, 0};
        row[2] = {0, 0, 1};
    }

    // Rotation about any axis; the axis is normalised here and must not be zero.
    void setAxisRotation(const Vector& axis, T angle)
    {
        const Vector n = axis * (T(1) / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z));
        const T c = std::cos(angle), s = std::sin(angle), t = T(1) - c;
        row[0] = {c + t * n.x * n.x, t * n.y * n.x + n.z * s, t * n.z * n.x - n.y * s};
        row[1] = {t * n.y * n.x - n.z * s, c + t * n.y * n.y, t * n.z * n.y + n.x * s};
        row[2] = {t * n.z * n.x + n.y * s, t * n.z * n.y - n.x * s, c + t * n.z * n.z};
    }

    // Turns this orientation about its own row `axisRow` (0 to 2): the other two rows are
    // multiplied by the rotation about that row, which itself stays.
    void rotateAroundAxis(unsigned axisRow, T angle)
    {
        M_Matrix3Template rotation;
        rotation.setAxisRotation(row[axisRow], angle);
        for (unsigned i = 0; i < 3; ++i)
            if (i != axisRow)
                row[i] = transform(row[i], rotation.row);
    }

    // this = a x b; either operand may be this matrix itself.
    void multiply(const M_Matrix3Template& a, const M_Matrix3Template& b)
    {
        const M_Matrix3Template product(transform(a.row[0], b.row), transform(a.row[1], b.row), transform(a.row[2], b.row));
        *this = product;
    }

    // In place by the adjugate. A singular matrix yields infinities or not-a-numbers.
    void invert()
    {
        const T m00 = row[0].x, m01 = row[0].y, m02 = row[0].z;
        const T m10 = row[1].x, m11 = row[1].y, m12 = row[1].z;
        const T m20 = row[2].x, m21 = row[2].y, m22 = row[2].z;
        const T det = m02 * (m10 * m21 - m11 * m20) + m01 * (m12 * m20 - m10 * m22) + m00 * (m11 * m22 - m12 * m21);
        const T r = T(1) / det;
        row[0] = Vector{m11 * m22 - m12 * m21, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11} * r;
        row[1] = Vector{m12 * m20 - m10 * m22, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12} * r;
        row[2] = Vector{m10 * m21 - m11 * m20, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10} * r;
    }

    // v x M = v.x row0 + v.y row1 + v.z row2, for the rows of a 3x3 or a 4x3 matrix.
    static constexpr Vector transform(const Vector& v, const Vector (&rows)[3])
    {
        return rows[0] * v.x + rows[1] * v.y + rows[2] * v.z;
    }
};

template <class T>
struct M_Matrix4x3Template {
    using Vector = M_Vector3Template<T>;

    Vector row[3];
    Vector translation;

    M_Matrix4x3Template() : M_Matrix4x3Template(identity()) {}
    // Row 0, row 1, row 2, translation, each x, y, z.
    constexpr M_Matrix4x3Template(T r0x, T r0y, T r0z, T r1x, T r1y, T r1z, T r2x, T r2y, T r2z, T tx, T ty, T tz)
        : row{{r0x, r0y, r0z}, {r1x, r1y, r1z}, {r2x, r2y, r2z}}, translation(tx, ty, tz)
    {
    }

    static const M_Matrix4x3Template& identity()
    {
        static const M_Matrix4x3Template matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
        return matrix;
    }
    static const M_Matrix4x3Template& unit() { return identity(); }
};

template <class T>
struct M_Matrix4Template {
    M_Vector4Template<T> row[4];

    constexpr M_Matrix4Template() : row{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    constexpr M_Matrix4Template(const M_Vector4Template<T>& r0, const M_Vector4Template<T>& r1,
                                const M_Vector4Template<T>& r2, const M_Vector4Template<T>& r3)
        : row{r0, r1, r2, r3}
    {
    }
};

// v x M for a 3x3 matrix.
template <class T>
M_Vector3Template<T> transformPoint(const M_Vector3Template<T>& p, const M_Matrix3Template<T>& m)
{
    return M_Matrix3Template<T>::transform(p, m.row);
}

// p.x row0 + p.y row1 + p.z row2 + translation.
template <class T>
M_Vector3Template<T> transformPoint(const M_Vector3Template<T>& p, const M_Matrix4x3Template<T>& m)
{
    return M_Matrix3Template<T>::transform(p, m.row) + m.translation;
}

static_assert(sizeof(M_Matrix2Template<float>) == 4 * sizeof(float));
static_assert(sizeof(M_Matrix3Template<float>) == 9 * sizeof(float));
static_assert(sizeof(M_Matrix4x3Template<float>) == 12 * sizeof(float));
static_assert(sizeof(M_Matrix4Template<float>) == 16 * sizeof(float));
static_assert(std::is_standard_layout_v<M_Matrix2Template<float>>);
static_assert(std::is_standard_layout_v<M_Matrix3Template<float>>);
static_assert(std::is_standard_layout_v<M_Matrix4x3Template<float>>);
static_assert(std::is_standard_layout_v<M_Matrix4Template<float>>);
