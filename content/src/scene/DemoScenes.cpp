// The demo's scripted parts: the intro's spinning emblem (two items), the earth turning in the
// sun until it explodes, a flight through a forest, and the shadow part's lamp "Spycam" over pillars and an arch.
#include "GameScenes.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "WriterScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int FPS = 10;
using Matrix3 = M_Matrix3Template<float>;

Vec3 vec(double x, double y, double z)
{
    return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

Matrix3 turnZ(double angle)
{
    Matrix3 m;
    m.setRotationZ(static_cast<float>(angle));
    return m;
}

// File names in the archive are lower case.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A keyframe object of one model: its meshes turned about z by spin(t) radians, sampled at FPS
// (no animation block without spin); materials from its library, fogged when asked. Its files
// take the lower-case name.
void modelObject(SceneOutput& out, const std::string& folder, const std::string& blockName, const SceneModel& model,
                 double seconds, double (*spin)(double), bool fogging)
{
    const std::string name = lowerCase(blockName);
    out.model(folder, name, model);
    ScriptText block(blockName);
    block.add(ScriptText("geometry").key("3ds", name));
    if (spin) {
        std::vector<VueFrame> frames(static_cast<size_t>(seconds * FPS) + 1);
        for (size_t f = 0; f < frames.size(); ++f)
            for (const SceneMesh& mesh : model.meshes)
                frames[f].transforms.push_back({mesh.name, turnZ(spin(static_cast<double>(f) / FPS)), mesh.pivot});
        out.add(folder, name + ".vue", bytesOf(writeVUE(frames)));
        block.add(ScriptText("animation").key("index", 0).key("vue", name).key("fps", FPS).flag("tr-only", true));
    }
    block.add(ScriptText("materials")
                  .add(ScriptText("source").key("qzs", name).key("textures", "textures\\"))
                  .add(ScriptText("apply").key("object", "*").flag("fogging", fogging)));
    out.add(folder, name + ".kf", bytesOf(writeScript({block})));
}

void camera(SceneOutput& out, const std::string& folder, const std::string& name, double seconds,
            const std::function<Vec3(double)>& eye, const std::function<Vec3(double)>& target, std::string& script)
{
    // The file's name in lower case; the block finds it without regard to case.
    out.add(folder, lowerCase(name) + ".vue", bytesOf(writeVUE(cameraPath(eye, target, seconds, FPS))));
    script += cameraObject(name, FPS);
}

ScriptText properties(const std::string& folder, const std::string& startCamera, double fogCoeff, double backPlane,
                      double r, double g, double b)
{
    return ScriptText("properties")
        .key("ObjectDirectory", folder)
        .triple("FogColor", r, g, b)
        .key("FogCoeff", fogCoeff)
        .key("FrontPlane", 0.5)
        .key("BackPlane", backPlane)
        .triple("AmbientLight", 120, 120, 120)
        .triple("ClearingColor", r, g, b)
        .key("StartCamera", startCamera)
        .key("Looping", 0);
}

// --- the intro: an emblem of eight gems round a ring ---------------------------------------------

SceneModel emblem()
{
    SceneModel model;
    model.materials = {{"gem", "gem.tga"}, {"ring", "ring.tga"}};
    SceneMesh gems;
    gems.name = "gems";
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * PI * i / 8;
        const Vec3 c = vec(6 * std::cos(a), 6 * std::sin(a), 0);
        addBox(gems, c - vec(1, 1, 1), c + vec(1, 1, 1), 0, 0.5f);
    }
    SceneMesh ring;
    ring.name = "ring";
    std::vector<Vec3> path;
    for (int i = 0; i < 48; ++i)
        path.push_back(vec(6 * std::cos(2 * PI * i / 48), 6 * std::sin(2 * PI * i / 48), 0));
    addTube(ring, path, 0.4f, 8, 1, 6.0f);
    model.meshes = {gems, ring};
    return model;
}

// The demo hands over to its next parts 74 seconds into the intro and slides it away for 0.6
// seconds more, so the two items together last longer than that: 40 and 38 seconds.
constexpr double INTRO_LOGO_SECONDS = 40, INTRO_TITLE_SECONDS = 38;

void intro(SceneOutput& out)
{
    const std::string folder = "data/intro", objects = folder + "/objects";
    modelObject(out, objects, "emblem", emblem(), INTRO_LOGO_SECONDS + INTRO_TITLE_SECONDS,
                [](double t) { return 0.6 * t; }, false);
    out.add(objects + "/textures", "gem.tga", tga(picture(32, [](unsigned x, unsigned y) {
        return G_Color(clampByte(90 + x * 5), clampByte(40 + y * 3), 220);
    })));
    out.add(objects + "/textures", "ring.tga", tga(noisy(32, 5, 210, 180, 60, 60)));
    out.add(objects, "nothing.3ds", write3DS(SceneModel{}));
    std::string cameras;
    // A slow approach from far out, then a rising orbit.
    camera(out, objects, "cam_dolly", INTRO_LOGO_SECONDS,
           [](double t) { return vec(8 * std::sin(0.05 * t), -70 + 0.75 * t, 14 - 0.2 * t); },
           [](double) { return vec(0, 0, 0); }, cameras);
    camera(out, objects, "cam_orbit", INTRO_TITLE_SECONDS,
           [](double t) { return vec(26 * std::sin(0.16 * t), -26 * std::cos(0.16 * t), 3 + 0.3 * t); },
           [](double) { return vec(0, 0, 0); }, cameras);
    out.add(objects, "cameras.kf", bytesOf(cameras));
    ScriptText logo("animation_logo");
    logo.add(properties("objects", "cam_dolly", 1.0, 200, 10, 10, 30))
        .add(ScriptText("transitionin").key("Duration", 1.5).key("Effect", 2))
        .add(ScriptText("transitionout").key("Duration", 1.0).key("Effect", 5));
    ScriptText title("animation_title");
    title.add(properties("objects", "cam_orbit", 1.0, 200, 30, 10, 40))
        .add(ScriptText("flash_title").key("StartFrame", 20.0).key("EndFrame", 34.0).triple("Color", 120, 160, 255))
        .add(ScriptText("transitionin").key("Duration", 0.5).key("Effect", 1))
        .add(ScriptText("transitionout").key("Duration", 1.0).key("Effect", 6));
    out.add(folder, "intro.txt", bytesOf(writeScript({logo, title}, "The intro: the emblem met, then circled, 78 seconds.")));
}

// --- the earth in the sun ---------------------------------------------------------------------------

SceneModel globe()
{
    SceneModel model;
    model.materials = {{"earth", "earth.jpg"}};
    SceneMesh sphere;
    sphere.name = "earth";
    constexpr int RINGS = 12, SEGMENTS = 24;
    for (int j = 0; j < RINGS; ++j)
        for (int i = 0; i < SEGMENTS; ++i) {
            const auto at = [](int ii, int jj) {
                const double lon = 2 * PI * ii / SEGMENTS, lat = PI * jj / RINGS - PI / 2;
                return vec(10 * std::cos(lat) * std::cos(lon), 10 * std::cos(lat) * std::sin(lon), 10 * std::sin(lat));
            };
            const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const Vec3 mid = (a + c) * 0.5f;
            std::vector<Vec3> corners = {a, b, c, d};
            if (j == 0)
                corners = {a, c, d};
            else if (j == RINGS - 1)
                corners = {a, b, c};
            const size_t first = sphere.faces.size();
            addPolygon(sphere, corners, mid, 1, 0, 0.05f);
            for (size_t f = first; f < sphere.faces.size(); ++f)
                for (int k = 0; k < 3; ++k) {
                    const Vec3& p = sphere.positions[static_cast<size_t>(sphere.faces[f].corners[k])];
                    // Longitude and latitude of the corner, the seam kept on the quad's side.
                    double lon = std::atan2(p.y, p.x) / (2 * PI);
                    if (lon < 0)
                        lon += 1;
                    if (i == SEGMENTS - 1 && lon < 0.5)
                        lon += 1;
                    sphere.faces[f].u[k] = static_cast<float>(lon);
                    sphere.faces[f].v[k] = static_cast<float>(0.5 - std::asin(std::clamp(p.z / 10.0f, -1.0f, 1.0f)) / PI);
                }
        }
    model.meshes = {sphere};
    return model;
}

// The explosion part's script: the blast 5.8 s in, on the song's second crash.
constexpr double EARTH_SECONDS = 16, BLAST_SECONDS = 5.8;

void earth(SceneOutput& out)
{
    const std::string folder = "data/intro", objects = folder + "/earth";
    modelObject(out, objects, "earth", globe(), EARTH_SECONDS, [](double t) { return 0.25 * t; }, false);
    Noise noise{77};
    std::vector<float> land(64 * 64);
    for (float& value : land)
        value = noise.next();
    out.add(objects + "/textures", "earth.jpg", writeJpeg(picture(128, [&land](unsigned x, unsigned y) {
        // Smooth noise as continents; ice at the poles.
        const float fx = static_cast<float>(x) / 2.0f, fy = static_cast<float>(y) / 2.0f;
        const auto cell = [&land](int cx, int cy) { return land[static_cast<size_t>((cy & 63) * 64 + (cx & 63))]; };
        float sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += cell(static_cast<int>(fx) + dx, static_cast<int>(fy) + dy);
        const float h = sum / 25.0f;
        if (y < 10 || y > 117)
            return G_Color(235, 240, 250);
        return h > 0.54f ? G_Color(clampByte(60 + 300 * (h - 0.54f)), clampByte(120 + 100 * (h - 0.54f)), 50)
                         : G_Color(20, 60, clampByte(120 + 200 * h));
    }), 90));
    out.add(objects, "nothing.3ds", write3DS(SceneModel{}));
    std::string script =
        lightObject(out, objects, "sky", "sun", {"Sun", vec(-120, 160, 30), 1.0f, 0.95f, 0.85f}, EARTH_SECONDS, FPS);
    camera(out, objects, "cam_earth", EARTH_SECONDS, [](double t) { return vec(40 * std::sin(0.1 * t), -40 * std::cos(0.1 * t), 6); },
           [](double) { return vec(-4, 2, 0); }, script);
    out.add(objects, "cameras.kf", bytesOf(script));
    addLensPictures(out, folder);
    ScriptText item("animation_earth");
    item.add(properties("earth", "cam_earth", 1.0, 600, 0, 0, 8))
        .add(ScriptText("light_sun")
                 .key("Target", "Sun")
                 .key("Falloff", 1000.0)
                 .key("Hotspot", 800.0)
                 .flag("FlareReflection", true)
                 .key("FlareReflectionScale", 0.5))
        .add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1))
        .add(ScriptText("transitionout").key("Duration", 1.0).key("Effect", 5));
    // The blast: a white glare over the whole picture, the fireball swelling out of the globe's
    // centre with fragments thrown past the camera; the globe is gone once the glare has peaked,
    // and an orange after-glow follows as the fire cools.
    const double blast = BLAST_SECONDS * FPS;
    item.add(ScriptText("flash_blast")
                 .key("StartFrame", blast)
                 .key("MiddleFrame", blast + 2)
                 .key("EndFrame", blast + 22)
                 .triple("Color", 255, 245, 225)
                 .key("AlphaMode", "ADD"))
        .add(ScriptText("flash_afterglow")
                 .key("StartFrame", blast + 10)
                 .key("MiddleFrame", blast + 25)
                 .key("EndFrame", blast + 60)
                 .triple("Color", 120, 45, 10)
                 .key("AlphaMode", "ADD"))
        .add(ScriptText("particle_fireball").key("File", "particles\\fireball.rps").key("Delay", BLAST_SECONDS))
        .add(ScriptText("particle_debris").key("File", "particles\\debris.rps").key("Delay", BLAST_SECONDS))
        .add(ScriptText("hide_earth").key("Frame", blast + 2).flag("Visible", false).key("Target", "earth"));
    out.add(folder, "earth.txt", bytesOf(writeScript({item}, "The earth turning in the sun until it explodes, 16 seconds.")));
}

// --- a flight through a forest ----------------------------------------------------------------------

SceneModel forestModel()
{
    SceneModel model;
    model.materials = {{"moss", "moss.jpg"}, {"needles", "needles.tga"}, {"bark", "bark.tga"}};
    SceneMesh ground, trees;
    ground.name = "ground";
    addPolygon(ground, {{-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}}, {0, 0, 1}, 1, 0, 0.05f);
    trees.name = "trees";
    Noise noise{123};
    for (int i = 0; i < 420; ++i) {
        const float x = -180 + noise.next() * 360, y = -180 + noise.next() * 360;
        if (std::fabs(y - 0.3f * x) < 5)
            continue;  // the clearing the camera flies along
        const float h = 9 + noise.next() * 8, r = 2 + noise.next() * 1.5f;
        addBox(trees, {x - 0.4f, y - 0.4f, 0}, {x + 0.4f, y + 0.4f, 3}, 2, 0.5f);
        for (int layer = 0; layer < 2; ++layer) {
            const float z0 = 2.5f + static_cast<float>(layer) * h * 0.3f, rr = r * (1.0f - 0.3f * static_cast<float>(layer));
            const Vec3 top(x, y, z0 + h * 0.55f);
            const Vec3 base[4] = {{x - rr, y - rr, z0}, {x + rr, y - rr, z0}, {x + rr, y + rr, z0}, {x - rr, y + rr, z0}};
            for (int k = 0; k < 4; ++k) {
                const Vec3& p = base[k];
                const Vec3& q = base[(k + 1) % 4];
                addPolygon(trees, {p, q, top}, Vec3((p.x + q.x) * 0.5f - x, (p.y + q.y) * 0.5f - y, 0.5f), 2, 1, 0.3f);
            }
        }
    }
    model.meshes = {ground, trees};
    return model;
}

void forest(SceneOutput& out)
{
    const std::string folder = "data/forest", objects = folder + "/objects";
    modelObject(out, objects, "forest", forestModel(), 0, nullptr, true);
    out.add(objects + "/textures", "moss.jpg", writeJpeg(noisy(64, 9, 70, 95, 40, 50), 85));
    out.add(objects + "/textures", "needles.tga", tga(noisy(32, 17, 30, 85, 40, 45)));
    out.add(objects + "/textures", "bark.tga", tga(noisy(16, 23, 90, 60, 40, 30)));
    out.add(objects, "nothing.3ds", write3DS(SceneModel{}));
    std::string cameras;
    // Low along the clearing, rising over the trees at the end.
    camera(out, objects, "cam_flight", 20,
           [](double t) {
               const double x = -150 + 14 * t;
               return vec(x, 0.3 * x, 4 + std::max(0.0, t - 12) * 2.2);
           },
           [](double t) {
               const double x = -130 + 14 * t;
               return vec(x, 0.3 * x + 3 * std::sin(t * 0.7), 3 + std::max(0.0, t - 12) * 1.2);
           },
           cameras);
    out.add(objects, "cameras.kf", bytesOf(cameras));
    ScriptText item("animation_forest");
    item.add(properties("objects", "cam_flight", 0.0, 540, 150, 170, 160))
        .add(ScriptText("fog_forest").key("Target", "forest"))
        .add(ScriptText("transitionin").key("Duration", 1.0).key("Effect", 1))
        .add(ScriptText("transitionout").key("Duration", 1.5).key("Effect", 6));
    out.add(folder, "forest.txt", bytesOf(writeScript({item}, "A flight through the forest, 20 seconds.")));
}

// --- the shadow part: a lamp ("Spycam") circling over pillars and an arch ------------------------------

constexpr double SHADOW_SECONDS = 28;
constexpr double LAMP_RADIUS = 14, LAMP_HEIGHT = 22;

// Where the lamp hangs and the point of the floor it lights (3D Studio axes).
Vec3 lampPosition(double t)
{
    const double a = 0.35 * t;
    return vec(LAMP_RADIUS * std::cos(a), LAMP_RADIUS * std::sin(a), LAMP_HEIGHT);
}

Vec3 lampTarget(double t)
{
    const double a = 0.35 * t + PI;
    return vec(3 * std::cos(a), 3 * std::sin(a), 0);
}

// The casters and receivers in triangles: a floor, four pillars and a round arch between them.
SceneModel shadowSet()
{
    SceneModel model;
    model.materials = {{"stone", "stone.tga"}};
    SceneMesh mesh;
    mesh.name = "Shadows";
    addPolygon(mesh, {{-24, -24, 0}, {24, -24, 0}, {24, 24, 0}, {-24, 24, 0}}, {0, 0, 1}, 1, 0, 0.1f);
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 ? 9.0f : -9.0f, y = i / 2 ? 9.0f : -9.0f;
        addBox(mesh, {x - 1, y - 1, 0}, {x + 1, y + 1, 9}, 0, 0.25f);
    }
    // The arch: a half ring of inner radius 4 and outer 5.5 in the x-z plane, 2 units deep.
    constexpr int SEGMENTS = 8;
    constexpr float INNER = 4.0f, OUTER = 5.5f, Y0 = -1.0f, Y1 = 1.0f;
    const auto at = [](float radius, int k, float y) {
        const double a = PI * k / SEGMENTS;
        return vec(radius * std::cos(a), y, radius * std::sin(a));
    };
    for (int k = 0; k < SEGMENTS; ++k) {
        const double mid = PI * (k + 0.5) / SEGMENTS;
        const Vec3 out = vec(std::cos(mid), 0, std::sin(mid));
        addPolygon(mesh, {at(OUTER, k, Y0), at(OUTER, k + 1, Y0), at(OUTER, k + 1, Y1), at(OUTER, k, Y1)}, out, 2, 0, 0.25f);
        addPolygon(mesh, {at(INNER, k, Y0), at(INNER, k + 1, Y0), at(INNER, k + 1, Y1), at(INNER, k, Y1)}, out * -1.0f, 2, 0,
                   0.25f);
        addPolygon(mesh, {at(INNER, k, Y0), at(OUTER, k, Y0), at(OUTER, k + 1, Y0), at(INNER, k + 1, Y0)}, vec(0, -1, 0), 4, 0,
                   0.25f);
        addPolygon(mesh, {at(INNER, k, Y1), at(OUTER, k, Y1), at(OUTER, k + 1, Y1), at(INNER, k + 1, Y1)}, vec(0, 1, 0), 4, 0,
                   0.25f);
    }
    for (int end = 0; end <= SEGMENTS; end += SEGMENTS)
        addPolygon(mesh, {at(INNER, end, Y0), at(OUTER, end, Y0), at(OUTER, end, Y1), at(INNER, end, Y1)}, vec(0, 0, -1), 8,
                   0, 0.25f);
    model.meshes = {mesh};
    return model;
}

// The lamp: a small box whose frame is the light's. Its y axis (the light's view axis once the
// axes are turned to the engine's) points at the lit spot on the floor.
std::vector<VueFrame> lampFrames(const std::string& meshName)
{
    std::vector<VueFrame> frames(static_cast<size_t>(SHADOW_SECONDS * FPS) + 1);
    for (size_t f = 0; f < frames.size(); ++f) {
        const double t = static_cast<double>(f) / FPS;
        const Vec3 p = lampPosition(t), q = lampTarget(t);
        Vec3 forward = q - p;
        forward = forward * (1.0f / std::sqrt(Vec3::dot(forward, forward)));
        Vec3 side = Vec3(forward.y, -forward.x, 0.0f);
        side = side * (1.0f / std::sqrt(Vec3::dot(side, side)));
        const Vec3 up(side.y * forward.z - side.z * forward.y, side.z * forward.x - side.x * forward.z,
                      side.x * forward.y - side.y * forward.x);
        M_Matrix3Template<float> frame;
        frame.row[0] = side;
        frame.row[1] = forward;
        frame.row[2] = up;
        frames[f].transforms.push_back({meshName, frame, p});
    }
    return frames;
}

void shadows(SceneOutput& out)
{
    const std::string folder = "data/demo/shadows", objects = folder + "/objects";
    modelObject(out, objects, "Shadows", shadowSet(), 0, nullptr, false);
    out.add(objects + "/textures", "stone.tga", tga(noisy(32, 31, 150, 140, 125, 40)));

    SceneModel lamp;
    lamp.materials = {{"brass", "brass.tga"}};
    SceneMesh body;
    body.name = "lamp";
    addBox(body, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f}, 0, 0.5f);
    lamp.meshes = {body};
    out.model(objects, "spycam", lamp);
    out.add(objects + "/textures", "brass.tga", tga(noisy(16, 47, 230, 190, 90, 20)));
    out.add(objects, "spycam.vue", bytesOf(writeVUE(lampFrames(body.name))));
    out.add(objects, "spycam.kf",
            bytesOf(writeScript({ScriptText("Spycam")
                                     .add(ScriptText("geometry").key("3ds", "spycam"))
                                     .add(ScriptText("animation").key("index", 0).key("vue", "spycam").key("fps", FPS).flag("tr-only", true))
                                     .add(ScriptText("materials")
                                              .add(ScriptText("source").key("qzs", "spycam").key("textures", "textures\\"))
                                              .add(ScriptText("apply").key("object", "*").flag("fogging", false)))})));

    out.add(folder, "light.jpg", writeJpeg(picture(64, [](unsigned x, unsigned y) {
        // A soft round spot: full in the middle, falling off smoothly to black at the rim.
        const float dx = (static_cast<float>(x) - 31.5f) / 32.0f, dy = (static_cast<float>(y) - 31.5f) / 32.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float v = r >= 1.0f ? 0.0f : 0.5f + 0.5f * static_cast<float>(std::cos(PI * r));
        return G_Color(clampByte(255 * v), clampByte(245 * v), clampByte(215 * v));
    }), 90));
    out.add(objects, "nothing.3ds", write3DS(SceneModel{}));
    std::string cameras;
    camera(out, objects, "cam_view", SHADOW_SECONDS,
           [](double t) { return vec(-34 + 0.8 * t, -30, 26 - 0.2 * t); }, [](double) { return vec(0, 0, 2); }, cameras);
    out.add(objects, "cameras.kf", bytesOf(cameras));
    ScriptText item("animation_shadows");
    // The shadow pass clears the frame and lays the casters down first; the scene draws over it.
    // No transition in: the forest's wipe reveals the primed first frame, which must not be black.
    item.add(properties("objects", "cam_view", 1.0, 300, 20, 20, 30).key("Overlay", 2));
    out.add(folder, "shadows.txt",
            bytesOf(writeScript({item}, "The shadow part's scene: a lamp circling over pillars and an arch, 28 seconds.")));
}

}  // namespace

void addDemoScenes(SceneOutput& out)
{
    intro(out);
    earth(out);
    forest(out);
    shadows(out);
}
