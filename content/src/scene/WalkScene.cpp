#include "WalkScene.h"

#include "GameScenes.h"
#include "LevelContent.h"
#include "SceneContent.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "WriterScript.h"
#include "WriterVUE.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979;

Vec3 vec(double x, double y, double z)
{
    return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Engine axes (y up) as 3D Studio's (z up).
Vec3 studio(double x, double y, double z)
{
    return vec(x, z, y);
}

Vec3 studio(const WorldVector& v)
{
    return studio(v[0], v[1], v[2]);
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 unit(const Vec3& v)
{
    const float length = std::sqrt(Vec3::dot(v, v));
    return length > 0 ? v * (1.0f / length) : v;
}

// --- the walk ----------------------------------------------------------------------------------------

constexpr double WALK_SECONDS = 30;
constexpr int WALK_FPS = static_cast<int>(Race::CAMERA_FPS);

// The walker's eye (3D Studio axes) at second t: the level's path with a step's bob.
struct View {
    Vec3 eye, target;
};

View walkAt(double t)
{
    const LevelCameraKey key = levelCameraAt(static_cast<float>(t));
    const double bob = 0.03 * std::sin(t * 7.0);
    return {studio(key.eye[0], key.eye[1] + bob, key.eye[2]), studio(key.target)};
}

// The player's shots at the sentry, camera frames (10 a second).
constexpr int SHOTS[] = {124, 128, 132};

// --- solids ------------------------------------------------------------------------------------------

// Unit axes about a direction d: e1, e2 and d right-handed, so that rings run counter-clockwise
// seen from where d points.
struct Frame {
    Vec3 e1, e2, d;
};

Frame frameAlong(const Vec3& axis)
{
    const Vec3 d = unit(axis);
    const Vec3 helper = std::fabs(d.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    const Vec3 e1 = unit(cross(helper, d));
    return {e1, cross(d, e1), d};
}

// A surface of revolution round the axis through `centre` along `axis`: at each of the profile's
// (radius, height) points a ring of `sides`; quads between neighbouring rings, one smoothing
// group. u runs round (uRepeat times), v along the profile.
void addLathe(SceneMesh& mesh, const Vec3& centre, const Vec3& axis, const std::vector<std::pair<float, float>>& profile,
              int sides, int material, float uRepeat, uint32_t smoothing = 1)
{
    const Frame f = frameAlong(axis);
    std::vector<std::vector<int>> rings;
    for (const auto& [radius, height] : profile) {
        std::vector<int>& ring = rings.emplace_back();
        for (int k = 0; k <= sides; ++k) {
            const double a = 2 * PI * k / sides;
            const Vec3 p = centre + f.d * height + (f.e1 * static_cast<float>(std::cos(a)) + f.e2 * static_cast<float>(std::sin(a))) * radius;
            ring.push_back(mesh.addVertex(p.x, p.y, p.z));
        }
    }
    for (size_t j = 0; j + 1 < rings.size(); ++j)
        for (int k = 0; k < sides; ++k) {
            const size_t n = static_cast<size_t>(k);
            const float u0 = uRepeat * static_cast<float>(k) / static_cast<float>(sides);
            const float u1 = uRepeat * static_cast<float>(k + 1) / static_cast<float>(sides);
            const float v0 = static_cast<float>(j) / static_cast<float>(rings.size() - 1);
            const float v1 = static_cast<float>(j + 1) / static_cast<float>(rings.size() - 1);
            mesh.addFace(rings[j][n], rings[j][n + 1], rings[j + 1][n + 1], smoothing, material, {u0, u1, u1}, {v0, v0, v1});
            mesh.addFace(rings[j][n], rings[j + 1][n + 1], rings[j + 1][n], smoothing, material, {u0, u1, u0}, {v0, v1, v1});
        }
}

// A closed cylinder from a to b.
void addCylinder(SceneMesh& mesh, const Vec3& a, const Vec3& b, float radius, int sides, int material, float uRepeat = 1)
{
    const float length = std::sqrt(Vec3::dot(b - a, b - a));
    addLathe(mesh, a, b - a, {{0.0f, 0.0f}, {radius, 0.0f}, {radius, length}, {0.0f, length}}, sides, material, uRepeat);
}

// A torus round the axis: `rings` segments round its tube.
void addTorus(SceneMesh& mesh, const Vec3& centre, const Vec3& axis, float major, float minor, int sides, int rings,
              int material)
{
    std::vector<std::pair<float, float>> profile;
    for (int j = 0; j <= rings; ++j) {
        const double a = -PI + 2 * PI * j / rings;
        profile.push_back({major + minor * static_cast<float>(std::cos(a)), minor * static_cast<float>(std::sin(-a))});
    }
    addLathe(mesh, centre, axis, profile, sides, material, 4);
}

// A sphere: latitude rings between the poles.
void addSphere(SceneMesh& mesh, const Vec3& centre, float radius, int sides, int rings, int material)
{
    std::vector<std::pair<float, float>> profile;
    for (int j = 0; j <= rings; ++j) {
        const double a = -PI / 2 + PI * j / rings;
        profile.push_back({radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a))});
    }
    addLathe(mesh, centre, {0, 0, 1}, profile, sides, material, 2);
}

// Every face also seen from behind, as a face of its own: the additive sheets (flames, flashes,
// fields) are crossed planes and shells that the eye sees from either side.
void addBacks(SceneMesh& mesh)
{
    const size_t faces = mesh.faces.size();
    for (size_t i = 0; i < faces; ++i) {
        const SceneFace f = mesh.faces[i];
        mesh.addFace(f.corners[0], f.corners[2], f.corners[1], f.smoothing, f.material, {f.u[0], f.u[2], f.u[1]},
                     {f.v[0], f.v[2], f.v[1]});
    }
}

// A textured picture for the walk's objects (64 x 64 unless given).
void texture(SceneOutput& out, const std::string& folder, const std::string& name,
             const std::function<G_Color(unsigned, unsigned)>& paint, unsigned size = 64)
{
    out.add(folder + "/textures", name, tga(picture(size, paint)));
}

// A .kf block of an object from "<name>.3ds"/"<name>.qzs": the listed meshes are drawn added and
// unlit (their back faces are geometry of their own), the rest as they are; optionally played
// from "<name>.vue".
struct Apply {
    std::string object;
    bool additive = false;
};

ScriptText objectBlock(const std::string& block, const std::string& name, const std::vector<Apply>& special, bool animated,
                       const std::vector<ScriptText>& extra = {})
{
    ScriptText materials("materials");
    materials.add(ScriptText("source").key("qzs", name).key("textures", "textures\\"));
    for (const Apply& a : special) {
        ScriptText apply("apply");
        apply.key("object", a.object);
        if (a.additive)
            apply.key("alphamode", "additive").key("shading", "none");
        materials.add(apply);
    }
    materials.add(ScriptText("apply").key("object", "*"));
    for (const ScriptText& e : extra)
        materials.add(e);
    ScriptText out(block);
    out.add(ScriptText("geometry").key("3ds", name));
    if (animated)
        out.add(ScriptText("animation").key("index", 0).key("vue", name).key("fps", WALK_FPS).flag("tr-only", true));
    out.add(materials);
    return out;
}

// --- the player's weapon -------------------------------------------------------------------------

// Modelled about the eye in the view's axes (x right, y forward, z up): a rifle low on the right,
// its muzzle flash a star of three crossed planes ahead of the barrel.
SceneModel weaponModel()
{
    enum { GUN, STEEL, FLASH, SLEEVE, GLOVE };
    SceneModel model;
    model.materials = {{"gunbody", "gunbody.tga"}, {"gunsteel", "gunsteel.tga"}, {"flash", "flash.tga"},
                       {"sleeve", "sleeve.tga"},   {"glove", "glove.tga"}};
    SceneMesh gun;
    gun.name = "gun";
    const float x = 0.17f, z = -0.19f;
    addBox(gun, {x - 0.035f, 0.45f, z - 0.06f}, {x + 0.035f, 0.74f, z + 0.025f}, GUN, 3.0f);   // receiver
    addBox(gun, {x - 0.025f, 0.50f, z - 0.19f}, {x + 0.025f, 0.56f, z - 0.06f}, GUN, 3.0f);    // grip
    addBox(gun, {x - 0.022f, 0.60f, z - 0.15f}, {x + 0.022f, 0.65f, z - 0.06f}, STEEL, 3.0f);  // magazine
    addBox(gun, {x - 0.01f, 0.52f, z + 0.025f}, {x + 0.01f, 0.70f, z + 0.05f}, STEEL, 3.0f);   // sight rail
    addCylinder(gun, {x, 0.70f, z}, {x, 1.02f, z}, 0.017f, 16, STEEL, 2);                      // barrel
    addCylinder(gun, {x, 0.68f, z - 0.035f}, {x, 0.92f, z - 0.035f}, 0.012f, 12, STEEL, 2);   // gas tube
    for (float at : {0.78f, 0.86f, 0.94f})
        addTorus(gun, {x, at, z}, {0, 1, 0}, 0.024f, 0.006f, 16, 6, STEEL);                   // cooling rings
    addCylinder(gun, {x, 1.0f, z}, {x, 1.04f, z}, 0.024f, 16, STEEL, 1);                       // muzzle brake
    addLathe(gun, {x, 0.72f, z - 0.01f}, {0, 1, 0},
             {{0.0f, 0.0f}, {0.03f, 0.0f}, {0.034f, 0.02f}, {0.034f, 0.15f}, {0.03f, 0.17f}, {0.0f, 0.17f}}, 16, GUN, 2);  // handguard
    // The player's arms in sleeves and gloves: the left hand under the handguard, the right
    // on the grip, both coming from below the view.
    addSphere(gun, {x - 0.005f, 0.80f, z - 0.055f}, 0.036f, 12, 8, GLOVE);
    addSphere(gun, {x + 0.01f, 0.53f, z - 0.15f}, 0.04f, 12, 8, GLOVE);
    addLathe(gun, {x + 0.14f, 0.32f, z - 0.42f}, Vec3{-0.145f, 0.48f, 0.36f},
             {{0.0f, 0.0f}, {0.06f, 0.0f}, {0.055f, 0.3f}, {0.04f, 0.6f}, {0.0f, 0.64f}}, 14, SLEEVE, 1);
    addLathe(gun, {x + 0.16f, 0.26f, z - 0.40f}, Vec3{-0.15f, 0.27f, 0.25f},
             {{0.0f, 0.0f}, {0.065f, 0.0f}, {0.06f, 0.25f}, {0.045f, 0.38f}, {0.0f, 0.4f}}, 14, SLEEVE, 1);
    SceneMesh flash;
    flash.name = "muzzle";
    for (int k = 0; k < 3; ++k) {
        const double a = PI * k / 3;
        const Vec3 side = vec(std::cos(a), 0, std::sin(a)) * 0.1f;
        const Vec3 c0{x, 1.0f, z}, c1{x, 1.3f, z};
        addPolygon(flash, {c0 - side, c0 + side, c1 + side, c1 - side}, cross(side, {0, 1, 0}), 1, FLASH, 1.0f);
        // Across the plane the picture once, its hot middle a little ahead of the muzzle.
        for (size_t f = flash.faces.size() - 2; f < flash.faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                const Vec3& p = flash.positions[static_cast<size_t>(flash.faces[f].corners[c])];
                flash.faces[f].u[c] = Vec3::dot(p - c0, side) / (2 * Vec3::dot(side, side)) + 0.5f;
                flash.faces[f].v[c] = 0.2f + 0.8f * (p.y - 1.0f) / 0.3f;
            }
    }
    addBacks(flash);
    model.meshes = {gun, flash};
    return model;
}

// The weapon held before the eye: the view's axes as its rotation (rows right, forward, up in 3D
// Studio axes), at the eye, swaying a little with the steps and kicking back at each shot.
std::vector<VueFrame> weaponTrack()
{
    std::vector<VueFrame> out(static_cast<size_t>(WALK_SECONDS * WALK_FPS) + 1);
    for (size_t f = 0; f < out.size(); ++f) {
        const double t = static_cast<double>(f) / WALK_FPS;
        const View view = walkAt(t);
        const Vec3 forward = unit(view.target - view.eye);
        const Vec3 right = unit(cross(forward, {0, 0, 1}));
        const Vec3 up = cross(right, forward);
        double kick = 0;
        for (int shot : SHOTS)
            kick += static_cast<int>(f) == shot ? 0.05 : static_cast<int>(f) == shot + 1 ? 0.02 : 0.0;
        const Vec3 sway = right * static_cast<float>(0.012 * std::sin(t * 3.5)) + up * static_cast<float>(0.01 * std::sin(t * 7.0))
                          - forward * static_cast<float>(kick);
        M_Matrix3Template<float> rotation;
        rotation.row[0] = right;
        rotation.row[1] = forward;
        rotation.row[2] = up;
        out[f].transforms.push_back({"gun", rotation, view.eye + sway});
        out[f].transforms.push_back({"muzzle", rotation, view.eye + sway});
    }
    return out;
}

void addWeapon(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "weapon", weaponModel());
    out.add(folder, "weapon.vue", bytesOf(writeVUE(weaponTrack())));
    texture(out, folder, "gunbody.tga", [](unsigned x, unsigned y) {
        // Dark gunmetal plates with bright bevels and a worn grain.
        Noise n{x * 13u + y * 101u};
        const bool bevel = x < 2 || y < 2;
        const float v = (bevel ? 110.0f : 58.0f) + n.next() * 16 + 10.0f * std::sin(static_cast<float>(y) * 0.2f);
        return G_Color(clampByte(v), clampByte(v + 3), clampByte(v + 8));
    });
    texture(out, folder, "gunsteel.tga", [](unsigned x, unsigned y) {
        Noise n{x * 7u + y * 3u};
        const float v = 70 + 50 * std::sin(static_cast<float>(x) * 0.1f) * std::sin(static_cast<float>(x) * 0.1f) + n.next() * 12;
        return G_Color(clampByte(v), clampByte(v + 3), clampByte(v + 8));
    });
    texture(out, folder, "sleeve.tga", [](unsigned x, unsigned y) {
        // Olive drab cloth with a weave and folds.
        Noise n{x * 71u + y * 3u};
        const float fold = 0.85f + 0.15f * std::sin(static_cast<float>(y) * 0.3f + static_cast<float>(x) * 0.05f);
        const float weave = ((x + y) % 2) ? 1.0f : 0.92f;
        const float v = fold * weave * (0.9f + 0.2f * n.next());
        return G_Color(clampByte(78 * v), clampByte(84 * v), clampByte(52 * v));
    });
    texture(out, folder, "glove.tga", [](unsigned x, unsigned y) {
        Noise n{x * 5u + y * 41u};
        const float seam = (x % 16 == 0) ? 0.7f : 1.0f;
        const float v = seam * (0.85f + 0.3f * n.next());
        return G_Color(clampByte(52 * v), clampByte(40 * v), clampByte(30 * v));
    });
    texture(out, folder, "flash.tga", [](unsigned x, unsigned y) {
        // A hot white core fading through orange to black at the rim, with rays.
        const float dx = (static_cast<float>(x) - 31.5f) / 32.0f, dy = (static_cast<float>(y) - 31.5f) / 32.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float rays = 0.6f + 0.4f * std::cos(std::atan2(dy, dx) * 7.0f);
        const float v = std::pow(std::clamp(1.0f - r / (0.3f + 0.45f * rays), 0.0f, 1.0f), 1.5f);
        return G_Color(clampByte(v * 255 * 1.4f), clampByte(v * v * 230), clampByte(v * v * v * 140));
    });
}

// --- the sliding door into the reactor room ---------------------------------------------------------

constexpr double DOOR_OPENS = 24.5, DOOR_OPEN = 26.0;

std::vector<VueFrame> doorTrack(const Vec3& closed)
{
    std::vector<VueFrame> out(static_cast<size_t>(WALK_SECONDS * WALK_FPS) + 1);
    for (size_t f = 0; f < out.size(); ++f) {
        const double t = static_cast<double>(f) / WALK_FPS;
        const double u = std::clamp((t - DOOR_OPENS) / (DOOR_OPEN - DOOR_OPENS), 0.0, 1.0);
        const double slide = (LEVEL_DOOR_X1 - LEVEL_DOOR_X0 - 0.1) * u * u * (3 - 2 * u);
        out[f].transforms.push_back({"door", M_Matrix3Template<float>(), closed + vec(slide, 0, 0)});
    }
    return out;
}

void addDoor(SceneOutput& out, const std::string& folder)
{
    SceneModel model;
    model.materials = {{"door", "door.tga"}};
    SceneMesh door;
    door.name = "door";
    const Vec3 closed = studio(0.5f * (LEVEL_DOOR_X0 + LEVEL_DOOR_X1), 0, LEVEL_DOOR_Z);
    door.pivot = closed;
    const float half = 0.5f * (LEVEL_DOOR_X1 - LEVEL_DOOR_X0);
    addBox(door, studio(closed.x - half, 0, LEVEL_DOOR_Z - 0.04), studio(closed.x + half, LEVEL_DOOR_HEIGHT, LEVEL_DOOR_Z + 0.04),
           0, 0.0f);
    // Across the leaf: the picture once on each face.
    for (SceneFace& f : door.faces)
        for (int c = 0; c < 3; ++c) {
            const Vec3& p = door.positions[static_cast<size_t>(f.corners[c])];
            f.u[c] = (p.x - (closed.x - half)) / (2 * half);
            f.v[c] = 1.0f - p.z / static_cast<float>(LEVEL_DOOR_HEIGHT);
        }
    model.meshes.push_back(door);
    out.model(folder, "door", model);
    out.add(folder, "door.vue", bytesOf(writeVUE(doorTrack(closed))));
    texture(out, folder, "door.tga", [](unsigned x, unsigned y) {
        // Steel with ribs, a band of warning stripes across the middle.
        Noise n{x * 17u + y * 5u};
        if (y >= 28 && y < 36)
            return ((x + y) / 6) % 2 ? G_Color(215, 170, 30) : G_Color(30, 28, 25);
        const float rib = (y % 8) < 2 ? 1.25f : 1.0f;
        const float v = (85 + n.next() * 18) * rib * (x < 3 || x > 60 ? 0.6f : 1.0f);
        return G_Color(clampByte(v), clampByte(v + 4), clampByte(v + 10));
    });
}

// --- the dressing: pipes, barrels, consoles, the reactor's core, torches and the energy field ------

enum PropMaterial { PIPE, BARREL, CONSOLE, CORE_BASE, CORE, BRACKET, FLAME, FIELD, GLOWSHELL };

SceneModel propsModel()
{
    SceneModel model;
    model.materials = {{"pipe", "pipe.tga"},       {"barrel", "barrel.tga"}, {"console", "console.tga"},
                       {"corebase", "corebase.tga"}, {"core", "core.tga"},   {"bracket", "bracket.tga"},
                       {"flame", "flame.tga"},     {"field", "field.tga"},   {"shell", "shell.tga"}};
    SceneMesh pipes;
    pipes.name = "pipes";
    // Two pipes under the corridors' ceilings with flanges every two units, and risers in the
    // reactor room.
    const auto run = [&](const Vec3& a, const Vec3& b, float radius) {
        addCylinder(pipes, a, b, radius, 16, PIPE, 2);
        const Vec3 d = b - a;
        const float length = std::sqrt(Vec3::dot(d, d));
        for (float at = 1.0f; at < length; at += 2.0f) {
            const Vec3 p = a + d * (at / length);
            addCylinder(pipes, p - unit(d) * 0.04f, p + unit(d) * 0.04f, radius * 1.5f, 16, PIPE, 1);
        }
    };
    for (float x : {-1.25f, 1.2f})
        run(studio(x, 2.75, 8.05), studio(x, 2.75, 19.95), x < 0 ? 0.1f : 0.07f);
    for (float z : {25.25f, 27.8f})
        run(studio(8.05, 2.75, z), studio(19.95, 2.75, z), z < 26 ? 0.1f : 0.07f);
    for (float x : {18.4f, 29.6f})
        for (float z : {40.0f, 44.0f, 48.0f})
            run(studio(x, 0.0, z), studio(x, 6.0, z), 0.12f);
    // Along the big hall's long walls under the beams, and down into the floor at its corners.
    for (float z : {20.3f, 31.7f}) {
        run(studio(-7.6, 3.9, z), studio(7.6, 3.9, z), 0.11f);
        run(studio(-7.6, 3.55, z), studio(7.6, 3.55, z), 0.07f);
    }
    run(studio(18.4, 5.5, 40.0), studio(18.4, 5.5, 48.0), 0.1f);
    run(studio(29.6, 5.5, 40.0), studio(29.6, 5.5, 48.0), 0.1f);

    SceneMesh barrels;
    barrels.name = "barrels";
    for (const auto& [x, z] : {std::pair{-3.4, 1.0}, std::pair{-2.8, 1.3}, std::pair{7.3, 31.2}, std::pair{6.6, 31.4},
                               std::pair{-7.3, 20.8}, std::pair{-6.7, 21.0}, std::pair{-7.2, 21.5}, std::pair{5.0, 31.3}, std::pair{21.0, 21.0}, std::pair{21.7, 20.8}, std::pair{19.0, 49.0},
                               std::pair{19.7, 49.2}, std::pair{29.0, 38.9}, std::pair{-10.0, 29.2}})
        addLathe(barrels, studio(x, 0, z), {0, 0, 1},
                 {{0.0f, 0.0f}, {0.28f, 0.0f}, {0.3f, 0.05f}, {0.3f, 0.3f}, {0.31f, 0.32f}, {0.3f, 0.34f}, {0.3f, 0.62f},
                  {0.31f, 0.64f}, {0.3f, 0.66f}, {0.3f, 0.85f}, {0.28f, 0.9f}, {0.0f, 0.9f}},
                 16, BARREL, 1);

    SceneMesh consoles;
    consoles.name = "consoles";
    // Desks with sloped screens round the reactor's core, and one in the east room.
    const auto console = [&](double x, double z, double facing) {
        const Vec3 f = vec(std::cos(facing), std::sin(facing), 0), s = vec(-std::sin(facing), std::cos(facing), 0);
        const Vec3 c = studio(x, 0, z);
        const auto at = [&](double across, double depth, double height) {
            return c + s * static_cast<float>(across) + f * static_cast<float>(depth) + Vec3(0, 0, static_cast<float>(height));
        };
        const Vec3 up{0, 0, 1};
        addPolygon(consoles, {at(-0.6, -0.3, 0), at(0.6, -0.3, 0), at(0.6, -0.3, 0.9), at(-0.6, -0.3, 0.9)}, f * -1.0f, 1, CONSOLE, 1.0f);
        addPolygon(consoles, {at(-0.6, 0.3, 0), at(0.6, 0.3, 0), at(0.6, 0.3, 1.3), at(-0.6, 0.3, 1.3)}, f, 2, CONSOLE, 1.0f);
        addPolygon(consoles, {at(-0.6, -0.3, 0.9), at(0.6, -0.3, 0.9), at(0.6, 0.3, 1.3), at(-0.6, 0.3, 1.3)},
                   up - f, 4, CONSOLE, 1.0f);
        for (double side : {-0.6, 0.6})
            addPolygon(consoles, {at(side, -0.3, 0), at(side, 0.3, 0), at(side, 0.3, 1.3), at(side, -0.3, 0.9)},
                       s * static_cast<float>(side), 8, CONSOLE, 1.0f);
        // The screen's face: the picture once.
        for (size_t k = consoles.faces.size() - 8; k < consoles.faces.size() - 6; ++k)
            for (int corner = 0; corner < 3; ++corner) {
                const Vec3 p = consoles.positions[static_cast<size_t>(consoles.faces[k].corners[corner])] - c;
                consoles.faces[k].u[corner] = 0.5f + Vec3::dot(p, s) / 1.2f;
                consoles.faces[k].v[corner] = 1.0f - (p.z - 0.9f) / 0.4f;
            }
    };
    const WorldVector core = LEVEL_CORE;
    console(core[0] - 3.2, core[2] - 1.5, 0.4);
    console(core[0] + 3.2, core[2] - 1.5, PI - 0.4);
    console(26.5, 30.8, -PI / 2);

    // The core: a stepped base, a glowing column in three cages of rings, a dome.
    SceneMesh base;
    base.name = "corebase";
    const Vec3 c = studio(core[0], core[1], core[2]);
    addLathe(base, c, {0, 0, 1},
             {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.3f}, {1.6f, 0.35f}, {1.6f, 0.6f}, {1.1f, 0.65f}, {1.1f, 0.9f}, {0.0f, 0.9f}},
             48, CORE_BASE, 8);
    for (float h : {1.6f, 2.6f, 3.6f})
        addTorus(base, c + Vec3(0, 0, h), {0, 0, 1}, 0.95f, 0.08f, 48, 10, CORE_BASE);
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * PI * k / 8;
        const Vec3 foot = c + vec(0.95 * std::cos(a), 0.95 * std::sin(a), 0.9);
        addCylinder(base, foot, foot + Vec3(0, 0, 3.6f), 0.05f, 10, CORE_BASE, 1);
    }
    addLathe(base, c + Vec3(0, 0, 4.3f), {0, 0, 1},
             {{1.2f, 0.0f}, {1.15f, 0.3f}, {0.9f, 0.7f}, {0.5f, 0.95f}, {0.2f, 1.05f}, {0.0f, 1.1f}, {0.0f, -0.1f}, {1.2f, -0.1f}},
             48, CORE_BASE, 8);
    SceneMesh column;
    column.name = "core";
    addLathe(column, c + Vec3(0, 0, 0.9f), {0, 0, 1},
             {{0.0f, 0.0f}, {0.55f, 0.0f}, {0.62f, 0.9f}, {0.55f, 1.7f}, {0.62f, 2.5f}, {0.55f, 3.4f}, {0.0f, 3.4f}}, 40, CORE,
             3);
    addSphere(column, c + Vec3(0, 0, 4.6f), 0.35f, 32, 16, CORE);

    // The torches: a bracket on the wall, a bowl, and two crossed flame planes above it.
    SceneMesh brackets, flames;
    brackets.name = "brackets";
    flames.name = "flames";
    for (const LevelTorch& torch : levelTorches()) {
        const Vec3 flame = studio(torch.flame), out = studio(torch.facing);
        const Vec3 wall = flame - out * 0.2f;
        const Vec3 bowl = flame - Vec3(0, 0, 0.12f);
        addCylinder(brackets, wall - Vec3(0, 0, 0.3f), bowl - Vec3(0, 0, 0.05f), 0.025f, 8, BRACKET, 1);
        addLathe(brackets, bowl - Vec3(0, 0, 0.1f), {0, 0, 1},
                 {{0.0f, 0.0f}, {0.06f, 0.0f}, {0.12f, 0.08f}, {0.13f, 0.12f}, {0.0f, 0.1f}}, 16, BRACKET, 1);
        const Vec3 side = cross(out, {0, 0, 1});
        for (const Vec3& across : {side * 0.16f, out * 0.16f}) {
            const Vec3 foot = bowl + Vec3(0, 0, 0.02f);
            const Vec3 top = foot + Vec3(0, 0, 0.5f);
            addPolygon(flames, {foot - across, foot + across, top + across, top - across}, cross(across, {0, 0, 1}), 1, FLAME, 1.0f);
            for (size_t f = flames.faces.size() - 2; f < flames.faces.size(); ++f)
                for (int k = 0; k < 3; ++k) {
                    const Vec3 p = flames.positions[static_cast<size_t>(flames.faces[f].corners[k])] - foot;
                    flames.faces[f].u[k] = 0.5f + Vec3::dot(p, across) / (2 * Vec3::dot(across, across));
                    flames.faces[f].v[k] = 1.0f - p.z / 0.5f;
                }
        }
    }

    // The energy fields: a curtain across the side room's doorway and a shell round the core,
    // additive, their coordinates scrolled by the script.
    SceneMesh field;
    field.name = "field";
    addPolygon(field, {studio(-8.02, 0, 25.1), studio(-8.02, 0, 26.9), studio(-8.02, 2.6, 26.9), studio(-8.02, 2.6, 25.1)},
               {1, 0, 0}, 1, FIELD, 0.5f);
    SceneMesh shell;
    shell.name = "shell";
    addLathe(shell, c + Vec3(0, 0, 0.9f), {0, 0, 1}, {{1.35f, 0.0f}, {1.45f, 1.2f}, {1.45f, 2.4f}, {1.35f, 3.6f}}, 40, GLOWSHELL, 3);
    addBacks(flames);
    addBacks(field);
    addBacks(shell);
    model.meshes = {pipes, barrels, consoles, base, column, brackets, flames, field, shell};
    return model;
}

constexpr int FLAME_FRAMES = 8;

// A flame picture of the cycle: a tongue of fire that wavers and flickers frame by frame.
G_Color flamePixel(unsigned x, unsigned y, int frame)
{
    const float u = (static_cast<float>(x) - 31.5f) / 32.0f, v = static_cast<float>(y) / 63.0f;  // v 0 top, 1 bottom
    const float phase = static_cast<float>(frame) * 2.0f * static_cast<float>(PI) / FLAME_FRAMES;
    const float sway = 0.12f * (1.0f - v) * std::sin(phase + v * 6.0f);
    const float width = 0.55f * std::pow(v, 0.7f) * (0.85f + 0.15f * std::sin(phase * 2 + v * 9.0f));
    const float d = std::fabs(u - sway) / std::max(width, 0.02f);
    float heat = std::clamp(1.0f - d, 0.0f, 1.0f) * std::clamp(v * 1.6f, 0.0f, 1.0f) * std::clamp((1.0f - v) * 6.0f, 0.0f, 1.0f);
    heat *= 0.8f + 0.2f * std::sin(phase * 3 + u * 5.0f + v * 11.0f);
    return G_Color(clampByte(heat * 330), clampByte(heat * heat * 240), clampByte(heat * heat * heat * 120));
}

void addProps(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "props", propsModel());
    texture(out, folder, "pipe.tga", [](unsigned x, unsigned y) {
        Noise n{x * 11u + y * 29u};
        const float band = 0.6f + 0.4f * std::sin(static_cast<float>(x) * 0.098f);
        const float v = (60 + 70 * band) + n.next() * 10;
        return G_Color(clampByte(v * 0.95f), clampByte(v * 0.9f), clampByte(v * 0.8f));
    });
    texture(out, folder, "barrel.tga", [](unsigned x, unsigned y) {
        Noise n{x * 3u + y * 57u};
        const bool label = y > 22 && y < 42 && (x % 32) > 8 && (x % 32) < 24;
        if (label)
            return ((x / 3 + y / 3) % 2) ? G_Color(230, 190, 30) : G_Color(25, 25, 25);
        const float rust = n.next() < 0.08f ? 0.6f : 1.0f;
        return G_Color(clampByte(40 + 60 * rust), clampByte(75 * rust + n.next() * 10), clampByte(40 * rust));
    });
    texture(out, folder, "console.tga", [](unsigned x, unsigned y) {
        // A dark screen with green traces and a row of lit keys under it.
        if (x < 3 || x > 60 || y < 3)
            return G_Color(70, 74, 80);
        if (y > 48)
            return ((x / 6) % 2 && (y / 5) % 2) ? G_Color(200, 60, 40) : G_Color(60, 62, 66);
        const float trace = std::fabs(static_cast<float>(y) - 24.0f - 10.0f * std::sin(static_cast<float>(x) * 0.3f));
        const float grid = (x % 8 == 0 || y % 8 == 0) ? 30.0f : 0.0f;
        return G_Color(10, clampByte(40 + grid + std::max(0.0f, 200 - trace * 60)), 20);
    });
    texture(out, folder, "corebase.tga", [](unsigned x, unsigned y) {
        Noise n{x * 19u + y * 23u};
        const float seam = (x % 16 == 0 || y % 32 == 0) ? 0.6f : 1.0f;
        const float v = (95 + n.next() * 20) * seam;
        return G_Color(clampByte(v), clampByte(v + 6), clampByte(v + 14));
    });
    texture(out, folder, "core.tga", [](unsigned x, unsigned y) {
        // Glowing bands of cyan light.
        const float band = 0.5f + 0.5f * std::sin(static_cast<float>(y) * 0.39f + std::sin(static_cast<float>(x) * 0.2f));
        return G_Color(clampByte(60 + 170 * band), clampByte(190 + 65 * band), 255);
    });
    texture(out, folder, "bracket.tga", [](unsigned x, unsigned y) {
        Noise n{x * 5u + y * 77u};
        const float v = 45 + n.next() * 25;
        return G_Color(clampByte(v * 1.1f), clampByte(v * 0.9f), clampByte(v * 0.7f));
    });
    texture(out, folder, "flame.tga", [](unsigned x, unsigned y) { return flamePixel(x, y, 0); });
    for (int f = 0; f < FLAME_FRAMES; ++f)
        texture(out, folder, "flame" + std::to_string(f) + ".tga", [f](unsigned x, unsigned y) { return flamePixel(x, y, f); });
    texture(out, folder, "field.tga", [](unsigned x, unsigned y) {
        // Blue bands and sparks of an energy curtain; black is nothing once added.
        Noise n{x * 131u + y * 17u};
        const float band = std::pow(0.5f + 0.5f * std::sin(static_cast<float>(y) * 0.196f * 2 + static_cast<float>(x) * 0.05f), 4.0f);
        const float spark = n.next() > 0.985f ? 1.0f : 0.0f;
        const float v = std::min(1.0f, 0.15f + 0.7f * band + spark);
        return G_Color(clampByte(60 * v), clampByte(140 * v), clampByte(255 * v));
    });
    texture(out, folder, "shell.tga", [](unsigned x, unsigned y) {
        Noise n{x * 37u + y * 11u};
        const float band = std::pow(0.5f + 0.5f * std::sin(static_cast<float>(x + y) * 0.2f), 6.0f);
        const float v = 0.08f + 0.6f * band + (n.next() > 0.99f ? 0.6f : 0.0f);
        return G_Color(clampByte(40 * v), clampByte(220 * v), clampByte(255 * v));
    });
    out.add(folder, "props.kf",
            bytesOf(writeScript(
                {objectBlock("props", "props", {{"flames", true}, {"field", true}, {"shell", true}, {"core", true}}, false,
                             {ScriptText("animtexture")
                                  .key("index", 0)
                                  .key("target", "flame.tga")
                                  .key("source", "flame%d.tga")
                                  .key("frames", FLAME_FRAMES)
                                  .key("fps", 12.0)})},
                "Pipes, barrels, consoles, the reactor's core, the torches and the energy fields.")));
}

// --- the sentry and the pickups ------------------------------------------------------------------

// The man's walk cycle repeated while he patrols across the big hall (engine x from -7 to 7 at
// z 28.5, in the lamp's light at 12 s). Frame 0 is his bind pose where his skin was modelled (the
// skin binds to the skeleton as it stands when loaded); he is in the hall from frame 1.
std::vector<VueFrame> manAcrossTheHall()
{
    const std::vector<VueFrame> cycle = manWalkFrames();
    std::vector<VueFrame> out(static_cast<size_t>(WALK_SECONDS * ManWalk::FPS) + 1);
    out[0] = cycle[0];
    for (size_t f = 1; f < out.size(); ++f) {
        out[f] = cycle[f % cycle.size()];
        const double x = -7.0 + 14.0 * static_cast<double>(f) / static_cast<double>(out.size() - 1);
        for (VueTransform& bone : out[f].transforms)
            bone.position = bone.position + studio(x, 0, 28.5);
    }
    return out;
}

// Ammunition crates and health kits on the floors beside the walk (engine x and z of their
// centres), an object of their own.
void addPickups(SceneOutput& out, const std::string& folder)
{
    enum { AMMO, HEALTH };
    struct Pickup {
        int kind;
        double x, z;
    };
    static const Pickup pickups[] = {{AMMO, -2.8, 5.5},  {HEALTH, 5.5, 22.5}, {AMMO, -6.0, 30.5}, {AMMO, -6.7, 30.2},
                                     {HEALTH, 24.5, 22.4}, {AMMO, 22.0, 30.5}, {HEALTH, 22.3, 41.0}, {AMMO, 26.0, 40.5}};
    SceneModel model;
    model.materials = {{"ammobox", "ammobox.tga"}, {"medkit", "medkit.tga"}};
    SceneMesh mesh;
    mesh.name = "pickups";
    for (const Pickup& p : pickups) {
        const double w = p.kind == AMMO ? 0.3 : 0.25, d = p.kind == AMMO ? 0.2 : 0.18, h = p.kind == AMMO ? 0.4 : 0.25;
        const Vec3 low = studio(p.x - w, 0.0, p.z - d), high = studio(p.x + w, h, p.z + d);
        addBox(mesh, low, high, p.kind, 1.6f);
    }
    model.meshes.push_back(mesh);
    out.model(folder, "pickups", model);
    texture(out, folder, "ammobox.tga", [](unsigned x, unsigned y) {
        // Olive boards with a yellow band and dark seams.
        if (x % 32 < 2 || y % 32 < 2)
            return G_Color(40, 45, 25);
        if (y % 32 >= 12 && y % 32 < 20)
            return G_Color(230, 190, 40);
        Noise grain{x * 31u + y * 7u};
        return G_Color(clampByte(85 + grain.next() * 20), clampByte(95 + grain.next() * 20), 45);
    });
    texture(out, folder, "medkit.tga", [](unsigned x, unsigned y) {
        // White with a red cross in every half.
        const unsigned u = x % 32, v = y % 32;
        const bool cross = (u >= 12 && u < 20 && v >= 6 && v < 26) || (v >= 12 && v < 20 && u >= 6 && u < 26);
        return cross ? G_Color(210, 25, 25) : G_Color(235, 235, 230);
    });
    out.add(folder, "pickups.kf",
            bytesOf(writeScript({objectBlock("pickups", "pickups", {}, false)}, "Ammunition and health on the floors.")));
}

// --- the scene script ----------------------------------------------------------------------------

// The benchmark's walk flares the whole screen at each shot; the demo's does not, as its letter
// box bars are cleared only on its first frame and a full-screen flare would stay in them.
ScriptText walkItem(const std::string& name, int endFrame, bool flares)
{
    ScriptText item(name);
    item.add(ScriptText("properties")
                 .key("ObjectDirectory", "walk")
                 .triple("FogColor", 20, 18, 16)
                 .key("FogCoeff", 0.3)
                 .key("FrontPlane", 0.2)
                 .key("BackPlane", 60.0)
                 .triple("AmbientLight", 150, 140, 130)
                 .triple("ClearingColor", 20, 18, 16)
                 .key("FOV", 75.0)
                 .key("StartCamera", "cam_walk")
                 .key("Looping", 0)
                 .key("EndFrame", endFrame)
                 .key("MPLevel", "level.wld"));
    item.add(ScriptText("light_lamp")
                 .key("Target", "Lamp01")
                 .key("Falloff", 14.0)
                 .key("Hotspot", 6.0)
                 .flag("GlowReflection", true)
                 .key("GlowBitmap", "gfx\\glow000.tga")
                 .key("GlowScale", 0.8));
    // The core's light inside its column: the column and its shell are the glow.
    item.add(ScriptText("light_core").key("Target", "Core01").key("Falloff", 12.0).key("Hotspot", 5.0));
    // The muzzle flash shows for a tenth of a second at each shot, with a warm flare on the view.
    item.add(ScriptText("hide_muzzle").key("Frame", 0.0).flag("Visible", false).key("Target", "weapon").key("MeshName", "muzzle"));
    for (int shot : SHOTS) {
        const std::string at = std::to_string(shot);
        item.add(ScriptText("hide_fire" + at)
                     .key("Frame", static_cast<double>(shot))
                     .flag("Visible", true)
                     .key("Target", "weapon")
                     .key("MeshName", "muzzle"));
        item.add(ScriptText("hide_cease" + at)
                     .key("Frame", shot + 1.0)
                     .flag("Visible", false)
                     .key("Target", "weapon")
                     .key("MeshName", "muzzle"));
        if (flares)
            item.add(ScriptText("flash_shot" + at)
                     .key("StartFrame", static_cast<double>(shot))
                     .key("MiddleFrame", shot + 0.3)
                     .key("EndFrame", shot + 1.5)
                     .triple("Color", 70, 45, 15)
                     .key("AlphaMode", "ADD"));
    }
    item.add(ScriptText("uvanimation_field").key("Target", "props").key("MeshName", "field").key("VSpeed", 0.6).key("Layer", 0));
    item.add(ScriptText("uvanimation_shell").key("Target", "props").key("MeshName", "shell").key("USpeed", 0.15).key("VSpeed", -0.4).key("Layer", 0));
    item.add(ScriptText("uvanimation_core").key("Target", "props").key("MeshName", "core").key("VSpeed", 0.25).key("Layer", 0));
    item.add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1));
    item.add(ScriptText("transitionout").key("Duration", 1.5).key("Effect", 5));
    return item;
}

}  // namespace

void addWalkScene(SceneOutput& out)
{
    const std::string folder = "data/gamescene2", walk = folder + "/walk";
    // The man's files beside the walk's own objects.
    const std::string objects = std::string(GAME2_OBJECTS) + "/";
    const std::vector<SceneFile> files = out.files;
    for (const SceneFile& file : files) {
        const std::string rest = file.name.substr(std::min(file.name.size(), objects.size()));
        if (file.name.rfind(objects, 0) == 0 && (rest.rfind("man", 0) == 0 || rest == "textures/skin.tga")
            && rest.find(".kf") == std::string::npos && rest.find(".vue") == std::string::npos)
            out.add(walk, rest, file.bytes);
    }
    out.add(walk, "man_hall.vue", bytesOf(writeVUE(manAcrossTheHall())));
    addPickups(out, walk);
    addWeapon(out, walk);
    addDoor(out, walk);
    addProps(out, walk);
    out.add(walk, "man.kf",
            bytesOf(writeScript({ScriptText("skeleton_man")
                                     .add(ScriptText("geometry").key("3ds", "man"))
                                     .add(ScriptText("animation")
                                              .key("index", 0)
                                              .key("vue", "man_hall")
                                              .key("fps", static_cast<int>(ManWalk::FPS))
                                              .flag("tr-only", true)),
                                 ScriptText("skin_man")
                                     .add(ScriptText("geometry").key("3ds", "man_skin").key("skindata", "man"))
                                     .add(ScriptText("materials")
                                              .add(ScriptText("source").key("qzs", "man_skin").key("textures", "textures\\"))
                                              .add(ScriptText("apply").key("object", "man")))},
                                "The sentry patrolling the big hall.")));
    out.add(walk, "weapon.kf",
            bytesOf(writeScript({objectBlock("weapon", "weapon", {{"muzzle", true}}, true)},
                                "The player's rifle before the eye, its muzzle flash hidden between shots.")));
    out.add(walk, "door.kf",
            bytesOf(writeScript({objectBlock("door", "door", {}, true)}, "The sliding door into the reactor room.")));
    out.add(walk, "nothing.3ds", write3DS(SceneModel{}));
    out.add(walk, "cam_walk.vue",
            bytesOf(writeVUE(cameraPath([](double t) { return walkAt(t).eye; }, [](double t) { return walkAt(t).target; },
                                        WALK_SECONDS, WALK_FPS))));
    // A lamp with a glow over the big hall's middle, and the light of the reactor's core.
    out.add(walk, "cameras.kf",
            bytesOf(cameraObject("cam_walk", WALK_FPS)
                    + lightObject(out, walk, "lamps", "lamps", {"Lamp01", studio(0, 4.2, 26), 1.0f, 0.85f, 0.6f}, WALK_SECONDS,
                                  WALK_FPS)
                    + lightObject(out, walk, "corelight", "corelight",
                                  {"Core01", studio(LEVEL_CORE[0], 2.6, LEVEL_CORE[2]), 0.4f, 0.9f, 1.0f}, WALK_SECONDS,
                                  WALK_FPS)));
    addLensPictures(out, folder);
    out.add(folder, "gamescene2.txt",
            bytesOf(writeScript({walkItem("animation_walk", -1, true)},
                                "Game 2: a first-person walk through the level past the sentry into the reactor room, "
                                "30 seconds.")));
    out.add(folder, "gamescene2_demo.txt",
            bytesOf(writeScript({walkItem("animation_walk", 260, false)},
                                "Game 2 as the demo shows it: the first 26 seconds of the walk.")));
}
