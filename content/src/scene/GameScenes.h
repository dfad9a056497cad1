#pragma once
// The race of the first game scene as plain functions of time, so that tests can check where
// the cars and the cameras are: six cars running the long straight in two lanes, the player's
// car among them, cameras cut every six seconds.

#include "SceneContent.h"
#include "WriterVUE.h"

#include <px_core/G_Color.h>
#include <yr_core/M_Vector.h>

#include <functional>
#include <string>
#include <vector>

struct Race {
    static constexpr double SECONDS = 30;       // length of every keyframe track
    static constexpr double CAR_FPS = 20;
    static constexpr double CAMERA_FPS = 10;
    static constexpr double LANE = 1.8;         // the cars' distance from the road's centre line
    static constexpr int CARS = 6;
    // Car 0 is the player's; each runs at a steady speed in its lane (3D Studio x along the
    // road, y across it).
    struct Car {
        const char* name;
        double start, speed, lane;
        G_Color body, stripe;  // its livery
    };
    static const Car cars[CARS];
    static double x(const Car& car, double seconds) { return car.start + car.speed * seconds; }
    static double racerX(double seconds) { return x(cars[0], seconds); }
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
