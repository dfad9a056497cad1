#pragma once
// The keyframe objects of the data set: a car and a track piece for the first game scene, a
// skinned character for the second, and the demo's light ("omni.kf") and knot ("knot.kf")
// objects, each with its .kf script, .3ds mesh, .qzs library, .vue keyframes, .skd skin and
// textures. The motions are plain functions of the frame, so that tests can evaluate them.

#include "Writer3DS.h"
#include "WriterVUE.h"

#include <px_core/G_Color.h>

#include <cstdint>
#include <string>
#include <vector>

struct SceneFile {
    std::string name;  // lower case, '/' separators, below the program folder
    std::vector<uint8_t> bytes;
};

std::vector<SceneFile> sceneContent();

// Collects files by folder, and a model's mesh file with its library.
class SceneOutput {
public:
    void add(const std::string& folder, const std::string& name, std::vector<uint8_t> bytes);
    void model(const std::string& folder, const std::string& name, const SceneModel& model,
               const std::vector<SceneLight3DS>& lights = {});
    std::vector<SceneFile> files;
};

// Pieces the game scenes reuse in folders of their own.
SceneModel trackModel();
// The car's and its levels' meshes, libraries, lap and idle keyframes and textures.
void addCarFiles(SceneOutput& out, const std::string& folder);
// The car's paint: `body` with a stripe of `stripe` every 32 texels.
std::vector<uint8_t> carPaint(const G_Color& body, const G_Color& stripe);
// The track piece's mesh, library and textures.
void addTrackFiles(SceneOutput& out, const std::string& folder);
// The car's materials block (from that material library, the body's paint under that material
// name, on that body mesh), the track's .kf text.
std::string carMaterials(const std::string& library = "car", const std::string& paint = "paint",
                         const std::string& body = "body");
// The LOD object "lod_<block>" of the simpler cars' mesh and library `file`.
std::string carLevelsBlock(const std::string& block = "car", const std::string& file = "car_lod");
std::string trackScript();
// One cycle of the man's walk in place (ManWalk::FRAMES frames of the skeleton's bones).
std::vector<VueFrame> manWalkFrames();
// The game scenes' scripts and the objects, cameras and pictures only they use.
void addGameScenes(SceneOutput& out);

// Where the objects lie, below the program folder.
inline constexpr const char* GAME1_OBJECTS = "data/gamescene1/objects";
inline constexpr const char* GAME2_OBJECTS = "data/gamescene2/objects";

// The car's lap (slot 0): along the road's x axis, wheels rolling (3D Studio axes, z up).
struct CarLap {
    static constexpr int FRAMES = 240;
    static constexpr double FPS = 20;
    static constexpr double WHEEL_RADIUS = 0.34;
    static double x(double frame);            // the car's offset along x
    static double wheelAngle(double frame);   // radians about the y axis
};

// The character's walk (slot 0 of skeleton_man): thigh swing and knee bend per leg (radians).
struct ManWalk {
    static constexpr int FRAMES = 24;
    static constexpr double FPS = 12;
    static double thigh(double frame, int side);  // side 0 left, 1 right
    static double knee(double frame, int side);
    static double bob(double frame);              // pelvis height change
};
