#pragma once
// A plane given by its unit normal and a point on it. The three operations are virtual so that
// the scene's special planes can refine them.

#include "yr_core/M_Matrix.h"

#include <cmath>

template <class T>
class M_Plane3Template {
public:
    using Vector = M_Vector3Template<T>;

    Vector normal;
    Vector point;

    M_Plane3Template() { M_Plane3Template::setNormal(Vector(0, 1, 0)); }
    M_Plane3Template(const Vector& normal_, const Vector& point_) : point(point_)
    {
        M_Plane3Template::setNormal(normal_);
    }
    virtual ~M_Plane3Template() = default;

    // Stores v scaled to unit length; v must not be zero.
    virtual void setNormal(const Vector& v)
    {
        normal = v * (T(1) / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }

    // Turns the normal by a 3x3 matrix (normal x M). Not renormalised: callers pass rotations.
    virtual void rotate(const M_Matrix3Template<T>& m) { normal = transformPoint(normal, m); }

    // True when a ray from q in direction d moves towards the plane or crosses it; a ray from a
    // point on the plane heads towards it when it points to the normal's side.
    virtual bool isHeadingTowards(const Vector& q, const Vector& d) const
    {
        const T side = Vector::dot(normal, q - point);
        const T heading = Vector::dot(normal, d);
        return side > 0 ? heading < 0 : heading > 0;
    }
};
