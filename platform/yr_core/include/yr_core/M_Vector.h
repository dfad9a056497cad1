#pragma once
// Small vector value types with public fields, laid out exactly as their fields (the math
// drivers and the vertex formats rely on that). Used with float.

#include "yr_core/M_LUTInverseSqrt.h"

#include <cmath>
#include <type_traits>

template <class T>
struct M_Vector2Template {
    T x, y;

    constexpr M_Vector2Template() : x(0), y(0) {}
    constexpr M_Vector2Template(T x_, T y_) : x(x_), y(y_) {}

    constexpr bool operator==(const M_Vector2Template&) const = default;
};

template <class T>
struct M_Vector3Template {
    T x, y, z;

    constexpr M_Vector3Template() : x(0), y(0), z(0) {}
    constexpr M_Vector3Template(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    constexpr bool operator==(const M_Vector3Template&) const = default;

    constexpr M_Vector3Template operator+(const M_Vector3Template& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr M_Vector3Template operator-(const M_Vector3Template& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr M_Vector3Template operator*(T s) const { return {x * s, y * s, z * s}; }

    // In place by 1 / length; a zero vector becomes not-a-numbers.
    M_Vector3Template& normalize()
    {
        *this = *this * (T(1) / std::sqrt(x * x + y * y + z * z));
        return *this;
    }
    M_Vector3Template& negate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }

    // (0, 0, 0), built on first use; both names are in use.
    static const M_Vector3Template& zero()
    {
        static const M_Vector3Template value;
        return value;
    }
    static const M_Vector3Template& origin() { return zero(); }

    // Summed z first: callers compare results bit for bit with the math drivers, which add in
    // that order.
    static constexpr T dot(const M_Vector3Template& a, const M_Vector3Template& b)
    {
        return a.z * b.z + a.y * b.y + a.x * b.x;
    }

    // Length of b - a by the fast square root; exactly 0 for equal points.
    static T distance(const M_Vector3Template& a, const M_Vector3Template& b)
    {
        const M_Vector3Template d = b - a;
        return static_cast<T>(M_fastSqrt(static_cast<float>(dot(d, d))));
    }
    T distance(const M_Vector3Template& other) const { return distance(*this, other); }
};

template <class T>
struct M_Vector4Template {
    T x, y, z, w;

    constexpr M_Vector4Template() : x(0), y(0), z(0), w(0) {}
    constexpr M_Vector4Template(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr bool operator==(const M_Vector4Template&) const = default;
};

static_assert(sizeof(M_Vector2Template<float>) == 2 * sizeof(float));
static_assert(sizeof(M_Vector3Template<float>) == 3 * sizeof(float));
static_assert(sizeof(M_Vector4Template<float>) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<M_Vector2Template<float>>);
static_assert(std::is_standard_layout_v<M_Vector3Template<float>>);
static_assert(std::is_standard_layout_v<M_Vector4Template<float>>);
static_assert(std::is_trivially_copyable_v<M_Vector3Template<float>>);
