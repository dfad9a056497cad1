#pragma once
// VUE keyframe text: per frame the transform of every object, the lights and the camera, in 3D
// Studio axes. Numbers are written with fixed decimals (the reader takes an exponent for more
// digits), every frame lists the same lines in the same order.

#include <yr_core/M_Matrix.h>

#include <string>
#include <vector>

struct VueTransform {
    std::string name;  // the mesh's name, at most 23 characters
    M_Matrix3Template<float> rotation;
    M_Vector3Template<float> position;
};

struct VueLight {
    std::string name;
    M_Vector3Template<float> position;
    float red = 1, green = 1, blue = 1;  // 0 to 1
};

struct VueCamera {
    M_Vector3Template<float> position, target;
    float roll = 0, lens = 35;  // degrees, millimetres
};

struct VueFrame {
    std::vector<VueTransform> transforms;
    std::vector<VueLight> lights;
    bool hasCamera = false;
    VueCamera camera;
};

std::string writeVUE(const std::vector<VueFrame>& frames, int firstFrame = 0);
