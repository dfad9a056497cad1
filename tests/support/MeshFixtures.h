#pragma once
// Meshes for the geometry tests, wound as the engine's mesh readers wind them: corners clockwise
// seen from the front, so (q1 - q0) x (q2 - q0) points out of the solid. Polygon planes and
// vertex normals are computed; every vertex has texture coordinates in set 0.

#include "qe_core/P_Mesh.h"

#include <memory>
#include <vector>

class P_Material;
struct G_Color;

// A cube of edge 2 * half about the origin: four vertices per face (flat normals), quads.
std::unique_ptr<P_Mesh> makeCube(float half, P_Material* material);
// A sphere about the origin, shared vertices, quads between rings and triangles at the poles.
std::unique_ptr<P_Mesh> makeSphere(float radius, int rings, int segments, P_Material* material);
// A square grid in the plane y = 0 of cells x cells quads, facing up, centred at the origin.
std::unique_ptr<P_Mesh> makeGrid(float half, int cells, P_Material* material);

// A material of `layers` solid colour layers (0..8), each `colour`, added one over the other.
// A render pass takes at most three of them (as its constant, diffuse and specular colour), so
// validation gives it ceil(layers / 3) passes on any device.
std::unique_ptr<P_Material> makeSolidLayers(int layers, const G_Color& colour);
// Polygon k of the mesh gets materials[k % count]: on a cube, face k.
void paintPolygons(P_Mesh& mesh, const std::vector<P_Material*>& materials);
