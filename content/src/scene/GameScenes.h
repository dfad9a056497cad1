#pragma once
// The race of the first game scene: six cars in their liveries on a closed circuit, the
// player's car fourth, seen from behind it in the game and from the grid and the trackside in
// the demo. Where the cars are is a plain function of time (RaceCircuit.h), so tests can check it.

#include "RaceCircuit.h"
#include "SceneContent.h"
#include "WriterVUE.h"

#include <px_core/G_Color.h>
#include <yr_core/M_Vector.h>

#include <functional>
#include <string>
#include <vector>

struct Race {
    static constexpr double SECONDS = RaceRun::SECONDS;  // length of every keyframe track
    static constexpr double GAME_SECONDS = 20;            // the game's pass behind the player's car
    static constexpr double CPU_SECONDS = 22;             // the CPU test's, on the same path
    static constexpr double CAR_FPS = 20;
    static constexpr double CAMERA_FPS = 10;
    static constexpr int CARS = 6;
    // Car 0 is the player's.
    struct Car {
        const char* name;
        G_Color body, stripe;  // its livery
    };
    static const Car cars[CARS];
    // Car k at a time of a race that waits `gridSeconds` on the grid (0: a rolling start).
    static CarPose pose(int car, double seconds, double gridSeconds);
};

// Where the race files lie, below the program folder.
inline constexpr const char* GAME1_FOLDER = "data/gamescene1";
inline constexpr const char* GAME1_RACE = "data/gamescene1/race";
inline constexpr const char* GAME1_DEMO_RACE = "data/gamescene1/race_demo";

// Pieces the game and demo scenes share: a camera path sampled at fps over the seconds (3D
// Studio axes), the .kf block of a camera object playing "<name>.vue" over the empty mesh file
// nothing.3ds, and the lens and glow pictures of a scene folder (gfx/).
std::vector<VueFrame> cameraPath(const std::function<M_Vector3Template<float>(double)>& eye,
                                 const std::function<M_Vector3Template<float>(double)>& target, double seconds,
                                 double fps);
std::string cameraObject(const std::string& name, int fps);
// The .kf block of an object holding one light that stays where it is: "<file>.3ds" with the
// light and "<file>.vue" with its track over the seconds.
std::string lightObject(SceneOutput& out, const std::string& folder, const std::string& block, const std::string& file,
                        const SceneLight3DS& light, double seconds, int fps);
void addLensPictures(SceneOutput& out, const std::string& folder);
// The demo's scripted parts: the intro and earth, the forest, the shadow part's scene.
void addDemoScenes(SceneOutput& out);
