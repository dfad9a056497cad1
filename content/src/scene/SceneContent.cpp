/*
 * Builds the scene data as named byte buffers: sceneContent passes one SceneOutput through the
 * helpers, and each appends its files to it. Geometry is made as a SceneModel and goes through
 * SceneOutput::model, which writes mesh and library from the same object. Motion comes from
 * CarLap, ManWalk or inline formulas, sampled once per frame into VueFrame lists. The .kf scripts
 * are plain text that name these files without their extensions, so file names, mesh names, frame
 * counts and rates in the strings have to be kept in step with the code by hand.
 */
#include "SceneContent.h"

#include "PictureWriters.h"
#include "RaceCar.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "Writer3DS.h"
#include "WriterQZS.h"
#include "WriterSKD.h"
#include "WriterVUE.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979323846;
using Matrix3 = M_Matrix3Template<float>;

// Wheels, thighs and shins share this turn about the y axis. Two such turns multiply into one by
// the sum of their angles, which manWalkFrames relies on for the shin.
Matrix3 rotationY(double angle)
{
    const auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    return Matrix3(c, 0, -s, 0, 1, 0, s, 0, c);
}

Matrix3 rotationZ(double angle)
{
    Matrix3 m;
    m.setRotationZ(static_cast<float>(angle));
    return m;
}

// Gives each mesh of the car one transform per frame, named after the mesh. The lap samples CarLap
// over its 240 frames; the idle motion repeats the lap's first pose for 10 frames, so the car
// stands at x = -18 with its wheels unturned.
std::vector<VueFrame> carFrames(bool lap)
{
    const SceneModel model = carModel();
    const int frames = lap ? CarLap::FRAMES : 10;
    std::vector<VueFrame> out(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const double x = lap ? CarLap::x(f) : CarLap::x(0);
        const double angle = lap ? CarLap::wheelAngle(f) : 0.0;
        for (const SceneMesh& mesh : model.meshes) {
            // True when the name starts with "wheel". A wheel mesh named otherwise would slide
            // along without rolling.
            const bool wheel = mesh.name.rfind("wheel", 0) == 0;
            // Positions are absolute: the mesh's own pivot is kept and only x is shifted, so the
            // parts stay together as the car moves.
            const Vec3 at = mesh.pivot + Vec3(static_cast<float>(x), 0, 0);
            out[static_cast<size_t>(f)].transforms.push_back({mesh.name, wheel ? rotationY(angle) : Matrix3(), at});
        }
    }
    return out;
}

} // namespace

// The base names "car" and "car_lod" are the defaults of carMaterials and carLevelsBlock, so
// renaming a file here means changing those too. The script itself is not written here; the caller
// adds it beside these files.
void addCarFiles(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "car", carModel());
    out.model(folder, "car_lod", carLevels());
    out.add(folder, "car_lap.vue", bytesOf(writeVUE(carFrames(true))));
    out.add(folder, "car_idle.vue", bytesOf(writeVUE(carFrames(false))));
    const std::string textures = folder + "/textures";
    // Deep red with a white racing stripe.
    out.add(textures, "paint.tga", carPaint(G_Color(200, 28, 32), G_Color(235, 235, 235)));
    out.add(textures, "glass.tga", tga(picture(32, [](unsigned x, unsigned y) {
        const float glint = (x + y) % 24 < 3 ? 90.0f : 0.0f;
        return G_Color(clampByte(30 + glint), clampByte(50 + glint), clampByte(80 + glint));
    })));
    out.add(textures, "alpha_glass.tga", tga(picture(32, [](unsigned, unsigned y) {
        // The last row gives 150 + 31 * 2 = 212, so the narrowing to a byte cannot wrap at this
        // picture size.
        const uint8_t a = static_cast<uint8_t>(150 + y * 2);
        return G_Color(a, a, a);
    })));
    out.add(textures, "tyre.pcx", writePcx24(picture(32, [](unsigned x, unsigned) {
        return (x % 8) < 2 ? G_Color(12, 12, 12) : G_Color(38, 38, 40);
    })));
    out.add(textures, "hub.tga", tga(picture(32, [](unsigned x, unsigned y) {
        const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r > 14)
            return G_Color(20, 20, 20);
        // Splits the circle into ten sectors and colours each second one, which makes five spokes.
        // atan2 gives about -5 to 5 after scaling; adding 10 keeps the value positive, as the cast
        // cuts towards zero and would otherwise merge the two sectors around angle 0.
        const bool spoke = static_cast<int>(std::atan2(dy, dx) * 5 / 3.14159f + 10) % 2 == 0;
        return r < 4 || (r < 11 && spoke) ? G_Color(200, 200, 205) : G_Color(70, 70, 75);
    })));
    out.add(textures, "lamp.tga", tga(picture(16, [](unsigned x, unsigned) {
        return x < 8 ? G_Color(255, 240, 190) : G_Color(220, 30, 20);
    })));
    out.add(textures, "grille.tga", tga(picture(16, [](unsigned x, unsigned y) {
        return (y % 4 < 2) || (x % 8 == 0) ? G_Color(30, 30, 30) : G_Color(120, 120, 125);
    })));
    out.add(textures, "env.jpg", writeJpeg(picture(64, [](unsigned, unsigned y) {
        // Sky above the horizon, dark ground below.
        return y < 32 ? G_Color(clampByte(90 + y * 3), clampByte(140 + y * 2), 230) : G_Color(60, 55, 45);
    }), 90));
}

std::vector<uint8_t> carPaint(const G_Color& body, const G_Color& stripe)
{
    // The stripe test comes first, so the stripe keeps its full colour while the body darkens from
    // 1.0 at the top row to 1 - 63 * 0.003 = 0.811 at the bottom. Columns 26 to 29 and 58 to 61
    // carry the stripe.
    return tga(picture(64, [body, stripe](unsigned x, unsigned y) {
        // Darker towards the sills.
        const float shade = 1.0f - static_cast<float>(y) * 0.003f;
        if ((x % 32) >= 26 && (x % 32) < 30)
            return stripe;
        return G_Color(clampByte(body.r * shade), clampByte(body.g * shade), clampByte(body.b * shade));
    }));
}

// The first apply block covers all objects, the next two name the body's paint and its glass. The
// double backslash is a C++ escape: the script holds a single one after "textures".
std::string carMaterials(const std::string& library, const std::string& paint, const std::string& body)
{
    return "    [materials]\n    {\n"
           "        [source]\n        {\n            qzs = " + library + "\n            textures = textures\\\n        }\n"
           "        [apply]\n        {\n            object = *\n        }\n"
           "        [apply]\n        {\n            object = " + body + "\n            material = " + paint + "\n"
           "            secondary = environment\n            texture2 = env.jpg\n        }\n"
           "        [apply]\n        {\n            object = " + body + "\n            material = glass\n"
           "            alphamode = alpha\n            culling = FALSE\n        }\n"
           "    }\n";
}

// One `file` name serves both as the mesh and as the material library, because SceneOutput::model
// writes the pair under one base name.
std::string carLevelsBlock(const std::string& block, const std::string& file)
{
    return "; Simpler cars for the distance.\n"
           "[lod_" + block + "]\n{\n"
           "    [geometry]\n    {\n        3ds = " + file + "\n    }\n"
           "    [materials]\n    {\n"
           "        [source]\n        {\n            qzs = " + file + "\n            textures = textures\\\n        }\n"
           "        [apply]\n        {\n            object = *\n        }\n"
           "    }\n}\n";
}

namespace {

// The lap's 240 frames at 20 frames a second last 12 seconds. The rate is written out in the text,
// so a change of CarLap::FPS has to be repeated here.
std::string carScript()
{
    return "; The race car: body and four wheels, a lap and an idle slot.\n"
           "[car]\n{\n"
           "    [geometry]\n    {\n        3ds = car\n    }\n"
           "    [animation]\n    {\n        index = 0\n        vue = car_lap\n        tr-only = TRUE\n        fps = 20\n    }\n"
           "    [animation]\n    {\n        index = 1\n        vue = car_idle\n        fps = 20\n"
           "        interpolation = none\n    }\n"
           + carMaterials() + "}\n\n" + carLevelsBlock();
}

} // namespace

// --- the track piece ---------------------------------------------------------------------

namespace {

// Indices into the materials list of trackModel; the two must keep the same order or faces take
// another surface's texture.
enum TrackMaterial { ASPHALT, KERB, GRASS, BOARD, POST };

} // namespace

SceneModel trackModel()
{
    SceneModel model;
    model.materials = {{"asphalt", "asphalt.jpg"}, {"kerb", "kerb.pcx"}, {"grass", "grass.jpg"},
                       {"board", "board.tga"},     {"post", "post.tga"}};
    SceneMesh road;
    road.name = "road";
    // The road in strips across its width, one smoothing group: a slight crown.
    const float length = 24.0f, halfWidth = 4.0f;
    for (int strip = 0; strip < 4; ++strip) {
        const float y0 = -halfWidth + 2.0f * static_cast<float>(strip), y1 = y0 + 2.0f;
        // The height falls off with the square of the distance from the middle: 0.06 at y = 0,
        // 0.045 at y = 2 and 0 at the edges, where the kerbs begin. Neighbouring strips evaluate
        // it at the same y and so meet without a gap.
        const auto crown = [&](float y) { return 0.06f * (1.0f - (y * y) / (halfWidth * halfWidth)); };
        addPolygon(road, {{-length, y0, crown(y0)}, {length, y0, crown(y0)}, {length, y1, crown(y1)}, {-length, y1, crown(y1)}},
                   {0, 0, 1}, 1, ASPHALT, 0.125f);
    }
    model.meshes.push_back(road);
    for (int side = 0; side < 2; ++side) {
        SceneMesh kerb;
        kerb.name = side ? "kerb_r" : "kerb_l";
        const float y = side ? -halfWidth - 0.6f : halfWidth;
        // A rounded kerb: its profile across the road extruded along it, strips smooth.
        for (int piece = 0; piece < 12; ++piece) {
            // Twelve pieces of 4 units run from -24 to 24, the same length as the road.
            const float x0 = -length + 4.0f * static_cast<float>(piece), x1 = x0 + 4.0f;
            const std::vector<Vec3> profile = {{y, 0, 0}, {y + 0.6f, 0, 0}, {y + 0.6f, 0, 0.08f}, {y + 0.3f, 0, 0.14f}, {y, 0, 0.08f}};
            // Profiles are given in (across, -, up); swap into x along the road.
            SceneMesh part;
            addProfilePrism(part, profile, x0, x1, KERB, {KERB}, true, 0.25f);
            // Taken before the piece's vertices are appended. Each piece numbers its corners from
            // zero, so this offset moves them past the vertices already in the kerb.
            const int base = static_cast<int>(kerb.positions.size());
            for (const Vec3& p : part.positions)
                kerb.addVertex(p.y, p.x, p.z);
            for (SceneFace f : part.faces) {
                // Exchanging x and y mirrors the piece: its corners turn round to stay outward.
                std::swap(f.corners[1], f.corners[2]);
                std::swap(f.u[1], f.u[2]);
                std::swap(f.v[1], f.v[2]);
                for (int& c : f.corners)
                    c += base;
                kerb.faces.push_back(f);
            }
        }
        model.meshes.push_back(kerb);
    }
    SceneMesh grass;
    grass.name = "grass";
    for (int side = 0; side < 2; ++side) {
        // y0 is the smaller bound on both sides, so both quads wind the same way. Each runs from
        // the kerb's outer edge at 4.6 out to 30.
        const float y0 = side ? -30.0f : halfWidth + 0.6f, y1 = side ? -halfWidth - 0.6f : 30.0f;
        addPolygon(grass, {{-length, y0, -0.02f}, {length, y0, -0.02f}, {length, y1, -0.02f}, {-length, y1, -0.02f}},
                   {0, 0, 1}, 2, GRASS, 0.25f);
    }
    model.meshes.push_back(grass);
    SceneMesh board;
    board.name = "board";
    board.pivot = {6, 9, 2.5f};
    addBox(board, {2.0f, 8.9f, 1.5f}, {10.0f, 9.1f, 3.5f}, BOARD, 0.125f);
    // The panel's face towards the road shows the whole picture once.
    for (SceneFace& f : board.faces)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = board.positions[static_cast<size_t>(f.corners[k])];
            f.u[k] = (p.x - 2.0f) / 8.0f;
            f.v[k] = (3.5f - p.z) / 2.0f;
        }
    addBox(board, {2.3f, 8.95f, 0.0f}, {2.5f, 9.05f, 1.5f}, POST, 0.5f);
    addBox(board, {9.5f, 8.95f, 0.0f}, {9.7f, 9.05f, 1.5f}, POST, 0.5f);
    model.meshes.push_back(board);
    return model;
}

namespace {

G_Image boardFrame(int frame)
{
    static const G_Color colours[4] = {G_Color(230, 200, 30), G_Color(30, 120, 220), G_Color(220, 60, 40),
                                       G_Color(40, 180, 90)};
    return picture(64, [frame](unsigned x, unsigned y) {
        const bool border = x < 3 || y < 3 || x > 60 || y > 60;
        const bool band = ((x + static_cast<unsigned>(frame) * 16) / 8) % 2 == 0 && y > 24 && y < 40;
        if (border)
            return G_Color(240, 240, 240);
        // The frame number wraps at four, the number of background colours and of picture files
        // made from this function.
        return band ? G_Color(20, 20, 20) : colours[frame % 4];
    });
}

} // namespace

void addTrackFiles(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "track", trackModel());
    const std::string textures = folder + "/textures";
    // One generator with a fixed seed lives across the whole asphalt picture, so it is captured by
    // reference; a copy made per texel would give the same grain everywhere.
    Noise noise{7};
    out.add(textures, "asphalt.jpg", writeJpeg(picture(64, [&](unsigned x, unsigned y) {
        const float n = noise.next() * 30.0f;
        // A dashed centre line where v wraps (the middle of the road).
        const bool line = (y < 2 || y > 61) && x < 32;
        return line ? G_Color(230, 230, 230) : G_Color(clampByte(70 + n), clampByte(70 + n), clampByte(74 + n));
    }), 88));
    out.add(textures, "kerb.pcx", writePcx24(picture(32, [](unsigned x, unsigned) {
        return (x / 16) % 2 ? G_Color(240, 240, 240) : G_Color(210, 25, 25);
    })));
    out.add(textures, "grass.jpg", writeJpeg(noisy(64, 11, 60, 130, 45, 40), 85));
    out.add(textures, "post.tga", tga(noisy(16, 3, 150, 150, 155, 20)));
    // The animation's target name has its own file, equal to frame 0. The script's "board%d.tga"
    // with 4 frames stands for board0.tga to board3.tga from the loop below.
    out.add(textures, "board.tga", tga(boardFrame(0)));
    for (int f = 0; f < 4; ++f)
        out.add(textures, "board" + std::to_string(f) + ".tga", tga(boardFrame(f)));
}

std::string trackScript()
{
    return "; A straight piece of the circuit: road, kerbs, grass and an advertising board.\n"
           "[track]\n{\n"
           "    [geometry]\n    {\n        3ds = track\n    }\n"
           "    [materials]\n    {\n"
           "        [source]\n        {\n            qzs = track\n            textures = textures\\\n        }\n"
           "        [apply]\n        {\n            object = *\n            fogging = TRUE\n        }\n"
           "        [animtexture]\n        {\n            index = 0\n            target = board.tga\n"
           "            source = board%d.tga\n            frames = 4\n            fps = 2\n        }\n"
           "    }\n}\n";
}

// --- the character -------------------------------------------------------------------------

namespace {

// Joints (3D Studio axes, the character facing +x): hips at height 0.95, knees at 0.5.
constexpr float HIP_Z = 0.95f, KNEE_Z = 0.5f, HIP_Y = 0.14f;
// In name order: the order of the skeleton's meshes, which the .skd bone indices follow.
const char* const BONES[6] = {"pelvis", "shin_l", "shin_r", "thigh_l", "thigh_r", "torso"};
// Used to index BONES and the skeleton's meshes, and written as the bone numbers of the .skd file,
// so a new or moved bone must be changed in the pivot table of skeletonModel as well.
enum Bone { PELVIS, SHIN_L, SHIN_R, THIGH_L, THIGH_R, TORSO };

// Each bone is a small cube, 0.1 wide, centred on its joint; the pivot is what the walk works
// from. Meshes are added in BONES order so that meshes[THIGH_L] is the left thigh.
SceneModel skeletonModel()
{
    SceneModel model;
    model.materials = {{"bone", "skin.tga"}};
    const Vec3 pivots[6] = {{0, 0, HIP_Z},  {0, HIP_Y, KNEE_Z}, {0, -HIP_Y, KNEE_Z},
                            {0, HIP_Y, HIP_Z}, {0, -HIP_Y, HIP_Z}, {0, 0, HIP_Z + 0.1f}};
    for (int b = 0; b < 6; ++b) {
        SceneMesh bone;
        bone.name = BONES[b];
        bone.pivot = pivots[b];
        const Vec3& p = pivots[b];
        addBox(bone, p - Vec3(0.05f, 0.05f, 0.05f), p + Vec3(0.05f, 0.05f, 0.05f), 0, 1.0f);
        model.meshes.push_back(bone);
    }
    return model;
}

enum SkinMaterial { CLOTH };

SceneModel manSkin()
{
    SceneModel model;
    model.materials = {{"cloth", "skin.tga"}};
    SceneMesh man;
    man.name = "man";
    // Texture rows: v 0..0.25 hair and face, 0.25..0.6 shirt, 0.6..1 trousers and shoes; the
    // boxes take their v from their height.
    const auto part = [&man](const Vec3& low, const Vec3& high) {
        // Remembers where this box's faces start, so that the loop leaves the coordinates of
        // earlier parts alone.
        const size_t first = man.faces.size();
        addBox(man, low, high, CLOTH, 1.0f);
        for (size_t f = first; f < man.faces.size(); ++f)
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = man.positions[static_cast<size_t>(man.faces[f].corners[k])];
                // Height picks the texture row: z = 1.57, under the head, gives 0.151 or row 9 of
                // 64, still in the face. The soles at z = 0 would give exactly 1 and wrap round to
                // the hair, so the value stops at 0.999.
                man.faces[f].v[k] = std::clamp(1.0f - p.z / 1.85f, 0.0f, 0.999f);
                man.faces[f].u[k] = 0.5f + 0.4f * (p.y + p.x);
            }
    };
    for (float side : {1.0f, -1.0f}) {
        const float y = side * HIP_Y;
        // The shin's top and the thigh's bottom lie at the same height, KNEE_Z, which is how
        // manSkd finds the vertices that both bones share.
        part({-0.08f, y - 0.08f, 0.0f}, {0.08f, y + 0.08f, KNEE_Z});    // shin and shoe
        part({-0.09f, y - 0.09f, KNEE_Z}, {0.09f, y + 0.09f, HIP_Z});   // thigh
        part({-0.06f, side * 0.27f - 0.06f, 1.05f}, {0.06f, side * 0.27f + 0.06f, 1.5f});  // arm
    }
    part({-0.13f, -0.24f, HIP_Z - 0.05f}, {0.13f, 0.24f, 1.55f});  // torso
    part({-0.11f, -0.1f, 1.57f}, {0.11f, 0.1f, 1.82f});            // head
    model.meshes.push_back(man);
    return model;
}

// Which bones move a skin vertex: by height and side, knees shared half and half.
SkdFile manSkd(const SceneModel& skin)
{
    SkdFile skd;
    skd.skinNames = {"man"};
    skd.boneNames.assign(std::begin(BONES), std::end(BONES));
    const auto& positions = skin.meshes[0].positions;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3& p = positions[i];
        const auto v = static_cast<int16_t>(i);
        const int thigh = p.y > 0 ? THIGH_L : THIGH_R, shin = p.y > 0 ? SHIN_L : SHIN_R;
        // The small margins of 0.001 here and in the knee test absorb float rounding. Left and
        // right are told apart by the sign of y, left being positive.
        const bool onLeg = p.z <= HIP_Z + 0.001f && std::fabs(p.y) < 0.25f && std::fabs(std::fabs(p.y) - HIP_Y) < 0.1f;
        if (onLeg && std::fabs(p.z - KNEE_Z) < 0.001f) {
            // A knee vertex gets one entry in each list, and the two halves add up to 1, so the
            // skin bends between thigh and shin.
            skd.initWeight.push_back({v, static_cast<int8_t>(thigh), 0.5f});
            skd.additionalWeight.push_back({v, static_cast<int8_t>(shin), 0.5f});
        } else if (onLeg) {
            skd.oneBone.push_back({v, static_cast<int8_t>(p.z < KNEE_Z ? shin : thigh), 1.0f});
        } else {
            skd.oneBone.push_back({v, static_cast<int8_t>(p.z < HIP_Z + 0.05f ? PELVIS : TORSO), 1.0f});
        }
    }
    return skd;
}

} // namespace

// Transforms are absolute, not relative to a parent bone, so the bob is added to pelvis, torso and
// hips alike, and each knee is worked out from its hip.
std::vector<VueFrame> manWalkFrames()
{
    const SceneModel skeleton = skeletonModel();
    std::vector<VueFrame> frames(ManWalk::FRAMES);
    for (int f = 0; f < ManWalk::FRAMES; ++f) {
        const float bob = static_cast<float>(ManWalk::bob(f));
        VueFrame& frame = frames[static_cast<size_t>(f)];
        frame.transforms.push_back({"pelvis", Matrix3(), skeleton.meshes[PELVIS].pivot + Vec3(0, 0, bob)});
        frame.transforms.push_back({"torso", Matrix3(), skeleton.meshes[TORSO].pivot + Vec3(0, 0, bob)});
        for (int side = 0; side < 2; ++side) {
            const Matrix3 thigh = rotationY(ManWalk::thigh(f, side));
            Matrix3 shin;
            // Both turns are about the y axis, so the shin's total angle is the thigh's plus the
            // knee's. Without the thigh's share the shin would not follow the leg's swing.
            shin.multiply(rotationY(ManWalk::knee(f, side)), thigh);
            const Bone thighBone = side ? THIGH_R : THIGH_L, shinBone = side ? SHIN_R : SHIN_L;
            const Vec3 hip = skeleton.meshes[thighBone].pivot + Vec3(0, 0, bob);
            // Turns the thigh's vector of length 0.45 and hangs it on the hip. At frame 6 the left
            // thigh is at 0.45 radians, so its knee rises from 0.5 to about 0.95 - 0.45 *
            // cos(0.45) = 0.545.
            const Vec3 knee = hip + transformPoint(Vec3(0, 0, KNEE_Z - HIP_Z), thigh);
            frame.transforms.push_back({BONES[thighBone], thigh, hip});
            frame.transforms.push_back({BONES[shinBone], shin, knee});
        }
    }
    return frames;
}

namespace {

// The skin is built once and handed to both the mesh writer and manSkd, which keeps the weights'
// vertex numbers equal to those in the mesh file.
void character(SceneOutput& out)
{
    const std::string folder = GAME2_OBJECTS;
    out.model(folder, "man", skeletonModel());
    const SceneModel skin = manSkin();
    out.model(folder, "man_skin", skin);
    out.add(folder, "man.skd", writeSKD(manSkd(skin)));
    out.add(folder, "man_walk.vue", bytesOf(writeVUE(manWalkFrames())));
    out.add(folder + "/textures", "skin.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Rows by height (v = 1 - z / 1.85): hair, face, shirt, trousers, shoes.
        if (y < 10)
            return y < 5 ? G_Color(60, 40, 25) : G_Color(225, 180, 150);
        if (y < 32)
            return (x / 8) % 2 ? G_Color(40, 110, 190) : G_Color(50, 125, 205);
        return y > 61 ? G_Color(30, 25, 25) : G_Color(70, 70, 90);
    })));
}

std::string characterScript()
{
    return "; A walking man: the skeleton and its skin.\n"
           "[skeleton_man]\n{\n"
           "    [geometry]\n    {\n        3ds = man\n    }\n"
           "    [animation]\n    {\n        index = 0\n        vue = man_walk\n        fps = 12\n    }\n"
           "}\n\n"
           "[skin_man]\n{\n"
           "    [geometry]\n    {\n        3ds = man_skin\n        skindata = man\n    }\n"
           "    [materials]\n    {\n"
           "        [source]\n        {\n            qzs = man_skin\n            textures = textures\\\n        }\n"
           "        [apply]\n        {\n            object = man\n        }\n"
           "    }\n}\n";
}

// --- the demo's light and knot ---------------------------------------------------------------

void omni(SceneOutput& out)
{
    const std::string folder = "data/demo/effect3";
    out.add(folder, "omni.3ds", write3DS(SceneModel{}, {{"Omni01", {0, 0, 0}, 1, 1, 1}}));
    std::vector<VueFrame> frames(40);
    for (int f = 0; f < 40; ++f) {
        const double a = 2 * PI * f / 40.0;
        // A hue circle: red, green, blue in turn.
        const auto channel = [a](double phase) { return static_cast<float>(0.5 + 0.5 * std::cos(a - phase)); };
        frames[static_cast<size_t>(f)].lights.push_back({"Omni01",
                                                          {static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0},
                                                          channel(0), channel(2 * PI / 3), channel(4 * PI / 3)});
    }
    out.add(folder, "omni.vue", bytesOf(writeVUE(frames)));
    out.add(folder, "omni.kf", bytesOf("; The cubes' light colour.\n[Omni01]\n{\n"
                                       "    [geometry]\n    {\n        3ds = omni\n    }\n"
                                       "    [animation]\n    {\n        index = 0\n        vue = omni\n"
                                       "        fps = 10\n        removelights = FALSE\n    }\n}\n"));
}

void knot(SceneOutput& out)
{
    const std::string folder = "data/demo/effect4";
    SceneModel model;
    model.materials = {{"knot", "knot.tga"}};
    SceneMesh mesh;
    mesh.name = "knot";
    std::vector<Vec3> path;
    // The curve closes at t = 2 * PI, which equals the first point and is therefore not added. The
    // radius swings between 3 and 7 while the path goes round the z axis twice.
    for (int i = 0; i < 160; ++i) {
        // A (2, 3) torus knot lying in the x-y plane.
        const double t = 2 * PI * i / 160.0;
        const double r = 5 + 2 * std::cos(3 * t);
        path.emplace_back(static_cast<float>(r * std::cos(2 * t)), static_cast<float>(r * std::sin(2 * t)),
                          static_cast<float>(2 * std::sin(3 * t)));
    }
    addTube(mesh, path, 1.1f, 10, 0, 8.0f);
    model.meshes.push_back(mesh);
    out.model(folder, "knot", model);
    // 64 equal steps of one full turn; the last frame stops one step short, so a repeat does not
    // show the starting pose twice.
    std::vector<VueFrame> turn(64);
    for (int f = 0; f < 64; ++f)
        turn[static_cast<size_t>(f)].transforms.push_back({"knot", rotationZ(2 * PI * f / 64.0), {0, 0, 0}});
    out.add(folder, "knot.vue", bytesOf(writeVUE(turn)));

    out.add(folder, "empty.3ds", write3DS(SceneModel{}, {{"Omni01", {0, 0, 0}, 1, 1, 1}}));
    std::vector<VueFrame> camera(64);
    for (int f = 0; f < 64; ++f) {
        // The camera swings 0.4 radians to either side at a distance of 25 from the z axis,
        // looking at the origin. At frame 16 it stands near (9.7, -23.0, 3).
        const double a = 0.4 * std::sin(2 * PI * f / 64.0);
        camera[static_cast<size_t>(f)].hasCamera = true;
        camera[static_cast<size_t>(f)].camera = {
            {static_cast<float>(25 * std::sin(a)), static_cast<float>(-25 * std::cos(a)), 3}, {0, 0, 0},
            static_cast<float>(10 * std::sin(2 * PI * f / 64.0)), 35};
    }
    out.add(folder, "knot_camera.vue", bytesOf(writeVUE(camera)));
    // The slot number is the index of the script's animation block: 0 is a warm light, 1 a bluish
    // one. Both circle in the x-z plane with radius 30 at y = -40, the camera's side of the knot.
    for (int slot = 0; slot < 2; ++slot) {
        std::vector<VueFrame> light(32);
        for (int f = 0; f < 32; ++f) {
            const double a = 2 * PI * f / 32.0;
            light[static_cast<size_t>(f)].lights.push_back(
                {"Omni01", {static_cast<float>(30 * std::cos(a)), -40, static_cast<float>(30 * std::sin(a))},
                 slot ? 0.4f : 1.0f, slot ? 0.7f : 0.9f, slot ? 1.0f : 0.7f});
        }
        out.add(folder, "knot_light" + std::to_string(slot) + ".vue", bytesOf(writeVUE(light)));
    }
    out.add(folder + "/textures", "knot.tga", tga(picture(32, [](unsigned x, unsigned y) {
        return G_Color(clampByte(120 + x * 4), clampByte(60 + y * 3), 160);
    })));
    // Makes knota0 to knota3 and knotb0 to knotb3, the names the two animtexture blocks expect.
    // Each frame moves the stripes by their own width of 8 texels, so they swap places with the
    // gaps.
    for (int row = 0; row < 2; ++row)
        for (int f = 0; f < 4; ++f)
            out.add(folder + "/textures", std::string("knot") + (row ? "b" : "a") + std::to_string(f) + ".tga",
                    tga(picture(32, [row, f](unsigned x, unsigned y) {
                        const bool band = ((x + static_cast<unsigned>(f) * 8) / 8) % 2 == 0;
                        const G_Color a = row ? G_Color(40, 200, 220) : G_Color(240, 170, 30);
                        return band ? a : G_Color(clampByte(30 + y * 2), 30, 60);
                    })));
    out.add(folder, "knot.kf",
            bytesOf("; The demo's knot, its camera and its light.\n"
                    "[knot]\n{\n"
                    "    [geometry]\n    {\n        3ds = knot\n    }\n"
                    "    [animation]\n    {\n        index = 0\n        vue = knot\n        fps = 16\n    }\n"
                    "    [materials]\n    {\n"
                    "        [source]\n        {\n            qzs = knot\n            textures = textures\\\n        }\n"
                    "        [apply]\n        {\n            object = knot\n        }\n"
                    "        [animtexture]\n        {\n            index = 0\n            target = knot.tga\n"
                    "            source = knota%d.tga\n            frames = 4\n            fps = 8\n        }\n"
                    "        [animtexture]\n        {\n            index = 1\n            target = knot.tga\n"
                    "            source = knotb%d.tga\n            frames = 4\n            fps = 8\n        }\n"
                    "    }\n}\n\n"
                    "[camera]\n{\n"
                    "    [geometry]\n    {\n        3ds = empty\n    }\n"
                    "    [animation]\n    {\n        index = 0\n        vue = knot_camera\n        fps = 8\n"
                    "        removecamera = FALSE\n    }\n}\n\n"
                    "[lights]\n{\n"
                    "    [geometry]\n    {\n        3ds = empty\n    }\n"
                    "    [animation]\n    {\n        index = 0\n        vue = knot_light0\n        fps = 4\n"
                    "        removelights = FALSE\n    }\n"
                    "    [animation]\n    {\n        index = 1\n        vue = knot_light1\n        fps = 4\n"
                    "        removelights = FALSE\n    }\n}\n"));
}

} // namespace

// Files are kept in the order of the calls, and adding a path twice leaves two entries.
void SceneOutput::add(const std::string& folder, const std::string& name, std::vector<uint8_t> bytes)
{
    files.push_back({folder + "/" + name, std::move(bytes)});
}

// Lights go into the .3ds file only; the library is written from the model alone.
void SceneOutput::model(const std::string& folder, const std::string& name, const SceneModel& model,
                        const std::vector<SceneLight3DS>& lights)
{
    add(folder, name + ".3ds", write3DS(model, lights));
    add(folder, name + ".qzs", writeQZS(model));
}

// Each frame moves the car 36 / 240 = 0.15 units, from -18 to 17.85 at frame 239; 18 itself would
// be frame 240.
double CarLap::x(double frame)
{
    return -18.0 + 36.0 * frame / FRAMES;
}

// Distance travelled divided by the radius is the angle of rolling without slip: 0.15 / 0.34,
// about 0.44 radians a frame. It starts at 0 because x(0) is taken off.
double CarLap::wheelAngle(double frame)
{
    return (x(frame) - x(0)) / WHEEL_RADIUS;
}

double ManWalk::thigh(double frame, int side)
{
    return 0.45 * std::sin(2 * PI * frame / FRAMES + side * PI);
}

double ManWalk::knee(double frame, int side)
{
    return -0.7 * std::max(0.0, std::sin(2 * PI * frame / FRAMES + side * PI - PI / 2));
}

// Two rises per cycle, one for each step: 0.03 at frames 3 and 15.
double ManWalk::bob(double frame)
{
    return 0.03 * std::sin(4 * PI * frame / FRAMES);
}

std::vector<SceneFile> sceneContent()
{
    SceneOutput out;
    addCarFiles(out, GAME1_OBJECTS);
    addTrackFiles(out, GAME1_OBJECTS);
    out.add(GAME1_OBJECTS, "car.kf", bytesOf(carScript()));
    out.add(GAME1_OBJECTS, "track.kf", bytesOf(trackScript()));
    character(out);
    out.add(GAME2_OBJECTS, "man.kf", bytesOf(characterScript()));
    omni(out);
    knot(out);
    addGameScenes(out);
    return out.files;
}
