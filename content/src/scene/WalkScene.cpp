#include "WalkScene.h"

#include "GameScenes.h"
#include "SceneContent.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "WriterScript.h"
#include "WriterVUE.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 vec(double x, double y, double z)
{
    return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// --- the second game scene: a first-person walk through the portal level ----------------------------

// Engine axes (y up) as 3D Studio's (z up).
Vec3 studio(double x, double y, double z)
{
    return vec(x, z, y);
}

// The walker's eye and where it looks at second t, engine axes: through the start hall and the
// corridor into the big hall, where the man walks across, then east along the corridor and a
// look into the alcove.
struct WalkKey {
    double t;
    double eye[3], target[3];
};
const WalkKey WALK[] = {
    {0, {0, 1.7, 1}, {0, 1.7, 30}},         {5, {0, 1.7, 8}, {0, 1.6, 30}},
    {10, {0, 1.7, 17}, {-2, 1.2, 26}},      {14, {-1, 1.7, 21.5}, {-3, 1.0, 26}},
    {18, {3, 1.7, 23}, {0, 1.0, 26}},       {22, {8, 1.7, 26.5}, {20, 1.7, 26.5}},
    {27, {18, 1.7, 26.5}, {24, 1.7, 26.5}}, {31, {23, 1.7, 27}, {24, 1.7, 36}},
    {35, {24, 1.7, 32}, {24, 1.6, 40}},
};

void walkAt(double t, Vec3& eye, Vec3& target)
{
    const size_t last = std::size(WALK) - 1;
    size_t k = 0;
    while (k + 1 < last && WALK[k + 1].t <= t)
        ++k;
    const double u = std::clamp((t - WALK[k].t) / (WALK[k + 1].t - WALK[k].t), 0.0, 1.0);
    const double s = u * u * (3 - 2 * u);
    const auto mix = [s](const double* a, const double* b, int i) { return a[i] + (b[i] - a[i]) * s; };
    const double bob = 0.03 * std::sin(t * 7.0);
    eye = studio(mix(WALK[k].eye, WALK[k + 1].eye, 0), mix(WALK[k].eye, WALK[k + 1].eye, 1) + bob,
                 mix(WALK[k].eye, WALK[k + 1].eye, 2));
    target = studio(mix(WALK[k].target, WALK[k + 1].target, 0), mix(WALK[k].target, WALK[k + 1].target, 1),
                    mix(WALK[k].target, WALK[k + 1].target, 2));
}

constexpr double WALK_SECONDS = 35;

// The man's walk cycle repeated while he crosses the big hall (engine x from -6 to 6 at z 26).
// Frame 0 is his bind pose where his skin was modelled (the skin binds to the skeleton as it
// stands when loaded); he is in the hall from frame 1, out of the camera's sight meanwhile.
std::vector<VueFrame> manAcrossTheHall()
{
    const std::vector<VueFrame> cycle = manWalkFrames();
    std::vector<VueFrame> out(static_cast<size_t>(WALK_SECONDS * ManWalk::FPS) + 1);
    out[0] = cycle[0];
    for (size_t f = 1; f < out.size(); ++f) {
        out[f] = cycle[f % cycle.size()];
        const double x = -6.0 + 12.0 * static_cast<double>(f) / static_cast<double>(out.size() - 1);
        for (VueTransform& bone : out[f].transforms)
            bone.position = bone.position + studio(x, 0, 26);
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
    static const Pickup pickups[] = {{AMMO, 2.8, 5.5},   {HEALTH, 5.5, 22.5}, {AMMO, -6.0, 30.5},
                                     {AMMO, -6.7, 30.2}, {HEALTH, 26.0, 22.0}, {AMMO, 22.0, 30.5}};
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
    out.add(folder + "/textures", "ammobox.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Olive boards with a yellow band and dark seams.
        if (x % 32 < 2 || y % 32 < 2)
            return G_Color(40, 45, 25);
        if (y % 32 >= 12 && y % 32 < 20)
            return G_Color(230, 190, 40);
        Noise grain{x * 31u + y * 7u};
        return G_Color(clampByte(85 + grain.next() * 20), clampByte(95 + grain.next() * 20), 45);
    })));
    out.add(folder + "/textures", "medkit.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // White with a red cross in every half.
        const unsigned u = x % 32, v = y % 32;
        const bool cross = (u >= 12 && u < 20 && v >= 6 && v < 26) || (v >= 12 && v < 20 && u >= 6 && u < 26);
        return cross ? G_Color(210, 25, 25) : G_Color(235, 235, 230);
    })));
    out.add(folder, "pickups.kf",
            bytesOf(writeScript({ScriptText("pickups")
                                     .add(ScriptText("geometry").key("3ds", "pickups"))
                                     .add(ScriptText("materials")
                                              .add(ScriptText("source").key("qzs", "pickups").key("textures", "textures\\"))
                                              .add(ScriptText("apply").key("object", "*")))},
                                "Ammunition and health on the floors.")));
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
                                "The man crossing the big hall.")));
    out.add(walk, "nothing.3ds", write3DS(SceneModel{}));
    out.add(walk, "cam_walk.vue",
            bytesOf(writeVUE(cameraPath(
                [](double t) {
                    Vec3 eye, target;
                    walkAt(t, eye, target);
                    return eye;
                },
                [](double t) {
                    Vec3 eye, target;
                    walkAt(t, eye, target);
                    return target;
                },
                WALK_SECONDS, Race::CAMERA_FPS))));
    // A lamp over the big hall's middle with a glow.
    out.add(walk, "cameras.kf",
            bytesOf(cameraObject("cam_walk", static_cast<int>(Race::CAMERA_FPS))
                    + lightObject(out, walk, "lamps", "lamps", {"Lamp01", studio(0, 4.2, 26), 1.0f, 0.85f, 0.6f},
                                  WALK_SECONDS, static_cast<int>(Race::CAMERA_FPS))));
    addLensPictures(out, folder);
    const auto item = [](const std::string& name, int endFrame) {
        ScriptText walkItem(name);
        walkItem
            .add(ScriptText("properties")
                     .key("ObjectDirectory", "walk")
                     .triple("FogColor", 20, 18, 16)
                     .key("FogCoeff", 0.3)
                     .key("FrontPlane", 0.2)
                     .key("BackPlane", 60.0)
                     .triple("AmbientLight", 150, 140, 130)
                     .triple("ClearingColor", 20, 18, 16)
                     .key("FOV", 70.0)
                     .key("StartCamera", "cam_walk")
                     .key("Looping", 0)
                     .key("EndFrame", endFrame)
                     .key("MPLevel", "level.wld"))
            .add(ScriptText("light_lamp")
                     .key("Target", "Lamp01")
                     .key("Falloff", 14.0)
                     .key("Hotspot", 6.0)
                     .flag("GlowReflection", true)
                     .key("GlowBitmap", "gfx\\glow000.tga")
                     .key("GlowScale", 0.8))
            .add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1))
            .add(ScriptText("transitionout").key("Duration", 1.5).key("Effect", 5));
        return walkItem;
    };
    out.add(folder, "gamescene2.txt",
            bytesOf(writeScript({item("animation_walk", -1)},
                                "Game 2: a first-person walk through the level past the man, 35 seconds.")));
    out.add(folder, "gamescene2_demo.txt",
            bytesOf(writeScript({item("animation_walk", 300)}, "Game 2 as the demo shows it: the first 30 seconds of the walk.")));
}

