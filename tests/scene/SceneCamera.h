#pragma once
// Aiming a camera in the scene tests and benchmarks: the engine's rows are right, up and forward
// (y up); the level's walk.

#include "LevelContent.h"

#include <qe_core/P_Camera.h>

inline void aimCamera(P_Camera& camera, const M_Vector3Template<float>& eye, const M_Vector3Template<float>& target)
{
    using V = M_Vector3Template<float>;
    const auto cross = [](const V& a, const V& b) {
        return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    V forward = target - eye;
    forward.normalize();
    V right = cross(V(0.0f, 1.0f, 0.0f), forward);
    right.normalize();
    camera.setOrientation(M_Matrix3Template<float>(right, cross(forward, right), forward));
    camera.setPosition(eye);
}

// The level's walk at a time.
inline void placeOnLevelPath(P_Camera& camera, float time)
{
    const LevelCameraKey key = levelCameraAt(time);
    aimCamera(camera, M_Vector3Template<float>(key.eye[0], key.eye[1], key.eye[2]),
              M_Vector3Template<float>(key.target[0], key.target[1], key.target[2]));
}
