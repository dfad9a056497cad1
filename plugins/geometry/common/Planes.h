#pragma once
// A set of clip planes copied out of the driver's arrays (whatever layout the math driver gave
// them) and the outcode of a point against them: bit j when n_j . p + d_j, rounded to single
// precision, has its sign bit clear (+0 counts as outside, -0 as inside). At most 32 planes,
// the outcode's width; further planes are not tested.

#include "ReferenceMath.h"

#include "yr_core/M_Array.h"

namespace geometry_common {

class Planes {
public:
    static constexpr int MAX = 32;

    void load(const M_Vector3Array& normals, const M_ScalarArray& d, int count)
    {
        m_count = count < 0 ? 0 : (count > MAX ? MAX : count);
        for (int j = 0; j < m_count; ++j) {
            normals.get(m_normal[j], j);
            m_d[j] = d.get(j);
        }
    }
    void load(const M_Vector3Array& normals, const M_ScalarArray& d) { load(normals, d, normals.getCurrentSize()); }
    // Only the planes of `mask`, one after another: outcode bit k then names the k-th of them.
    void loadSome(const M_Vector3Array& normals, const M_ScalarArray& d, unsigned mask)
    {
        m_count = 0;
        for (int j = 0; j < MAX && (mask >> j) != 0; ++j)
            if (mask & (1u << j)) {
                normals.get(m_normal[m_count], j);
                m_d[m_count++] = d.get(j);
            }
    }

    int count() const { return m_count; }
    const Vec3& normal(int j) const { return m_normal[j]; }
    float d(int j) const { return m_d[j]; }

    float distance(int j, const Vec3& p) const
    {
        const Vec3& n = m_normal[j];
        return float(double(n.x) * p.x + double(n.z) * p.z + double(n.y) * p.y + double(m_d[j]));
    }

    unsigned outcode(const Vec3& p) const { return outcodeBelow(m_count, p); }
    // The bits of the planes before plane `end` only.
    unsigned outcodeBelow(int end, const Vec3& p) const
    {
        unsigned code = 0;
        for (int j = 0; j < end && j < m_count; ++j)
            if (signClear(distance(j, p)))
                code |= 1u << j;
        return code;
    }

    // Whether the outcodes of n points share a bit: one plane has every point beyond it.
    // point(k) gives the k-th point. The planes are tried from `first` on, round; `first` is
    // left at the plane found (neighbouring polygons mostly lie beyond the same one).
    template <class Point>
    bool allBeyondOne(int n, Point point, int& first) const
    {
        if (n <= 0)
            return false;
        for (int i = 0, j = first < m_count ? first : 0; i < m_count; ++i, j = j + 1 < m_count ? j + 1 : 0) {
            int k = 0;
            while (k < n && signClear(distance(j, point(k))))
                ++k;
            if (k == n) {
                first = j;
                return true;
            }
        }
        return false;
    }

    // The parameter along a -> b where the edge meets plane j, held to [0, 1]; 0 for an edge
    // parallel to the plane (or any other undefined quotient).
    float crossing(int j, const Vec3& a, const Vec3& b) const
    {
        return crossingOf(m_normal[j], m_d[j], a, b);
    }

    static float crossingOf(const Vec3& n, float d, const Vec3& a, const Vec3& b)
    {
        const float s0 = -dot(n, a);
        const float s1 = dot(n, b);
        if (s1 + s0 == 0.0f)
            return 0.0f;
        const float t = (s0 - d) / (s1 + s0);
        if (!(t >= 0.0f))
            return 0.0f;
        return t > 1.0f ? 1.0f : t;
    }

private:
    int m_count = 0;
    Vec3 m_normal[MAX];
    float m_d[MAX];
};

}
