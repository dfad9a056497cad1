#pragma once
// Seeded caster scenes and light placements shared by the shadow tests and the shadow bench.
// Meshes are wound as the engine's readers wind them (corners clockwise seen from the front),
// with polygon planes computed.

#include "qe_core/P_Mesh.h"

#include <cstdint>
#include <memory>

namespace ShadowScenes {
using Vector = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

// About `triangles` triangles (whole boxes of 12) as randomly turned boxes of edge 4 to 24
// standing on or floating over the square floor |x|, |z| <= half at y = 0, below y = 40.
// The floor is one quad (two triangles) unless withFloor is false.
std::unique_ptr<P_Mesh> makeBoxes(uint32_t seed, int triangles, float half, bool withFloor = true);
// A closed, star-shaped but not convex triangle mesh: a sphere whose vertices lie at random
// radii between 0.5 and 1.0 times radius.
std::unique_ptr<P_Mesh> makeLumpySphere(uint32_t seed, const Vector& centre, float radius, int rings, int segments);

// A light at `position` looking at `target` (rows: right, up, viewing axis; translation the
// position).
Matrix lookAt(const Vector& position, const Vector& target);

// The three placements the tests check, for a box scene of the given half width.
enum class Placement { Above, Beside, Inside };
Matrix placeLight(Placement placement, float half);
}
