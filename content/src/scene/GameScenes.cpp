#include "GameScenes.h"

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

// --- the scenery around the track piece -------------------------------------------------------

enum SceneryMaterial { GROUND, ROAD, STAND, TREE, BARK, BANNER, CROWD };

double hillHeight(double x, double y)
{
    const double side = std::clamp((std::fabs(y) - 40.0) / 70.0, 0.0, 1.0);
    return side * side * (14.0 + 9.0 * std::sin(x / 37.0) * std::cos(y / 53.0)) - 0.15;
}

SceneMesh ground()
{
    SceneMesh mesh;
    mesh.name = "ground";
    constexpr int CELLS = 72;
    constexpr double EXTENT = 260.0, TILE = 1.0 / 16.0;
    for (int j = 0; j <= CELLS; ++j)
        for (int i = 0; i <= CELLS; ++i) {
            const double x = -EXTENT + 2 * EXTENT * i / CELLS, y = -EXTENT + 2 * EXTENT * j / CELLS;
            mesh.addVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(hillHeight(x, y)));
        }
    const auto at = [](int i, int j) { return j * (CELLS + 1) + i; };
    for (int j = 0; j < CELLS; ++j)
        for (int i = 0; i < CELLS; ++i) {
            const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const auto uv = [&mesh](int v, float& u, float& w) {
                u = mesh.positions[static_cast<size_t>(v)].x * static_cast<float>(TILE);
                w = mesh.positions[static_cast<size_t>(v)].y * static_cast<float>(TILE);
            };
            float u[3], v[3];
            uv(a, u[0], v[0]), uv(b, u[1], v[1]), uv(c, u[2], v[2]);
            mesh.addFace(a, b, c, 1, GROUND, u, v);
            uv(a, u[0], v[0]), uv(c, u[1], v[1]), uv(d, u[2], v[2]);
            mesh.addFace(a, c, d, 1, GROUND, u, v);
        }
    return mesh;
}

SceneModel sceneryModel()
{
    SceneModel model;
    model.materials = {{"ground", "grass.jpg"}, {"road", "asphalt.jpg"}, {"stand", "stand.tga"},
                       {"tree", "tree.tga"},    {"bark", "post.tga"},    {"banner", "banner.tga"},
                       {"crowd", "crowd.tga"}};
    model.meshes.push_back(ground());

    SceneMesh road;
    road.name = "roadway";
    for (float sign : {-1.0f, 1.0f}) {
        const float x0 = sign * 24.0f, x1 = sign * 258.0f;
        addPolygon(road, {{std::min(x0, x1), -4, 0}, {std::max(x0, x1), -4, 0}, {std::max(x0, x1), 4, 0}, {std::min(x0, x1), 4, 0}},
                   {0, 0, 1}, 1, ROAD, 0.125f);
    }
    model.meshes.push_back(road);

    SceneMesh stands;
    stands.name = "stands";
    for (int tier = 0; tier < 6; ++tier) {
        const float y0 = 13.0f + static_cast<float>(tier) * 1.4f;
        addBox(stands, {-62.0f, y0, -0.15f}, {-22.0f, y0 + 1.4f, 0.8f + static_cast<float>(tier) * 0.9f}, STAND, 0.25f);
    }
    addBox(stands, {-62.0f, 21.4f, -0.15f}, {-22.0f, 22.0f, 8.5f}, STAND, 0.25f);
    model.meshes.push_back(stands);

    // The crowd: a spectator on every seat of every tier, some standing, in their shirts.
    SceneMesh crowd;
    crowd.name = "crowd";
    Noise people{71};
    for (int tier = 0; tier < 6; ++tier) {
        const float y0 = 13.0f + static_cast<float>(tier) * 1.4f + 0.45f;
        const float seat = 0.8f + static_cast<float>(tier) * 0.9f;
        for (float x = -61.6f; x < -22.4f; x += 0.46f) {
            const float height = 0.7f + people.next() * 0.5f, lean = (people.next() - 0.5f) * 0.12f;
            addBox(crowd, {x + lean, y0, seat}, {x + lean + 0.34f, y0 + 0.3f, seat + height}, CROWD, 0.9f);
        }
    }
    model.meshes.push_back(crowd);

    SceneMesh trees;
    trees.name = "trees";
    Noise noise{29};
    for (int t = 0; t < 84; ++t) {
        const float side = t % 2 ? 1.0f : -1.0f;
        const float x = -245.0f + static_cast<float>(t) * 5.9f + noise.next() * 5.0f;
        const float y = side * (18.0f + noise.next() * 30.0f);
        if (x > -66 && x < -18 && side > 0)
            continue;  // the stands stand there
        const float h = 5.0f + noise.next() * 4.0f, z = static_cast<float>(hillHeight(x, y));
        addBox(trees, {x - 0.3f, y - 0.3f, z}, {x + 0.3f, y + 0.3f, z + 1.6f}, BARK, 0.5f);
        const Vec3 top(x, y, z + h);
        const Vec3 base[4] = {{x - 2.2f, y - 2.2f, z + 1.4f}, {x + 2.2f, y - 2.2f, z + 1.4f},
                              {x + 2.2f, y + 2.2f, z + 1.4f}, {x - 2.2f, y + 2.2f, z + 1.4f}};
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = base[k];
            const Vec3& q = base[(k + 1) % 4];
            const Vec3 mid((p.x + q.x) * 0.5f - x, (p.y + q.y) * 0.5f - y, 0.6f);
            addPolygon(trees, {p, q, top}, mid, 2, TREE, 0.3f);
        }
    }
    model.meshes.push_back(trees);

    SceneMesh flag;
    flag.name = "flag";
    addBox(flag, {-190.0f, 6.0f, 0.0f}, {-189.85f, 6.15f, 6.0f}, BARK, 0.5f);
    addPolygon(flag, {{-189.9f, 6.1f, 4.2f}, {-187.0f, 6.1f, 4.2f}, {-187.0f, 6.1f, 6.0f}, {-189.9f, 6.1f, 6.0f}},
               {0, -1, 0}, 4, BANNER, 0.3f);
    model.meshes.push_back(flag);
    return model;
}

constexpr int START_LIGHTS = 5;

std::string startLight(int k)
{
    return "startlight" + std::to_string(k + 1);
}

// The start gantry over the road, an object of its own so that a fade can take it away.
SceneModel gantryModel()
{
    SceneModel model;
    model.materials = {{"bark", "post.tga"}, {"banner", "banner.tga"}, {"startlight", "startlit.tga"}};
    constexpr int BARK = 0, BANNER = 1, LIGHT = 2;
    SceneMesh gantry;
    gantry.name = "gantry";
    addBox(gantry, {-201.0f, -6.0f, 0.0f}, {-200.4f, -5.4f, 7.0f}, BARK, 0.5f);
    addBox(gantry, {-201.0f, 5.4f, 0.0f}, {-200.4f, 6.0f, 7.0f}, BARK, 0.5f);
    addBox(gantry, {-201.2f, -6.0f, 5.6f}, {-200.2f, 6.0f, 7.2f}, BANNER, 0.0f);
    for (SceneFace& f : gantry.faces)
        if (f.material == BANNER)
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = gantry.positions[static_cast<size_t>(f.corners[k])];
                f.u[k] = (p.y + 6.0f) / 12.0f;
                f.v[k] = (7.2f - p.z) / 1.6f;
            }

    model.meshes.push_back(gantry);
    // The start lights under the beam, facing the grid: each a mesh of its own, shown and hidden
    // by the scripts.
    for (int k = 0; k < START_LIGHTS; ++k) {
        SceneMesh light;
        light.name = startLight(k);
        const float y = -2.0f + static_cast<float>(k);
        addBox(light, {-201.35f, y - 0.4f, 4.6f}, {-201.2f, y + 0.4f, 5.5f}, LIGHT, 1.1f);
        model.meshes.push_back(light);
    }
    return model;
}

void sceneryFiles(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "scenery", sceneryModel());
    out.model(folder, "gantry", gantryModel());
    const std::string textures = folder + "/textures";
    out.add(textures, "stand.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Rows of seats with spectators in many colours.
        Noise noise{x * 131u + y * 977u};
        if (y % 8 < 2)
            return G_Color(90, 90, 96);
        const float n = noise.next();
        return n < 0.5f ? G_Color(clampByte(80 + n * 300), clampByte(60 + n * 200), clampByte(160 - n * 100))
                        : G_Color(clampByte(200 * n), clampByte(40 + 60 * n), 40);
    })));
    out.add(textures, "tree.tga", tga(noisy(32, 41, 40, 105, 45, 50)));
    out.add(textures, "startlit.tga", tga(picture(32, [](unsigned x, unsigned y) {
        // A lit red lamp in a black housing.
        const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 16.0f;
        return r > 0.85f ? G_Color(15, 15, 15) : G_Color(255, clampByte(200 * (1 - r) * (1 - r)), clampByte(60 * (1 - r)));
    })));
    out.add(textures, "crowd.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Shirts in blocks of many colours, faces and hair along the top of each block.
        static const G_Color shirts[8] = {{200, 30, 30}, {240, 240, 240}, {30, 80, 200}, {250, 200, 20},
                                          {30, 140, 60}, {20, 20, 25},    {240, 120, 20}, {150, 60, 170}};
        Noise noise{(x / 6) * 977u + (y / 12) * 131u + 7u};
        const float n = noise.next();
        if (y % 12 < 3)
            return n < 0.3f ? G_Color(60, 40, 25) : G_Color(225, 180, 150);
        return shirts[static_cast<int>(n * 8.0f) % 8];
    })));
    out.add(textures, "banner.tga", tga(picture(64, [](unsigned x, unsigned y) {
        const bool check = ((x / 8) + (y / 8)) % 2 == 0;
        return y < 20 ? G_Color(200, 30, 30) : check ? G_Color(20, 20, 20) : G_Color(240, 240, 240);
    })));
}

// --- cars, cameras and the sun ------------------------------------------------------------------

// Car k's body mesh.
std::string carBody(int k)
{
    return "body" + std::to_string(k);
}

// The car stands on its grid slot for `grid` seconds, then races.
std::vector<VueFrame> carRun(const Race::Car& car, int k, double grid)
{
    const SceneModel model = carModel();
    std::vector<VueFrame> out(static_cast<size_t>(frames(Race::CAR_FPS)));
    for (size_t f = 0; f < out.size(); ++f) {
        const double t = static_cast<double>(f) / Race::CAR_FPS;
        const double along = Race::x(car, std::max(0.0, t - grid));
        const double angle = (along - Race::x(car, 0)) / CarLap::WHEEL_RADIUS;
        for (const SceneMesh& mesh : model.meshes) {
            const bool wheel = mesh.name.rfind("wheel", 0) == 0;
            Matrix3 spin;
            if (wheel) {
                const auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
                spin = Matrix3(c, 0, -s, 0, 1, 0, s, 0, c);
            }
            const std::string name = mesh.name == "body" ? carBody(k) : mesh.name;
            out[f].transforms.push_back({name, spin, mesh.pivot + vec(along, car.lane, 0)});
        }
    }
    return out;
}

struct CameraShot {
    Vec3 (*eye)(double t, const Vec3& car);
    Vec3 (*target)(double t, const Vec3& car);
};

std::vector<VueFrame> cameraTrack(const CameraShot& shot, double grid)
{
    const auto car = [grid](double t) { return vec(Race::racerX(std::max(0.0, t - grid)), Race::LANE, 0); };
    return cameraPath([&](double t) { return shot.eye(t, car(t)); }, [&](double t) { return shot.target(t, car(t)); },
                      Race::SECONDS, Race::CAMERA_FPS);
}

// Behind and above the leading car, looking down the road towards the sun.
const CameraShot CHASE = {[](double, const Vec3& c) { return c + vec(-10, 2.5, 3.0); },
                          [](double, const Vec3& c) { return c + vec(6, -0.8, 0.8); }};
// A helicopter high on the left, drifting in.
const CameraShot HIGH = {[](double t, const Vec3& c) { return c + vec(-22 + t, 28 - t, 20 - t * 0.5); },
                         [](double, const Vec3& c) { return c + vec(6, 0, 0); }};
// A marshal's post beside the track piece, panning with the cars.
const CameraShot SIDE = {[](double, const Vec3&) { return vec(6, -14, 1.7); },
                         [](double, const Vec3& c) { return c + vec(0, -1.8, 0.6); }};
// Low ahead of the cars, looking back at them.
const CameraShot LOW = {[](double, const Vec3& c) { return c + vec(9, -3.5, 0.55); },
                        [](double, const Vec3& c) { return c + vec(-2, -1.8, 0.7); }};
// Beside the grid, looking along it to the start lights.
const CameraShot GRID = {[](double t, const Vec3&) { return vec(-217 + 0.4 * t, -7.5, 2.4); },
                         [](double, const Vec3&) { return vec(-201, 0.5, 4.2); }};

const Vec3 SUN = vec(640, 0, 60);

// The race's objects in a folder; the cars wait `grid` seconds on the grid first.
void raceObjects(SceneOutput& out, const std::string& folder, double grid)
{
    addCarFiles(out, folder);
    addTrackFiles(out, folder);
    sceneryFiles(out, folder);
    out.add(folder, "track.kf", bytesOf(trackScript()));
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
        out.add(folder, std::string(car.name) + ".vue", bytesOf(writeVUE(carRun(car, k, grid))));
        cars += std::string("[") + car.name + "]\n{\n    [geometry]\n    {\n        3ds = " + model + "\n    }\n"
                "    [animation]\n    {\n        index = 0\n        vue = " + car.name + "\n        fps = 20\n"
                "        looping = FALSE\n        tr-only = TRUE\n    }\n" + carMaterials(model, paint, carBody(k)) + "}\n\n"
                + carLevelsBlock(car.name, levels);
    }
    out.add(folder, "race.kf", bytesOf(cars));
    out.add(folder, "scenery.kf",
            bytesOf(writeScript({ScriptText("scenery")
                                     .add(ScriptText("geometry").key("3ds", "scenery"))
                                     .add(ScriptText("materials")
                                              .add(ScriptText("source").key("qzs", "scenery").key("textures", "textures\\"))
                                              .add(ScriptText("apply").key("object", "*").flag("fogging", true))),
                                 ScriptText("gantry")
                                     .add(ScriptText("geometry").key("3ds", "gantry"))
                                     .add(ScriptText("materials")
                                              .add(ScriptText("source").key("qzs", "gantry").key("textures", "textures\\"))
                                              .add(ScriptText("apply").key("object", "*").flag("fogging", true)))},
                                "Ground, hills, the long straight, stands, trees and a flag; the start gantry.")));

    out.add(folder, "nothing.3ds", write3DS(SceneModel{}));
    std::string cameras = "; Camera paths: each a keyframe object with a camera track.\n";
    const std::pair<const char*, const CameraShot*> shots[] = {
        {"cam_chase", &CHASE}, {"cam_high", &HIGH}, {"cam_side", &SIDE}, {"cam_low", &LOW}, {"cam_grid", &GRID}};
    for (const auto& [name, shot] : shots) {
        out.add(folder, std::string(name) + ".vue", bytesOf(writeVUE(cameraTrack(*shot, grid))));
        cameras += cameraObject(name, static_cast<int>(Race::CAMERA_FPS));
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

// How a race item starts: its objects' folder, the seconds on the grid under the start lights
// (0: racing from the first frame) and the first camera.
struct RaceStart {
    const char* folder;
    int gridSeconds;
    const char* camera;
};
const RaceStart RACING = {"race", 0, "cam_chase"};
const RaceStart FROM_THE_GRID = {"race_demo", 6, "cam_grid"};

// The race as a scene item; `endFrame` -1 runs the whole camera path.
ScriptText raceItem(const std::string& name, int endFrame, const std::vector<ScriptText>& cuts, const RaceStart& start)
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
                 .key("BackPlane", 560.0)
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
    item.add(ScriptText("fade_gantry")
                 .key("Target", "gantry")
                 .key("StartFrame", static_cast<int>(gridFrames))
                 .key("EndFrame", static_cast<int>(gridFrames) + 100)
                 .key("StartVertexAlpha", 1.0)
                 .key("EndVertexAlpha", 0.0));
    item.add(ScriptText("flash_start")
                 .key("StartFrame", gridFrames + 10.0)
                 .key("MiddleFrame", gridFrames + 12.0)
                 .key("EndFrame", gridFrames + 22.0)
                 .triple("Color", 255, 250, 235)
                 .key("AlphaMode", "ADD"));
    // Smoke from the leader's rear wheel after a second, three puffs of six seconds; sparks from
    // under the rival's tail.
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
                 .key("Target", "track")
                 .key("MeshName", "board")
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
    item.add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1));
    item.add(ScriptText("transitionout").key("Duration", 1.5).key("Effect", 5));
    return item;
}

void gameScene1(SceneOutput& out)
{
    const std::vector<ScriptText> cuts = {cameraCut("sync_high", 60, "cam_high"), cameraCut("sync_side", 120, "cam_side"),
                                          cameraCut("sync_low", 180, "cam_low")};
    out.add(GAME1_FOLDER, "gamescene1.txt",
            bytesOf(writeScript({raceItem("animation_race", 240, cuts, RACING)},
                                "Game 1: six cars down the long straight past the stands, 24 seconds.")));
    const std::vector<ScriptText> demoCuts = {
        cameraCut("sync_low", 60, "cam_low"), cameraCut("sync_side", 120, "cam_side"),
        cameraCut("sync_high", 180, "cam_high"), cameraCut("sync_chase", 240, "cam_chase")};
    out.add(GAME1_FOLDER, "gamescene1_demo.txt",
            bytesOf(writeScript({raceItem("animation_race", -1, demoCuts, FROM_THE_GRID)},
                                "Game 1 as the demo shows it: six seconds on the grid under the start lights, "
                                "then the race from the trackside, 30 seconds.")));
    out.add(GAME1_FOLDER, "gamescene_cpu.txt",
            bytesOf(writeScript({raceItem("animation_cpu", 220,
                                          {cameraCut("sync_high", 20, "cam_high"), cameraCut("sync_side", 110, "cam_side")},
                                          RACING)},
                                "The CPU test's scene: the race seen from far, 22 seconds.")));
    addLensPictures(out, GAME1_FOLDER);
}

}  // namespace

// Never closer than a car's length to the car ahead in the lane during the 30 seconds; at 6 s
// three cars run ahead of the chase camera.
const Race::Car Race::cars[Race::CARS] = {
    {"racer", -225.0, 15.0, Race::LANE, G_Color(200, 28, 32), G_Color(235, 235, 235)},
    {"rival", -229.0, 14.8, -Race::LANE, G_Color(25, 60, 190), G_Color(250, 210, 30)},
    {"rival2", -213.0, 14.8, Race::LANE, G_Color(20, 140, 60), G_Color(240, 240, 240)},
    {"rival3", -205.0, 14.9, -Race::LANE, G_Color(235, 200, 20), G_Color(20, 20, 20)},
    {"rival4", -236.0, 15.1, Race::LANE, G_Color(230, 230, 235), G_Color(30, 70, 200)},
    {"rival5", -244.0, 15.0, -Race::LANE, G_Color(240, 110, 10), G_Color(15, 15, 15)},
};

void addGameScenes(SceneOutput& out)
{
    raceObjects(out, GAME1_RACE, RACING.gridSeconds);
    raceObjects(out, GAME1_DEMO_RACE, FROM_THE_GRID.gridSeconds);
    gameScene1(out);
    addWalkScene(out);
    addDemoScenes(out);
}
