#pragma once
// Solids for the content's objects, in 3D Studio axes (z up), wound counter-clockwise seen from
// outside as 3D Studio winds them. Texture coordinates are planar projections scaled by
// `tile` (texture repeats per unit).

#include "SceneMesh.h"

using Vec3 = M_Vector3Template<float>;

// A polygon given by its corners in order, fanned from its first corner; the winding is turned
// to face `outward`.
void addPolygon(SceneMesh& mesh, const std::vector<Vec3>& corners, const Vec3& outward, uint32_t smoothing,
                int material, float tile);

// An axis-aligned box, one smoothing group per side.
void addBox(SceneMesh& mesh, const Vec3& low, const Vec3& high, int material, float tile);

// A convex side profile in the x-z plane extruded along y from y0 to y1: two side polygons and
// one strip face per profile edge (strips in one smoothing group when `smoothStrips`).
// `stripMaterial(edge)` gives each strip's material.
void addProfilePrism(SceneMesh& mesh, const std::vector<Vec3>& profile, float y0, float y1, int sideMaterial,
                     const std::vector<int>& stripMaterials, bool smoothStrips, float tile);

// A cylinder along the y axis (a wheel): the tread smooth, the two caps flat fans.
void addCylinderY(SceneMesh& mesh, const Vec3& centre, float radius, float width, int segments, int treadMaterial,
                  int capMaterial);

// A tube of `sides` around a closed path sampled at `samples` points; u runs along the path
// (`uRepeat` times), v around the tube.
void addTube(SceneMesh& mesh, const std::vector<Vec3>& path, float radius, int sides, int material, float uRepeat);
