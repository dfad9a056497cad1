#include "GameScenes.h"

#include "RaceCar.h"
#include "RaceCircuit.h"
#include "RaceScenery.h"

#include "SceneContent.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "WalkScene.h"
#include "WriterScript.h"
#include "WriterVUE.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix3 = M_Matrix3Template<float>;

Vec3 vec(double x, double y, double z)
{
    return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

int frames(double fps)
{
    return static_cast<int>(Race::SECONDS * fps) + 1;
}

// --- lens and glow pictures -----------------------------------------------------------------

// A colour picture and its alpha picture (grey levels) under the names gfx\<name>.tga / .pcx.
// Premultiplied colours fade with their alpha, so that a glow also glows when it is added
// without its alpha picture.
void effectPicture(SceneOutput& out, const std::string& folder, const std::string& name, unsigned size,
                   bool premultiplied, const std::function<G_Color(float r, float angle)>& paint)
{
    G_Image colour(size, size), alpha(size, size);
    const float half = static_cast<float>(size) * 0.5f;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const G_Color c = paint(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx));
            const float a = premultiplied ? static_cast<float>(c.a) / 255.0f : 1.0f;
            colour.pixel(x, y) = G_Color(clampByte(c.r * a), clampByte(c.g * a), clampByte(c.b * a));
            alpha.pixel(x, y) = G_Color(c.a, c.a, c.a);
        }
    out.add(folder + "/gfx", name + ".tga", tga(colour));
    out.add(folder + "/gfx", name + ".pcx", writePcx24(alpha));
}

}  // namespace

void addLensPictures(SceneOutput& out, const std::string& folder)
{
    struct Lens {
        unsigned size;
        uint8_t r, g, b;
        bool ring;
    };
    // Reflections of a warm light: a bright core, then discs and rings in cooler tints.
    static const Lens lenses[11] = {{64, 255, 240, 200, false}, {24, 255, 200, 120, false}, {32, 160, 255, 170, true},
                                    {16, 255, 255, 255, false}, {20, 120, 200, 255, false}, {40, 200, 140, 255, true},
                                    {28, 255, 170, 90, false},  {48, 140, 255, 200, true},  {24, 255, 120, 160, false},
                                    {56, 120, 170, 255, true},  {80, 255, 210, 150, true}};
    for (int i = 0; i < 11; ++i) {
        const Lens& lens = lenses[i];
        effectPicture(out, folder, "lens" + std::to_string(i), lens.size, false, [&lens](float r, float) {
            const float shape = lens.ring ? std::max(0.0f, 1.0f - std::fabs(r - 0.8f) * 6.0f)
                                          : std::clamp((1.0f - r) * 1.6f, 0.0f, 1.0f);
            return G_Color(lens.r, lens.g, lens.b, clampByte(shape * 150.0f));
        });
    }
    for (int f = 0; f < 4; ++f)
        effectPicture(out, folder, "glow00" + std::to_string(f), 64, true, [f](float r, float angle) {
            // A soft core with eight rays that turn a little per frame.
            const float rays = std::pow(std::fabs(std::cos(4.0f * angle + static_cast<float>(f) * 0.2f)), 12.0f);
            const float core = std::clamp(1.0f - r, 0.0f, 1.0f);
            const float value = std::clamp(core * core + rays * core * 0.8f, 0.0f, 1.0f);
            return G_Color(255, clampByte(230 + 25 * value), clampByte(180 + 60 * value), clampByte(value * 255.0f));
        });
}

std::vector<VueFrame> cameraPath(const std::function<Vec3(double)>& eye, const std::function<Vec3(double)>& target,
                                 double seconds, double fps)
{
    std::vector<VueFrame> out(static_cast<size_t>(seconds * fps) + 1);
    for (size_t f = 0; f < out.size(); ++f) {
        const double t = static_cast<double>(f) / fps;
        out[f].hasCamera = true;
        out[f].camera = {eye(t), target(t), 0, 30};
    }
    return out;
}

std::string lightObject(SceneOutput& out, const std::string& folder, const std::string& block, const std::string& file,
                        const SceneLight3DS& light, double seconds, int fps)
{
    out.add(folder, file + ".3ds", write3DS(SceneModel{}, {light}));
    std::vector<VueFrame> frames(static_cast<size_t>(seconds * fps) + 1);
    for (VueFrame& frame : frames)
        frame.lights.push_back({light.name, light.position, light.red, light.green, light.blue});
    out.add(folder, file + ".vue", bytesOf(writeVUE(frames)));
    return writeScript({ScriptText(block)
                            .add(ScriptText("geometry").key("3ds", file))
                            .add(ScriptText("animation")
                                     .key("index", 0)
                                     .key("vue", file)
                                     .key("fps", fps)
                                     .flag("tr-only", true)
                                     .flag("removelights", false))});
}

std::string cameraObject(const std::string& name, int fps)
{
    return writeScript({ScriptText(name)
                            .add(ScriptText("geometry").key("3ds", "nothing"))
                            .add(ScriptText("animation")
                                     .key("index", 0)
                                     .key("vue", name)
                                     .key("fps", fps)
                                     .flag("tr-only", true)
                                     .flag("removecamera", false))});
}

namespace {

// --- cars, cameras and the sun ------------------------------------------------------------------

// Car k's body mesh.
std::string carBody(int k)
{
    return "body" + std::to_string(k);
}

Matrix3 yawMatrix(double yaw)
{
    Matrix3 m;
    m.setRotationZ(static_cast<float>(yaw));
    return m;
}

// The car's body and wheels along its run, yawed along its way, the wheels turning with it.
std::vector<VueFrame> carRun(int k, double grid)
{
    const SceneModel model = carModel();
    std::vector<VueFrame> out(static_cast<size_t>(frames(Race::CAR_FPS)));
    for (size_t f = 0; f < out.size(); ++f) {
        const CarPose pose = Race::pose(k, static_cast<double>(f) / Race::CAR_FPS, grid);
        const Matrix3 yaw = yawMatrix(pose.yaw);
        const double angle = pose.travelled / CarLap::WHEEL_RADIUS;
        for (const SceneMesh& mesh : model.meshes) {
            const bool wheel = mesh.name.rfind("wheel", 0) == 0;
            Matrix3 turn = yaw;
            if (wheel) {
                const auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
                turn.multiply(Matrix3(c, 0, -s, 0, 1, 0, s, 0, c), yaw);
            }
            const std::string name = mesh.name == "body" ? carBody(k) : mesh.name;
            out[f].transforms.push_back({name, turn, vec(pose.x, pose.y, 0) + transformPoint(mesh.pivot, yaw)});
        }
    }
    return out;
}

// A point beside the circuit at distance s, `lateral` to the left, `height` up.
Vec3 trackside(double s, double lateral, double height)
{
    double x, y;
    Circuit::get().offset(s, lateral, x, y);
    return vec(x, y, height);
}

// The player's car seen from behind and above, looking up the road ahead of it.
std::vector<VueFrame> chaseTrack(double grid)
{
    const auto eye = [grid](double t) {
        const CarPose p = Race::pose(0, t, grid);
        return trackside(p.s - 9.0, p.lateral * 0.8, 3.0);
    };
    const auto target = [grid](double t) {
        const CarPose p = Race::pose(0, t, grid);
        return trackside(p.s + 14.0, p.lateral * 0.6, 1.1);
    };
    return cameraPath(eye, target, Race::SECONDS, Race::CAMERA_FPS);
}

// A camera beside the grid, looking along it to the start lights.
std::vector<VueFrame> gridTrack()
{
    return cameraPath([](double t) { return trackside(-24.0 + 0.4 * t, -8.0, 1.9); },
                      [](double) { return trackside(0.8, 0.5, 3.6); }, Race::SECONDS, Race::CAMERA_FPS);
}

// A camera standing beside the circuit where the player's car will be `ahead` seconds after
// `from`, on the corner's outside, following that car.
std::vector<VueFrame> tracksideTrack(double grid, double from, double ahead, double lateral, double height)
{
    const Circuit& c = Circuit::get();
    const double s = Race::pose(0, from + ahead, grid).s;
    const double side = c.cornering(s) < -1.0 / 600 ? 1.0 : -1.0;
    const Vec3 eye = trackside(s, side * lateral, height);
    return cameraPath([eye](double) { return eye; },
                      [grid](double t) {
                          const CarPose p = Race::pose(0, t, grid);
                          return vec(p.x, p.y, 0.9);
                      },
                      Race::SECONDS, Race::CAMERA_FPS);
}

// Low and ahead in the east, so that the chase opens into the sun.
const Vec3 SUN = vec(900, -260, 110);

// How a race item starts: its objects' folder, the seconds on the grid under the start lights
// (0: a rolling start) and the first camera; and the metres its scenery's levels step down
// sooner (the demo's trackside cameras take in more of the circuit than the chase does).
struct RaceOpening {
    const char* folder;
    int gridSeconds;
    const char* camera;
    double sceneryLodBias;
};
const RaceOpening RACING = {"race", 0, "cam_chase", 0.5};
const RaceOpening FROM_THE_GRID = {"race_demo", 6, "cam_grid", 20.0};

// The demo's trackside cameras after the start: name, the frame it cuts in, where it stands.
struct TracksideShot {
    const char* name;
    int frame;
    double ahead, lateral, height;
};
const TracksideShot TRACKSIDE[] = {{"cam_low", 60, 1.2, 11.0, 1.1},
                                   {"cam_side", 110, 3.5, 24.0, 4.0},
                                   {"cam_high", 160, 3.0, 34.0, 16.0},
                                   {"cam_far", 210, 3.5, 26.0, 6.0},
                                   {"cam_turn", 250, 3.0, 22.0, 3.5}};

// The race's objects in a folder; the cars wait `grid` seconds on the grid first.
void raceObjects(SceneOutput& out, const std::string& folder, double grid)
{
    addCarFiles(out, folder);
    addRaceScenery(out, folder);
    // Each car in its own livery: its own mesh names (a LOD block replaces meshes by name) and
    // materials (materials and maps are shared by name), its simpler cars painted alike.
    std::string cars = "; The six cars of the race, each with its simpler cars for the distance.\n";
    for (int k = 0; k < Race::CARS; ++k) {
        const Race::Car& car = Race::cars[k];
        const std::string model = std::string("car_") + car.name, levels = std::string("lod_") + car.name;
        // Picture names stay within eight characters and an extension.
        const std::string paint = "livery" + std::to_string(k);
        const auto painted = [&paint](SceneModel m, const char* from, const std::string& to) {
            for (SceneMaterial& material : m.materials)
                if (material.name == "paint")
                    material = {paint, paint + ".tga"};
            for (SceneMesh& mesh : m.meshes)
                if (mesh.name.rfind(from, 0) == 0)
                    mesh.name = to + mesh.name.substr(std::string(from).size());
            return m;
        };
        out.model(folder, model, painted(carModel(), "body", carBody(k)));
        out.model(folder, levels, painted(carLevels(), "car", carBody(k) + "lod"));
        out.add(folder + "/textures", paint + ".tga", carPaint(car.body, car.stripe));
        out.add(folder, std::string(car.name) + ".vue", bytesOf(writeVUE(carRun(k, grid))));
        cars += std::string("[") + car.name + "]\n{\n    [geometry]\n    {\n        3ds = " + model + "\n    }\n"
                "    [animation]\n    {\n        index = 0\n        vue = " + car.name + "\n        fps = 20\n"
                "        looping = FALSE\n        tr-only = TRUE\n    }\n" + carMaterials(model, paint, carBody(k)) + "}\n\n"
                + carLevelsBlock(car.name, levels);
    }
    out.add(folder, "race.kf", bytesOf(cars));

    out.add(folder, "nothing.3ds", write3DS(SceneModel{}));
    std::string cameras = "; Camera paths: each a keyframe object with a camera track.\n";
    const auto camera = [&](const std::string& name, const std::vector<VueFrame>& track) {
        out.add(folder, name + ".vue", bytesOf(writeVUE(track)));
        cameras += cameraObject(name, static_cast<int>(Race::CAMERA_FPS));
    };
    camera("cam_chase", chaseTrack(grid));
    if (grid > 0) {
        camera("cam_grid", gridTrack());
        for (const TracksideShot& shot : TRACKSIDE)
            camera(shot.name, tracksideTrack(grid, shot.frame / Race::CAMERA_FPS, shot.ahead, shot.lateral, shot.height));
    }
    out.add(folder, "cameras.kf", bytesOf(cameras));

    out.add(folder, "sky.kf",
            bytesOf("; The low sun ahead of the cars.\n"
                    + lightObject(out, folder, "sky", "sun", {"Sun", SUN, 1.0f, 0.95f, 0.85f}, Race::SECONDS,
                                  static_cast<int>(Race::CAMERA_FPS))));
}

// --- scene scripts ------------------------------------------------------------------------------

ScriptText cameraCut(const std::string& name, int frame, const std::string& target)
{
    return ScriptText(name)
        .key("FrameSourceObject", "cam_chase")
        .key("Frame", frame)
        .key("Target", target)
        .key("AnimFrame", frame)
        .flag("ActivateCamera", true);
}

// The race as a scene item; `endFrame` -1 runs the whole camera path.
ScriptText raceItem(const std::string& name, int endFrame, const std::vector<ScriptText>& cuts, const RaceOpening& start,
                    bool transitions)
{
    const double grid = start.gridSeconds, gridFrames = grid * Race::CAMERA_FPS;
    ScriptText item(name);
    item.add(ScriptText("properties")
                 .key("ObjectDirectory", start.folder)
                 .flag("Overlay", false)
                 .triple("FogColor", 185, 200, 215)
                 .key("FogCoeff", 0.04)
                 // The speed needle hangs 0.54 in front of the eye, over the dial.
                 .key("FrontPlane", 0.25)
                 .key("BackPlane", 700.0)
                 .triple("AmbientLight", 110, 110, 110)
                 .triple("ClearingColor", 185, 200, 215)
                 .key("FOV", 90.0)
                 .key("StartCamera", start.camera)
                 .key("StartCameraIndex", 0)
                 .key("Looping", 0)
                 .key("EndFrame", endFrame));
    for (const ScriptText& cut : cuts)
        item.add(cut);
    item.add(ScriptText("light_sun")
                 .key("Target", "Sun")
                 .key("Falloff", 3000.0)
                 .key("Hotspot", 2000.0)
                 .key("Brightness", 0.8)
                 .flag("LensReflection", true));
    item.add(ScriptText("fog_scenery").key("Target", "scenery"));
    for (int k = 0; k < Race::CARS; ++k)
        item.add(ScriptText("lod_body" + std::to_string(k))
                     .key("TargetMesh", carBody(k))
                     .key("SourceMesh", carBody(k) + "lod")
                     .key("LodBias", 0.5));
    // Track, ground and trees: the levels share the LOD range (the back plane less 500) out, the
    // last one beyond it.
    for (const std::string& mesh : lodMeshes())
        item.add(ScriptText("lod_" + mesh)
                     .key("TargetMesh", mesh)
                     .key("SourceMesh", mesh + "lod")
                     .key("LodBias", start.sceneryLodBias));
    // The grid crew leaves as the race starts (at once in a rolling start).
    item.add(ScriptText("fade_gridcrew")
                 .key("Target", "gridcrew")
                 .key("StartFrame", static_cast<int>(gridFrames))
                 .key("EndFrame", static_cast<int>(gridFrames) + (grid > 0 ? 20 : 1))
                 .key("StartVertexAlpha", 1.0)
                 .key("EndVertexAlpha", 0.0));
    item.add(ScriptText("flash_start")
                 .key("StartFrame", gridFrames + 10.0)
                 .key("MiddleFrame", gridFrames + 12.0)
                 .key("EndFrame", gridFrames + 22.0)
                 .triple("Color", 255, 250, 235)
                 .key("AlphaMode", "ADD"));
    // Smoke from the player's rear wheel after a second, three puffs of six seconds; sparks from
    // under the tail of the car ahead.
    item.add(ScriptText("particle_smoke")
                 .key("File", "particles\\smoke.rps")
                 .key("Target", "racer")
                 .key("MeshName", "wheel_rl")
                 .key("Delay", grid + 1.0)
                 .key("ResetTimeOut", 6.0)
                 .key("Repeat", 3));
    item.add(ScriptText("particle_sparks")
                 .key("File", "particles\\spark.rps")
                 .key("Target", "rival")
                 .key("MeshName", carBody(1))
                 .triple("Position", -2.1, 0.15, 0.0));
    item.add(ScriptText("uvanimation_board")
                 .key("Target", "circuit")
                 .key("MeshName", BOARD_MESH)
                 .key("USpeed", 0.25)
                 .key("Layer", 0));
    item.add(ScriptText("hide_flag")
                 .key("Frame", gridFrames + 150.0)
                 .flag("Visible", false)
                 .key("Target", "scenery")
                 .key("MeshName", "flag"));
    // The start lights: out from the first frame; on the grid one more lights every second and
    // all go out at the start.
    for (int k = 0; k < START_LIGHTS; ++k) {
        const auto light = [&](const char* when, double frame, bool visible) {
            item.add(ScriptText("hide_" + startLight(k) + when)
                         .key("Frame", frame)
                         .flag("Visible", visible)
                         .key("Target", "gantry")
                         .key("MeshName", startLight(k)));
        };
        light("_out", 0.0, false);
        if (start.gridSeconds > START_LIGHTS) {
            light("_on", (k + 1) * Race::CAMERA_FPS, true);
            light("_go", gridFrames, false);
        }
    }
    if (transitions) {
        item.add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1));
        item.add(ScriptText("transitionout").key("Duration", 1.0).key("Effect", 5));
    }
    return item;
}

void gameScene1(SceneOutput& out)
{
    out.add(GAME1_FOLDER, "gamescene1.txt",
            bytesOf(writeScript({raceItem("animation_race", static_cast<int>(Race::GAME_SECONDS * Race::CAMERA_FPS), {},
                                          RACING, true)},
                                "Game 1: twenty seconds behind the player's car, down the main straight, through "
                                "turn one, the long sweeper and the esses.")));
    std::vector<ScriptText> demoCuts;
    for (const TracksideShot& shot : TRACKSIDE)
        demoCuts.push_back(cameraCut(std::string("sync_") + (shot.name + 4), shot.frame, shot.name));
    out.add(GAME1_FOLDER, "gamescene1_demo.txt",
            bytesOf(writeScript({raceItem("animation_race", -1, demoCuts, FROM_THE_GRID, true)},
                                "Game 1 as the demo shows it: six seconds on the grid under the start lights, "
                                "then the race from the trackside, 30 seconds.")));
    out.add(GAME1_FOLDER, "gamescene_cpu.txt",
            bytesOf(writeScript({raceItem("animation_cpu", static_cast<int>(Race::CPU_SECONDS * Race::CAMERA_FPS), {},
                                          RACING, false)},
                                "The CPU test's scene: the race behind the player's car, 22 seconds.")));
    addLensPictures(out, GAME1_FOLDER);
}

}  // namespace

// The player's car (0) runs fourth, with three cars ahead in sight.
const Race::Car Race::cars[Race::CARS] = {
    {"racer", G_Color(200, 28, 32), G_Color(235, 235, 235)},   {"rival", G_Color(25, 60, 190), G_Color(250, 210, 30)},
    {"rival2", G_Color(20, 140, 60), G_Color(240, 240, 240)},  {"rival3", G_Color(235, 200, 20), G_Color(20, 20, 20)},
    {"rival4", G_Color(230, 230, 235), G_Color(30, 70, 200)},  {"rival5", G_Color(240, 110, 10), G_Color(15, 15, 15)},
};

CarPose Race::pose(int car, double seconds, double gridSeconds)
{
    return RaceRun::pose(car, seconds, gridSeconds > 0 ? RaceStart::GRID : RaceStart::ROLLING, gridSeconds);
}

void addGameScenes(SceneOutput& out)
{
    raceObjects(out, GAME1_RACE, RACING.gridSeconds);
    raceObjects(out, GAME1_DEMO_RACE, FROM_THE_GRID.gridSeconds);
    gameScene1(out);
    addWalkScene(out);
    addDemoScenes(out);
}
