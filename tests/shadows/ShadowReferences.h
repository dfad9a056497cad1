#pragma once
// Two references for the shadow trees, written apart from them and in double precision.
//
// Ray cast: a point on a polygon that faces the light, inside the light's view volume, is lit
// when the segment from it to the light meets no other polygon that faces the light.
//
// Clipper: the polygons in the order given (front to back from the light), each cut to the view
// volume and then by the shadow volume of every fragment lit before it; what is left is lit.
// No tree.

#include "yr_core/M_Matrix.h"

#include <vector>

namespace ShadowReferences {
struct Vec {
    double x = 0, y = 0, z = 0;

    Vec() = default;
    Vec(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vec(const M_Vector3Template<float>& v) : x(v.x), y(v.y), z(v.z) {}

    Vec operator+(const Vec& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec operator-(const Vec& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
};
double dot(const Vec& a, const Vec& b);
Vec cross(const Vec& a, const Vec& b);

// A convex polygon with its facing normal.
struct Polygon {
    std::vector<Vec> corners;
    Vec normal;
};
double area(const std::vector<Vec>& corners);
double perimeter(const std::vector<Vec>& corners);
// Distance from p to the nearest edge of a convex polygon's outline.
double distanceToOutline(const Vec& p, const std::vector<Vec>& corners);
// p (in the polygon's plane) inside the convex outline.
bool isInside(const Vec& p, const std::vector<Vec>& corners, const Vec& normal);

// The light of a 4x3 light matrix with orthonormal rows: at the translation, looking along row
// 2 through 70 degrees across row 0 and 3/4 of that across row 1, as far as 1000.
class Light {
public:
    explicit Light(const M_Matrix4x3Template<float>& lightToWorld);

    Vec toLight(const Vec& world) const;
    bool facesLight(const Polygon& polygon) const;
    // Inside the view volume by at least margin.
    bool isInVolume(const Vec& lightSpace, double margin) const;

    const Vec& position() const { return m_position; }
    // The view volume's half-spaces in light space, inside where normal . p <= offset.
    struct HalfSpace {
        Vec normal;
        double offset;
    };
    const std::vector<HalfSpace>& volume() const { return m_volume; }

private:
    Vec m_position;
    Vec m_axis[3];
    std::vector<HalfSpace> m_volume;
};

bool isLitByRayCast(const Vec& worldPoint, size_t onPolygon, const std::vector<Polygon>& polygons, const Light& light);

// Lit pieces of every polygon, in light space.
std::vector<std::vector<std::vector<Vec>>> clipLitPieces(const std::vector<Polygon>& polygons, const Light& light);
}
