#pragma once
// The race's surroundings in a scene folder: the circuit (tarmac, kerbs, gravel traps, tyre
// walls, armco, advertising boards, start line and grid), the ground with its hills, the
// grandstands with their crowds, the pit lane and garages, a marshal's flag, the start gantry
// with its lights, the grid crew's umbrellas, groves of trees with near and far levels, and a
// sky dome that stays round the camera; with the .kf scripts and textures of each.

#include "SceneContent.h"

#include <string>
#include <vector>

inline constexpr int START_LIGHTS = 5;
// The mesh names of the gantry's start lights, 0 to START_LIGHTS - 1.
std::string startLight(int k);

void addRaceScenery(SceneOutput& out, const std::string& folder);

// The meshes replaced by their levels with the camera's distance (tree groves, ground tiles);
// mesh m's levels are "<m>lod_1" (nearest) onwards. Their levels are drawn in this order.
std::vector<std::string> lodMeshes();

// The mesh that carries the scrolling advertising boards, in object "circuit".
inline constexpr const char* BOARD_MESH = "board";
