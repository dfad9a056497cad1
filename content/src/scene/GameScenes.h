#pragma once
// The race of the first game scene as plain functions of time, so that tests can check where
// the cars and the cameras are: two cars running the long straight, cameras cut every six
// seconds.

#include <yr_core/M_Vector.h>

struct Race {
    static constexpr double SECONDS = 30;       // length of every keyframe track
    static constexpr double CAR_FPS = 20;
    static constexpr double CAMERA_FPS = 10;
    static constexpr double LANE = 1.8;         // the cars' distance from the road's centre line
    static double racerX(double seconds);       // along the road (3D Studio x)
    static double rivalX(double seconds);
};

// Where the race files lie, below the program folder.
inline constexpr const char* GAME1_FOLDER = "data/gamescene1";
inline constexpr const char* GAME1_RACE = "data/gamescene1/race";
