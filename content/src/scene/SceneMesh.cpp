/*
 * Appends vertices and triangles to a mesh: faces refer to points by the index addVertex returns,
 * and equal points stay separate entries with indices of their own.
 */
#include "SceneMesh.h"

int SceneMesh::addVertex(float x, float y, float z)
{
    positions.emplace_back(x, y, z);
    return static_cast<int>(positions.size()) - 1;
}

void SceneMesh::addFace(int a, int b, int c, uint32_t smoothing, int material, const float (&u)[3], const float (&v)[3])
{
    SceneFace face;
    face.corners[0] = a;
    face.corners[1] = b;
    face.corners[2] = c;
    for (int i = 0; i < 3; ++i) {
        face.u[i] = u[i];
        face.v[i] = v[i];
    }
    face.smoothing = smoothing;
    face.material = material;
    faces.push_back(face);
}
