/*
 * Builds test meshes in three steps: vertices first, polygons over their indices next, normals and
 * bounding volumes last, because these are computed from the finished geometry. The builders need
 * not care about winding. They pass each polygon with a direction that points out of the solid,
 * and addPolygon turns the corners round when they disagree with it.
 */
#include "MeshFixtures.h"

#include "qe_core/P_Material.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
using Vec3 = M_Vector3Template<float>;

// The argument order sets the sign: x cross y gives (0, 0, 1), y cross x gives (0, 0, -1).
// Swapping them would make addPolygon wind the polygons inside out.
Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Callers keep the returned index, not a reference, and the buffer is looked up again on each
// call.
int addVertex(P_Mesh& mesh, const Vec3& position, float u, float v)
{
    const int i = mesh.allocateVertex(1);
    P_VertexBuffer& vb = mesh.getSourceData()->getVertexBuffer();
    vb.getVertexStructure(i).position = position;
    vb.setUV(i, 0, P_VertexBuffer::UV(u, v));
    return i;
}

// Adds the polygon, reversed when its corner normal does not point along outward.
void addPolygon(P_Mesh& mesh, std::vector<int> corners, const Vec3& outward, P_Material* material)
{
    P_VertexBuffer& vb = mesh.getSourceData()->getVertexBuffer();
    const Vec3& q0 = vb.getVertexStructure(corners[0]).position;
    // The first three corners alone decide the facing, so they must not lie on one line.
    const Vec3 n = crossOf(vb.getVertexStructure(corners[1]).position - q0, vb.getVertexStructure(corners[2]).position - q0);
    // Corner 0 stays first: 0, 1, 2, 3 becomes 0, 3, 2, 1. A product of exactly zero leaves the
    // order as given.
    if (Vec3::dot(n, outward) < 0.0f)
        std::reverse(corners.begin() + 1, corners.end());
    P_PolygonBuffer::Polygon* p = mesh.allocatePolygon(static_cast<int>(corners.size()), material, 1);
    for (size_t k = 0; k < corners.size(); ++k)
        p->vertices[k] = corners[k];
}

void finish(P_Mesh& mesh)
{
    mesh.getSourceData()->calculateNormals();
    mesh.calculateBoundingVolumes();
}
}

std::unique_ptr<P_Mesh> makeCube(float half, P_Material* material)
{
    auto mesh = std::make_unique<P_Mesh>();
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            // a and b are half edges along the other two axes, and a x b points along +axis, so
            // the faces with side -1 are the ones addPolygon reverses. With half = 2, axis 0 and
            // side -1 the first corner is (-2, -2, -2) and the third (-2, 2, 2).
            const Vec3 n = axes[axis] * side;
            const Vec3 a = axes[(axis + 1) % 3] * half;
            const Vec3 b = axes[(axis + 2) % 3] * half;
            const Vec3 centre = n * half;
            std::vector<int> corners = {addVertex(*mesh, centre - a - b, 0, 0), addVertex(*mesh, centre + a - b, 1, 0),
                                        addVertex(*mesh, centre + a + b, 1, 1), addVertex(*mesh, centre - a + b, 0, 1)};
            addPolygon(*mesh, corners, n, material);
        }
    finish(*mesh);
    return mesh;
}

// Ring 0 and ring `rings` are the poles, a single vertex each, so the grid holds only rings 1 to
// rings - 1. At least 2 rings and 3 segments are needed. With 4 rings and 8 segments there are 2 +
// 3 * 8 = 26 vertices and 8 * 4 = 32 polygons.
std::unique_ptr<P_Mesh> makeSphere(float radius, int rings, int segments, P_Material* material)
{
    auto mesh = std::make_unique<P_Mesh>();
    const float pi = 3.14159265f;
    auto at = [&](int ring, int segment) {
        const float theta = pi * float(ring) / float(rings);
        const float phi = 2.0f * pi * float(segment) / float(segments);
        return Vec3(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta), radius * std::sin(theta) * std::sin(phi));
    };
    const int top = addVertex(*mesh, {0, radius, 0}, 0.5f, 0);
    std::vector<int> grid;
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            grid.push_back(addVertex(*mesh, at(r, s), float(s) / float(segments), float(r) / float(rings)));
    const int bottom = addVertex(*mesh, {0, -radius, 0}, 0.5f, 1);
    // Segment `segments` wraps to 0, which closes the sphere on shared vertices: with 8 segments,
    // g(2, 8) is grid entry 8, the same as g(2, 0).
    auto g = [&](int r, int s) { return grid[size_t((r - 1) * segments + (s % segments))]; };
    for (int s = 0; s < segments; ++s) {
        // About the origin a surface point is also its outward direction; only the sign counts in
        // addPolygon, so its length does not matter.
        const Vec3 mid = at(1, s) * 0.5f + at(1, s + 1) * 0.5f;
        addPolygon(*mesh, {top, g(1, s), g(1, s + 1)}, mid, material);
        // Two rings give no quads, just the pole triangles.
        for (int r = 1; r + 1 < rings; ++r)
            addPolygon(*mesh, {g(r, s), g(r, s + 1), g(r + 1, s + 1), g(r + 1, s)}, at(r, s) + at(r + 1, s + 1), material);
        addPolygon(*mesh, {bottom, g(rings - 1, s), g(rings - 1, s + 1)}, at(rings - 1, s) * 0.5f + at(rings - 1, s + 1) * 0.5f, material);
    }
    finish(*mesh);
    return mesh;
}

std::unique_ptr<P_Mesh> makeGrid(float half, int cells, P_Material* material)
{
    auto mesh = std::make_unique<P_Mesh>();
    // One more vertex than cells on each side: 4 cells give 5 x 5 vertices and 16 quads. The
    // spacing divides by cells, so it must be positive.
    const int n = cells + 1;
    std::vector<int> index;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = -half + 2.0f * half * float(i) / float(cells);
            const float z = -half + 2.0f * half * float(j) / float(cells);
            index.push_back(addVertex(*mesh, {x, 0.0f, z}, float(i), float(j)));
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Adding n moves one row along z. With 4 cells, i = 1 and j = 2 give a = 11 and the
            // corners 11, 12, 17, 16.
            const int a = index[size_t(j * n + i)];
            addPolygon(*mesh, {a, a + 1, a + 1 + n, a + n}, {0, 1, 0}, material);
        }
    finish(*mesh);
    return mesh;
}

std::unique_ptr<P_Material> makeSolidLayers(int layers, const G_Color& colour)
{
    auto material = std::make_unique<P_Material>();
    material->init(0, 0, layers);
    for (int k = 0; k < layers; ++k) {
        // The lowest layer replaces what is there; the ones above add to it.
        material->addSolidLayer(k, k == 0 ? P_Material::BLEND_COPY : P_Material::BLEND_ADD);
        material->setSolid(k, colour);
    }
    return material;
}

// The list needs at least one entry, since its size is the divisor. Two materials alternate along
// the polygon list.
void paintPolygons(P_Mesh& mesh, const std::vector<P_Material*>& materials)
{
    size_t k = 0;
    for (P_PolygonBuffer::Polygon* p = mesh.getSourceData()->getPolygonBuffer().getFirst(); p; p = p->next)
        p->material = materials[k++ % materials.size()];
}
