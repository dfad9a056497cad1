#pragma once
// The in-memory description of an object's geometry that both the .3ds and the .qzs writer
// write from, so that the two files match bit for bit: positions in 3D Studio axes (z up),
// per-corner texture coordinates, smoothing groups and materials per face.

#include <yr_core/M_Matrix.h>

#include <cstdint>
#include <string>
#include <vector>

struct SceneFace {
    int corners[3] = {0, 0, 0};
    float u[3] = {0, 0, 0};
    float v[3] = {0, 0, 0};
    uint32_t smoothing = 1;
    int material = 0;  // index into SceneModel::materials
};

struct SceneMesh {
    std::string name;  // at most 23 characters, so that keyframe files can name it
    std::vector<M_Vector3Template<float>> positions;
    std::vector<SceneFace> faces;
    M_Vector3Template<float> pivot;  // the object's origin; the rotation is the identity

    int addVertex(float x, float y, float z);
    // A triangle with its texture coordinates, corners in the file's order.
    void addFace(int a, int b, int c, uint32_t smoothing, int material, const float (&u)[3], const float (&v)[3]);
};

struct SceneMaterial {
    std::string name;
    std::string image;  // texture file name
};

struct SceneModel {
    std::vector<SceneMaterial> materials;
    std::vector<SceneMesh> meshes;
};
