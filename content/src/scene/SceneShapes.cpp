/*
 * Builds solids by appending vertices and triangles to a mesh the caller owns. Flat-sided solids
 * go through one polygon routine, which compares the computed normal with a given outward
 * direction and reverses the winding if they disagree, so callers may list corners in either
 * direction. The cylinder and the tube write their faces directly, since their texture coordinates
 * follow the surface instead of a planar projection. Vertices go in before the faces that index
 * them.
 */
#include "SceneShapes.h"

#include <cmath>

namespace {

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 unit(const Vec3& v)
{
    const float length = std::sqrt(Vec3::dot(v, v));
    // A zero vector comes back unchanged instead of dividing by zero; addTube relies on this to
    // detect a degenerate axis.
    return length > 0 ? v * (1.0f / length) : v;
}

// Planar coordinates of a point on a polygon facing n: the two axes the normal is not along.
void planar(const Vec3& p, const Vec3& n, float tile, float& u, float& v)
{
    // Only the normal's magnitudes count, so opposite sides share one mapping. Ties prefer z, then
    // y: a normal of (0, 1, 1) projects along z.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay) {
        u = p.x * tile;
        v = p.y * tile;
    } else if (ay >= ax) {
        u = p.x * tile;
        v = -p.z * tile;
    } else {
        u = p.y * tile;
        v = -p.z * tile;
    }
}

} // namespace

void addPolygon(SceneMesh& mesh, const std::vector<Vec3>& corners, const Vec3& outward, uint32_t smoothing,
                int material, float tile)
{
    std::vector<int> index;
    for (const Vec3& c : corners)
        index.push_back(mesh.addVertex(c.x, c.y, c.z));
    // The first three corners decide the facing, so there must be at least three and they must not
    // lie on one line. Fanning from corner 0 also needs a flat polygon, convex as seen from that
    // corner.
    const Vec3 n = cross(corners[1] - corners[0], corners[2] - corners[0]);
    const bool flip = Vec3::dot(n, outward) < 0;
    // Four corners give the triangles 0,1,2 and 0,2,3. Callers that rewrite coordinates afterwards
    // count on two faces per quad.
    for (size_t k = 1; k + 1 < corners.size(); ++k) {
        int tri[3] = {0, static_cast<int>(k), static_cast<int>(k + 1)};
        // The swap precedes the projection, so each u, v pair stays with its own corner.
        if (flip)
            std::swap(tri[1], tri[2]);
        float u[3], v[3];
        for (int c = 0; c < 3; ++c)
            planar(corners[static_cast<size_t>(tri[c])], outward, tile, u[c], v[c]);
        mesh.addFace(index[static_cast<size_t>(tri[0])], index[static_cast<size_t>(tri[1])],
                     index[static_cast<size_t>(tri[2])], smoothing, material, u, v);
    }
}

void addBox(SceneMesh& mesh, const Vec3& l, const Vec3& h, int material, float tile)
{
    // Each side names a fixed outward direction, so l must not exceed h on any axis, or faces
    // would turn inwards. The groups 1 to 32 are separate bits, which keeps the edges hard.
    addPolygon(mesh, {{l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {l.x, h.y, l.z}}, {0, 0, -1}, 1, material, tile);
    addPolygon(mesh, {{l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}}, {0, 0, 1}, 2, material, tile);
    addPolygon(mesh, {{l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}}, {0, -1, 0}, 4, material, tile);
    addPolygon(mesh, {{l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}}, {0, 1, 0}, 8, material, tile);
    addPolygon(mesh, {{l.x, l.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}}, {-1, 0, 0}, 16, material, tile);
    addPolygon(mesh, {{h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}}, {1, 0, 0}, 32, material, tile);
}

void addProfilePrism(SceneMesh& mesh, const std::vector<Vec3>& profile, float y0, float y1, int sideMaterial,
                     const std::vector<int>& stripMaterials, bool smoothStrips, float tile)
{
    Vec3 centre;
    // The average of the corners lies inside a convex profile, so the direction from it to an
    // edge's middle points outwards.
    for (const Vec3& p : profile)
        centre = centre + p * (1.0f / static_cast<float>(profile.size()));
    for (float y : {y0, y1}) {
        std::vector<Vec3> side;
        for (const Vec3& p : profile)
            side.emplace_back(p.x, y, p.z);
        // The exact comparison works because y is a copy of y0 or y1. With y0 below y1, the two
        // ends face away from each other.
        addPolygon(mesh, side, {0, y == y0 ? -1.0f : 1.0f, 0}, 1, sideMaterial, tile);
    }
    for (size_t i = 0; i < profile.size(); ++i) {
        const Vec3& a = profile[i];
        const Vec3& b = profile[(i + 1) % profile.size()];
        const Vec3 mid = (a + b) * 0.5f;
        const Vec3 out = unit(Vec3(mid.x - centre.x, 0, mid.z - centre.z));
        // Bit 0 belongs to the two side polygons, so strips start at bit 1: edge 0 gets 2, edge 1
        // gets 4, and the modulo keeps the shift in range. Materials repeat when there are fewer
        // than edges, but the list must not be empty.
        addPolygon(mesh, {{a.x, y0, a.z}, {b.x, y0, b.z}, {b.x, y1, b.z}, {a.x, y1, a.z}}, out,
                   smoothStrips ? 2u : 2u << (i % 30), stripMaterials[i % stripMaterials.size()], tile);
    }
}

void addCylinderY(SceneMesh& mesh, const Vec3& c, float radius, float width, int segments, int treadMaterial,
                  int capMaterial)
{
    const float pi = 3.14159265f;
    std::vector<Vec3> left, right;
    for (int s = 0; s < segments; ++s) {
        const float a = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
        left.emplace_back(c.x + radius * std::cos(a), c.y - width / 2, c.z + radius * std::sin(a));
        right.emplace_back(c.x + radius * std::cos(a), c.y + width / 2, c.z + radius * std::sin(a));
    }
    // Caps carry the hub pattern: u, v from x and z across the wheel.
    for (const auto* cap : {&left, &right}) {
        const float y = (*cap)[0].y;
        const Vec3 hub(c.x, y, c.z);
        for (int s = 0; s < segments; ++s) {
            const Vec3& a = (*cap)[static_cast<size_t>(s)];
            const Vec3& b = (*cap)[static_cast<size_t>((s + 1) % segments)];
            SceneMesh& m = mesh;
            const int i0 = m.addVertex(hub.x, hub.y, hub.z), i1 = m.addVertex(a.x, a.y, a.z), i2 = m.addVertex(b.x, b.y, b.z);
            // Scales the rim to the picture's border: x at +radius gives u = 1, at -radius u = 0.
            // The radius must not be zero.
            const float k = 0.5f / radius;
            float u[3] = {0.5f, 0.5f + (a.x - c.x) * k, 0.5f + (b.x - c.x) * k};
            float v[3] = {0.5f, 0.5f - (a.z - c.z) * k, 0.5f - (b.z - c.z) * k};
            // (a - hub) x (b - hub) points along -y for increasing angle: right for the left cap,
            // turned round for the right one.
            if (y > c.y) {
                // The coordinates are swapped along with the vertices, or the hub picture would be
                // distorted on this cap.
                std::swap(u[1], u[2]);
                std::swap(v[1], v[2]);
                m.addFace(i0, i2, i1, 1, capMaterial, u, v);
            } else {
                m.addFace(i0, i1, i2, 1, capMaterial, u, v);
            }
        }
    }
    for (int s = 0; s < segments; ++s) {
        const int n = (s + 1) % segments;
        const float u0 = static_cast<float>(s) / static_cast<float>(segments) * 4;
        // Derived from u0 and not from n, so the last segment ends at 4 instead of running back to
        // 0. With 16 segments each step is 0.25.
        const float u1 = u0 + 4.0f / static_cast<float>(segments);
        const Vec3 mid = (left[static_cast<size_t>(s)] + left[static_cast<size_t>(n)]) * 0.5f;
        std::vector<Vec3> quad = {left[static_cast<size_t>(s)], left[static_cast<size_t>(n)], right[static_cast<size_t>(n)],
                                  right[static_cast<size_t>(s)]};
        // Only the first index is kept, as the faces below rely on addVertex numbering the four
        // corners consecutively.
        const int first = mesh.addVertex(quad[0].x, quad[0].y, quad[0].z);
        for (int k = 1; k < 4; ++k)
            mesh.addVertex(quad[static_cast<size_t>(k)].x, quad[static_cast<size_t>(k)].y, quad[static_cast<size_t>(k)].z);
        const Vec3 out = Vec3(mid.x - c.x, 0, mid.z - c.z);
        const Vec3 n0 = cross(quad[1] - quad[0], quad[2] - quad[0]);
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {0, 0, 1, 1};
        int order[4] = {0, 1, 2, 3};
        // Exchanging corners 1 and 3 reverses the quad to 0,3,2,1 while corner 0 stays the fan's
        // start; us and vs are looked up by corner, so they follow.
        if (Vec3::dot(n0, out) < 0)
            std::swap(order[1], order[3]);
        for (int t : {1, 2}) {
            const int a = order[0], b = order[t], d = order[t + 1];
            mesh.addFace(first + a, first + b, first + d, 4, treadMaterial, {us[a], us[b], us[d]}, {vs[a], vs[b], vs[d]});
        }
    }
}

void addTube(SceneMesh& mesh, const std::vector<Vec3>& path, float radius, int sides, int material, float uRepeat)
{
    const size_t n = path.size();
    const float pi = 3.14159265f;
    // The extra ring repeats path point 0, and each ring repeats its first vertex, so u can reach
    // uRepeat and v can reach 1 at the seams.
    std::vector<std::vector<int>> rings(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        const Vec3& p = path[i % n];
        // The tangent runs from the previous point to the next, wrapping round the closed path.
        // Adding n before subtracting 1 keeps the unsigned index from underflowing at i = 0.
        const Vec3 t = unit(path[(i + 1) % n] - path[(i + n - 1) % n]);
        Vec3 side = unit(cross(t, Vec3(0, 0, 1)));
        // A tangent along z leaves no cross product with z, so the x axis stands in.
        if (Vec3::dot(side, side) == 0)
            side = unit(cross(t, Vec3(1, 0, 0)));
        const Vec3 up = cross(side, t);
        for (int s = 0; s <= sides; ++s) {
            // The modulo puts the last vertex exactly on the first, free of rounding at a full
            // turn.
            const float a = 2 * pi * static_cast<float>(s % sides) / static_cast<float>(sides);
            const Vec3 q = p + side * (radius * std::cos(a)) + up * (radius * std::sin(a));
            rings[i].push_back(mesh.addVertex(q.x, q.y, q.z));
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (int s = 0; s < sides; ++s) {
            const float u0 = uRepeat * static_cast<float>(i) / static_cast<float>(n);
            const float u1 = uRepeat * static_cast<float>(i + 1) / static_cast<float>(n);
            const float v0 = static_cast<float>(s) / static_cast<float>(sides);
            const float v1 = static_cast<float>(s + 1) / static_cast<float>(sides);
            const int a = rings[i][static_cast<size_t>(s)], b = rings[i + 1][static_cast<size_t>(s)];
            const int c = rings[i + 1][static_cast<size_t>(s + 1)], d = rings[i][static_cast<size_t>(s + 1)];
            // Around the tube with increasing angle and along the path: (b - a) x (d - a) points out.
            mesh.addFace(a, b, c, 1, material, {u0, u1, u1}, {v0, v0, v1});
            // Shares the diagonal a-c with the triangle above, completing the quad with the same
            // winding.
            mesh.addFace(a, c, d, 1, material, {u0, u1, u0}, {v0, v1, v1});
        }
}
