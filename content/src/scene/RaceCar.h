#pragma once
// The race car: an open-wheeled single-seater in 3D Studio axes (x forward, z up, the ground at
// z 0), 4.2 m from the front wing to the rear wing. The body mesh "body" carries the paint (a
// stripe along the centre line from the paint picture's stripe), the dark carbon parts, the
// driver's helmet and a small glass screen; the four wheels "wheel_fl", "wheel_fr", "wheel_rl"
// and "wheel_rr" turn about their hubs, which are their pivots.

#include "SceneMesh.h"

SceneModel carModel();
// The body's levels by distance: car_1 the body in full, car_2 and car_3 simpler for the distance.
SceneModel carLevels();
