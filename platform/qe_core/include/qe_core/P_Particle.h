#pragma once
// One slot of a particle system's pool as the engine draws it: a camera-facing quad of a size
// (width, height) turned by an angle (radians) about the view axis, at a centre in the system's
// coordinates, with the material of its current picture. A system's own particle class adds
// its motion after these fields.

#include "yr_core/M_Vector.h"

class P_Material;
class P_ParticleSystemBase;

class P_Particle {
public:
    M_Vector2Template<float> size{1.0f, 1.0f};
    float rotation = 0.0f;
    M_Vector3Template<float> position;
    P_Material* material = nullptr;
    P_ParticleSystemBase* owner = nullptr;
    int slot = 0;
};
