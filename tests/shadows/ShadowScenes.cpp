/*
 * Builds test meshes from a seed and places lights around them. makeBoxes and makeLumpySphere
 * share one path: positions go in through addVertex, and addPolygon joins the returned indices
 * into triangles, turning round those wound against the outward direction given. Normals are
 * calculated last, once all polygons exist. placeLight picks a position and a target scaled to the
 * scene and lets lookAt make the matrix.
 */
#include "ShadowScenes.h"

#include "yr_core/M_Matrix.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ShadowScenes {
namespace {
Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector unit(const Vector& v)
{
    return v * (1.0f / std::sqrt(Vector::dot(v, v)));
}

int addVertex(P_Mesh& mesh, const Vector& position)
{
    const int i = mesh.allocateVertex(1);
    mesh.getSourceData()->getVertexBuffer().getVertexStructure(i).position = position;
    return i;
}

// A polygon over existing vertices, reversed when its corner normal does not point along outward.
void addPolygon(P_Mesh& mesh, std::vector<int> corners, const Vector& outward)
{
    P_VertexBuffer& vb = mesh.getSourceData()->getVertexBuffer();
    const Vector& q0 = vb.getVertexStructure(corners[0]).position;
    const Vector n = cross(vb.getVertexStructure(corners[1]).position - q0, vb.getVertexStructure(corners[2]).position - q0);
    // Only the sign counts, so outward need not be unit length. Corner 0 stays first: the floor's
    // a, b, c has a corner normal pointing down and becomes a, c, b.
    if (Vector::dot(n, outward) < 0.0f)
        std::reverse(corners.begin() + 1, corners.end());
    P_PolygonBuffer::Polygon* p = mesh.allocatePolygon(static_cast<int>(corners.size()), nullptr, 1);
    for (size_t k = 0; k < corners.size(); ++k)
        p->vertices[k] = corners[k];
}

void addBox(P_Mesh& mesh, const Vector& centre, const Vector& halfSize, const M_Matrix3Template<float>& turn)
{
    int corner[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the side in x, bit 1 in y and bit 2 in z: corner 5 is +x, -y, +z.
        const Vector local(i & 1 ? halfSize.x : -halfSize.x, i & 2 ? halfSize.y : -halfSize.y, i & 4 ? halfSize.z : -halfSize.z);
        corner[i] = addVertex(mesh, centre + transformPoint(local, turn));
    }
    // Each face: the bit that is fixed and its value; two triangles over its four corners.
    for (int bit = 0; bit < 3; ++bit)
        for (int value = 0; value < 2; ++value) {
            int face[4], n = 0;
            for (int i = 0; i < 8; ++i)
                if (((i >> bit) & 1) == value)
                    face[n++] = i;
            // face[] in binary order: 0, 1, 2, 3 of the two free bits; 0-1-3-2 goes round.
            const float sign = value ? 1.0f : -1.0f;
            const Vector outward = transformPoint(Vector(bit == 0 ? sign : 0, bit == 1 ? sign : 0, bit == 2 ? sign : 0), turn);
            // For bit 0 and value 1, face[] holds 1, 3, 5, 7, which gives the triangles 1, 3, 7
            // and 1, 7, 5.
            addPolygon(mesh, {corner[face[0]], corner[face[1]], corner[face[3]]}, outward);
            addPolygon(mesh, {corner[face[0]], corner[face[3]], corner[face[2]]}, outward);
        }
}
}

std::unique_ptr<P_Mesh> makeBoxes(uint32_t seed, int triangles, float half, bool withFloor)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unitInterval(0.0f, 1.0f);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * unitInterval(random); };
    auto mesh = std::make_unique<P_Mesh>();
    if (withFloor) {
        const int a = addVertex(*mesh, {-half, 0, -half}), b = addVertex(*mesh, {half, 0, -half});
        const int c = addVertex(*mesh, {half, 0, half}), d = addVertex(*mesh, {-half, 0, half});
        addPolygon(*mesh, {a, b, c}, {0, 1, 0});
        addPolygon(*mesh, {a, c, d}, {0, 1, 0});
    }
    // Whole boxes only: 30 triangles give two boxes, fewer than 12 give none. The floor is not
    // counted.
    for (int made = 0; made + 12 <= triangles; made += 12) {
        const Vector size(uniform(2, 12), uniform(2, 12), uniform(2, 12));
        // The size holds half edges and must be drawn first, since the range of the centre's
        // height depends on it: size.y = 12 leaves 12 to 28.
        const Vector centre(uniform(-half * 0.9f, half * 0.9f), uniform(size.y, 40.0f - size.y), uniform(-half * 0.9f, half * 0.9f));
        M_Matrix3Template<float> turn;
        // A z of at least 0.1 keeps the random axis from having zero length.
        turn.setAxisRotation({uniform(-1, 1), uniform(-1, 1), uniform(0.1f, 1)}, uniform(0, 3.14159265f));
        addBox(*mesh, centre, size, turn);
    }
    mesh->getSourceData()->calculateNormals();
    return mesh;
}

std::unique_ptr<P_Mesh> makeLumpySphere(uint32_t seed, const Vector& centre, float radius, int rings, int segments)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> scale(0.5f, 1.0f);
    auto mesh = std::make_unique<P_Mesh>();
    const float pi = 3.14159265f;
    // A unit vector: theta leads from straight up at ring 0 to straight down at the last ring, and
    // phi goes round the y axis.
    auto direction = [&](int ring, int segment) {
        const float theta = pi * float(ring) / float(rings), phi = 2.0f * pi * float(segment) / float(segments);
        return Vector(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    const int top = addVertex(*mesh, centre + Vector(0, radius * scale(random), 0));
    std::vector<int> grid;
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            grid.push_back(addVertex(*mesh, centre + direction(r, s) * (radius * scale(random))));
    const int bottom = addVertex(*mesh, centre - Vector(0, radius * scale(random), 0));
    // The grid starts at ring 1, as the poles are stored apart, so rings must be at least 2. The
    // modulo joins the last segment to the first over the same vertices, which closes the mesh:
    // with 9 segments g(2, 9) is g(2, 0), entry 9.
    auto g = [&](int r, int s) { return grid[size_t((r - 1) * segments + (s % segments))]; };
    // Outward is taken from the directions of the corners, which a star-shaped mesh allows.
    for (int s = 0; s < segments; ++s) {
        addPolygon(*mesh, {top, g(1, s), g(1, s + 1)}, direction(1, s) + direction(1, s + 1));
        for (int r = 1; r + 1 < rings; ++r) {
            // The sum points out through the diagonal that both triangles share, so one direction
            // serves both.
            const Vector out = direction(r, s) + direction(r + 1, s + 1);
            addPolygon(*mesh, {g(r, s), g(r, s + 1), g(r + 1, s + 1)}, out);
            addPolygon(*mesh, {g(r, s), g(r + 1, s + 1), g(r + 1, s)}, out);
        }
        addPolygon(*mesh, {bottom, g(rings - 1, s), g(rings - 1, s + 1)}, direction(rings - 1, s) + direction(rings - 1, s + 1));
    }
    mesh->getSourceData()->calculateNormals();
    return mesh;
}

Matrix lookAt(const Vector& position, const Vector& target)
{
    // Position and target must differ, or there is no direction to scale to unit length.
    const Vector z = unit(target - position);
    // Within about 26 degrees of vertical the hint changes to the z axis; the cross product with a
    // nearly parallel hint would shrink towards zero.
    const Vector hint = std::fabs(z.y) > 0.9f ? Vector(0, 0, 1) : Vector(0, 1, 0);
    const Vector x = unit(cross(hint, z));
    const Vector y = cross(z, x);
    return Matrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, position.x, position.y, position.z);
}

Matrix placeLight(Placement placement, float half)
{
    // Above and Beside move out with the scene: half = 40 puts them at (8, 64, -4) and (-72, 30,
    // 12). Inside stays over the middle at height 30, and only its target moves.
    switch (placement) {
    case Placement::Above: return lookAt({half * 0.2f, half * 1.6f, -half * 0.1f}, {0, 0, 0});
    case Placement::Beside: return lookAt({-half * 1.8f, 30.0f, half * 0.3f}, {0, 5, 0});
    case Placement::Inside: return lookAt({0.0f, 30.0f, 0.0f}, {half * 0.5f, 0, half * 0.4f});
    }
    return Matrix();
}
}
