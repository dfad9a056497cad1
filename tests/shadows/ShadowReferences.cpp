/*
 * Decides which parts of a set of convex polygons a light reaches, in two separate ways.
 * isLitByRayCast tests one world point against the polygons and takes them in any order;
 * clipLitPieces moves them into light space, where the light is the origin, and cuts away what
 * lies behind pieces already found lit, so it needs front-to-back order. Light decides for both
 * which polygons face it. keepBelow does the cutting, one plane at a time, and an empty corner
 * list means nothing is left.
 */
#include "ShadowReferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ShadowReferences {
namespace {
using Corners = std::vector<Vec>;

double length(const Vec& v)
{
    return std::sqrt(dot(v, v));
}

// The part of a convex polygon where normal . p <= offset.
Corners keepBelow(const Corners& polygon, const Vec& normal, double offset)
{
    Corners kept;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec& a = polygon[i];
        const Vec& b = polygon[(i + 1) % n];
        const double da = dot(normal, a) - offset, db = dot(normal, b) - offset;
        if (da <= 0)
            kept.push_back(a);
        // Strictly opposite signs keep the divisor from being zero; a corner on the plane was
        // already kept above. With da = -1 and db = 3 the cut lies at -1 / -4 = 0.25 of the way
        // from a to b.
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            kept.push_back(a + (b - a) * (da / (da - db)));
    }
    // A cut through a corner repeats it; repeated corners would give edges without direction.
    Corners distinct;
    for (size_t i = 0; i < kept.size(); ++i) {
        const Vec& next = kept[(i + 1) % kept.size()];
        if (length(kept[i] - next) > 1e-9 * (1 + length(next)))
            distinct.push_back(kept[i]);
    }
    // Callers test for an empty list, so a polygon shrunk to a point or a line must not come back
    // with one or two corners.
    return distinct.size() >= 3 ? distinct : Corners();
}
}

double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double area(const Corners& corners)
{
    // For a flat polygon the cross products add up to twice the area along the normal, wherever
    // the origin lies: the unit square gives 0 + 1 + 1 + 0 = 2, halved to 1.
    Vec sum;
    for (size_t i = 0; i < corners.size(); ++i)
        sum = sum + cross(corners[i], corners[(i + 1) % corners.size()]);
    return 0.5 * length(sum);
}

double perimeter(const Corners& corners)
{
    double sum = 0;
    for (size_t i = 0; i < corners.size(); ++i)
        sum += length(corners[(i + 1) % corners.size()] - corners[i]);
    return sum;
}

double distanceToOutline(const Vec& p, const Corners& corners)
{
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec& a = corners[i];
        const Vec ab = corners[(i + 1) % corners.size()] - a;
        // Clamping keeps the nearest point on the edge itself, and the tiny floor makes a
        // zero-length edge give t = 0 instead of 0 / 0.
        const double t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-300), 0.0, 1.0);
        best = std::min(best, length(p - (a + ab * t)));
    }
    return best;
}

bool isInside(const Vec& p, const Corners& corners, const Vec& normal)
{
    // The signs need only agree, so either winding works; a point on an edge gives zero and counts
    // as inside.
    bool positive = false, negative = false;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec& a = corners[i];
        const double s = dot(cross(corners[(i + 1) % corners.size()] - a, p - a), normal);
        positive |= s > 0;
        negative |= s < 0;
    }
    return !(positive && negative);
}

Light::Light(const M_Matrix4x3Template<float>& lightToWorld) : m_position(lightToWorld.translation)
{
    for (int i = 0; i < 3; ++i)
        m_axis[i] = lightToWorld.row[i];
    const double tanX = std::tan(35.0 * 3.14159265358979323846 / 180.0), tanY = 0.75 * tanX;
    // The four side planes pass through the light: |x| <= z * tanX and |y| <= z * tanY, about 7.0
    // and 5.25 at z = 10. Their normals are not unit length, so isInVolume divides by the length
    // to get distances.
    m_volume = {{{0, 0, -1}, 0}, {{0, 0, 1}, 1000}, {{1, 0, -tanX}, 0}, {{-1, 0, -tanX}, 0},
                {{0, 1, -tanY}, 0}, {{0, -1, -tanY}, 0}};
}

Vec Light::toLight(const Vec& world) const
{
    const Vec d = world - m_position;
    return {dot(d, m_axis[0]), dot(d, m_axis[1]), dot(d, m_axis[2])};
}

bool Light::facesLight(const Polygon& polygon) const
{
    const Vec towards = polygon.corners[0] - m_position;
    return dot(polygon.normal, towards) < 0;
}

bool Light::isInVolume(const Vec& p, double margin) const
{
    return std::all_of(m_volume.begin(), m_volume.end(), [&](const HalfSpace& h) {
        return (dot(h.normal, p) - h.offset) / length(h.normal) <= -margin;
    });
}

bool isLitByRayCast(const Vec& worldPoint, size_t onPolygon, const std::vector<Polygon>& polygons, const Light& light)
{
    const Vec& eye = light.position();
    // Not normalised, so t runs from 0 at the light to 1 at the point: a level polygon at height
    // 4, between a light at 10 and a point at 0, gives t = 0.6.
    const Vec ray = worldPoint - eye;
    for (size_t j = 0; j < polygons.size(); ++j) {
        const Polygon& other = polygons[j];
        if (j == onPolygon || !light.facesLight(other))
            continue;
        const double denominator = dot(other.normal, ray);
        if (denominator == 0)
            continue;
        const double t = dot(other.normal, other.corners[0] - eye) / denominator;
        // The small gap at both ends keeps a polygon that touches the point, such as a neighbour
        // sharing its edge, from shading it.
        if (t <= 1e-9 || t >= 1 - 1e-9)
            continue;
        if (isInside(eye + ray * t, other.corners, other.normal))
            return false;
    }
    return true;
}

std::vector<std::vector<Corners>> clipLitPieces(const std::vector<Polygon>& polygons, const Light& light)
{
    struct Cone {
        std::vector<Vec> inwardNormals;  // planes through the light
    };
    // A cone has no near plane and would also cut polygons nearer the light than its own piece;
    // the input order prevents that.
    std::vector<Cone> cones;
    std::vector<std::vector<Corners>> lit(polygons.size());
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (!light.facesLight(polygons[i]))
            continue;
        Corners whole;
        for (const Vec& c : polygons[i].corners)
            whole.push_back(light.toLight(c));
        for (const Light::HalfSpace& h : light.volume())
            if (!whole.empty())
                whole = keepBelow(whole, h.normal, h.offset);
        std::vector<Corners> pieces;
        if (!whole.empty())
            pieces.push_back(whole);
        for (const Cone& cone : cones) {
            std::vector<Corners> outside;
            for (const Corners& piece : pieces) {
                // Wholly outside one plane: the volume does not touch it.
                const bool apart = std::any_of(cone.inwardNormals.begin(), cone.inwardNormals.end(), [&](const Vec& n) {
                    return std::all_of(piece.begin(), piece.end(), [&](const Vec& c) { return dot(n, c) <= 0; });
                });
                if (apart) {
                    outside.push_back(piece);
                    continue;
                }
                // Each plane splits off the part outside it and passes on the part inside, so the
                // pieces do not overlap. What remains after the last plane is in shadow and is
                // dropped.
                Corners rest = piece;
                for (const Vec& n : cone.inwardNormals) {
                    Corners out = keepBelow(rest, n, 0);
                    // Slivers far below any tolerance the trees keep only multiply the pieces.
                    if (!out.empty() && area(out) > 1e-10)
                        outside.push_back(out);
                    rest = keepBelow(rest, n * -1.0, 0);
                    if (rest.empty())
                        break;
                }
            }
            pieces = std::move(outside);
        }
        // Cones are added after the polygon is fully cut, so its own pieces do not cut each other.
        // Shadowed parts need none: what they would hide already lies in an earlier cone.
        for (const Corners& piece : pieces) {
            Vec centre;
            for (const Vec& c : piece)
                centre = centre + c * (1.0 / double(piece.size()));
            Cone cone;
            for (size_t k = 0; k < piece.size(); ++k) {
                const Vec& a = piece[k];
                const Vec& b = piece[(k + 1) % piece.size()];
                Vec n = cross(a, b);
                // A clipped corner may repeat or nearly repeat: such an edge has no direction.
                if (length(n) <= 1e-9 * length(a) * length(b))
                    continue;
                // The centre lies inside the convex piece, so its sign turns n inward whatever the
                // winding.
                if (dot(n, centre) < 0)
                    n = n * -1.0;
                cone.inwardNormals.push_back(n);
            }
            cones.push_back(std::move(cone));
        }
        lit[i] = std::move(pieces);
    }
    return lit;
}
}
