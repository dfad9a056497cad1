#pragma once
// Keyframe inputs built from the fuzzer's bytes: a model (meshes, faces crowding around
// vertices, smoothing words, materials, names long and short) and VUE text over its meshes
// (transform and morph lines, morph targets of any mesh, names the model lacks).

#include "FuzzBytes.h"
#include "SceneMesh.h"

#include <string>

SceneModel fuzzModel(FuzzBytes& bytes);
std::string fuzzVUE(FuzzBytes& bytes, const SceneModel& model);
