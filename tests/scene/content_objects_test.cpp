// Every keyframe object of the data set loads, and moves as its motion description says.
#include "KeyframeFixture.h"
#include "LevelContent.h"
#include "SceneContent.h"

#include <scene/keyframe/KF_ObjectAnimation.h>
#include <scene/keyframe/KF_VertexAnimation.h>

#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_PointLight.h>
#include <yr_core/R_File.h>
#include <yr_core/R_Script.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace KF;

namespace {

using Vec3 = M_Vector3Template<float>;

// Adds the generated data set to the fixture's temporary folder, beside the box files. Tests then
// pick the folder whose scripts they load with enter().
class ContentObjects : public KeyframeFixture {
protected:
    ContentObjects()
    {
        for (const SceneFile& file : sceneContent()) {
            // File names carry folders, and TempFolder::write makes none, so the parent must exist
            // first.
            std::filesystem::create_directories(std::filesystem::path(m_folder.path() + "/" + file.name).parent_path());
            m_folder.write(file.name, file.bytes);
        }
    }

    // The path is absolute, so a test can enter one folder after another.
    void enter(const char* folder) const { File->changeDirectory((m_folder.path() + "/" + folder).c_str()); }
};

// World position of a vertex given by its number in the 3D Studio mesh. The engine's mesh may
// order its vertices differently, so the number goes through getLocalVertexMap() first. The mesh
// must exist: the result of findMesh is used unchecked.
Vec3 vertexWorld(KF_VirtualObject& object, const char* mesh, int vertex)
{
    auto* m = static_cast<P_Mesh*>(object.findMesh(mesh).mesh);
    return m->getWorldCoordinate(m->getSourceData()->getLocalVertexMap()[static_cast<size_t>(vertex)]);
}

} // namespace

TEST_F(ContentObjects, EveryBlockOfEveryScriptLoads)
{
    for (const char* folder : {GAME1_OBJECTS, GAME2_OBJECTS, "data/demo/effect3", "data/demo/effect4"}) {
        enter(folder);
        for (const char* name = File->findFirst("*.kf"); name; name = File->findNext()) {
            const std::string file = name;
            R_Script script(file.c_str());
            std::vector<std::string> blocks;
            for (unsigned i = 0; i < script.count(); ++i)
                blocks.push_back(script.getBlockName(i));
            for (const std::string& block : blocks) {
                SCOPED_TRACE(file + " [" + block + "]");
                // A skin is not loaded by itself but together with its skeleton below.
                if (block.rfind("skin_", 0) == 0)
                    continue;
                std::unique_ptr<KF_VirtualObject> object;
                const std::string message = thrownBy([&] {
                    // "skeleton_" has 9 characters, so "skeleton_man" leaves "man" and is paired
                    // with "skin_man".
                    if (block.rfind("skeleton_", 0) == 0)
                        object = std::make_unique<KF_VertexAnimation>(file.c_str(), block.c_str(),
                                                                      ("skin_" + block.substr(9)).c_str());
                    else
                        object = std::make_unique<KF_ObjectAnimation>(file.c_str(), block.c_str());
                });
                EXPECT_EQ(message, "(nothing thrown)");
                ASSERT_TRUE(object);
                EXPECT_GE(object->getAnimationCount(), 1);
            }
        }
    }
}

TEST_F(ContentObjects, CarLapMatchesItsDescription)
{
    enter(GAME1_OBJECTS);
    KF_ObjectAnimation car("car.kf", "car");
    EXPECT_TRUE(File->exists("car_lap.vft"));
    ASSERT_EQ(car.getFrameCount(0), CarLap::FRAMES);
    EXPECT_EQ(car.getFPS(0), static_cast<float>(CarLap::FPS));
    ASSERT_EQ(car.getMeshCount(), 5);
    // A body vertex and a wheel's tread vertex, from the 3D Studio mesh; engine axes swap y, z.
    auto* body = static_cast<P_Mesh*>(car.findMesh("body").mesh);
    car.setFrame(0, 0);
    const Vec3 body0 = vertexWorld(car, "body", 0);
    // The front wheel's axle at lap frame 0. Taking the rim vertex relative to it lets the loop
    // below turn that vertex about the axle and add the car's travel separately.
    const Vec3 hub0(static_cast<float>(1.25 + CarLap::x(0)), static_cast<float>(CarLap::WHEEL_RADIUS), 0.82f);
    const Vec3 tread0 = vertexWorld(car, "wheel_fl", 1) - hub0;  // a point of the rim
    ASSERT_NE(body, nullptr);

    // The description at whole frames; a linear slot blends two neighbouring frames element by
    // element (a looping one blends its last frame into frame 0).
    const auto blended = [](double frame, double (*at)(double)) {
        // With 240 frames, 239.5 gives k = 239 and t = 0.5; next wraps to 0, so the result is the
        // mean of at(239) and at(0). A whole frame has t = 0 and returns at(k) alone.
        const double k = std::floor(frame), t = frame - k;
        const double next = k + 1 == CarLap::FRAMES ? 0 : k + 1;
        return at(k) * (1 - t) + at(next) * t;
    };
    // The third value is the lap frame expected after wrapping: 241.25 is 1.25 into the second
    // lap. The last row asks slot 1 for frame 7.5 and expects the pose of lap frame 0.
    const struct {
        int slot;
        float frame;
        double at;  // the lap frame shown
    } cases[] = {{0, 0, 0}, {0, 17, 17}, {0, 10.5f, 10.5}, {0, 239, 239}, {0, 239.5f, 239.5}, {0, 240, 0},
                 {0, 241.25f, 1.25}, {1, 7.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        car.setFrame(c.slot, c.frame);
        // Travel since lap frame 0, so the vertex's own place in the body cancels out and body0 +
        // dx is the expected x.
        const double dx = blended(c.at, CarLap::x) - CarLap::x(0);
        const Vec3 b = vertexWorld(car, "body", 0);
        EXPECT_NEAR(b.x, body0.x + dx, 1e-3);
        EXPECT_NEAR(b.y, body0.y, 1e-4);
        EXPECT_NEAR(b.z, body0.z, 1e-4);
        // The rim vertex turned about the axle (engine axes: about z), rotations blended alike.
        const double k = std::floor(c.at), t = c.at - k;
        const double angles[2] = {CarLap::wheelAngle(k), CarLap::wheelAngle(k + 1 == CarLap::FRAMES ? 0 : k + 1)};
        double cx = 0, cy = 0;
        for (int i = 0; i < 2; ++i) {
            const double w = i ? t : 1 - t;
            // The turned points are blended, not the angles, because the slot mixes matrix
            // elements. Between two angles the vertex therefore falls slightly inside the wheel's
            // circle: (1, 0) turned by 0 and by 90 degrees averages to (0.5, -0.5), of length
            // 0.71. Angles count from the pose in which tread0 was taken.
            cx += w * (std::cos(angles[i]) * tread0.x + std::sin(angles[i]) * tread0.y);
            cy += w * (-std::sin(angles[i]) * tread0.x + std::cos(angles[i]) * tread0.y);
        }
        const Vec3 hubAt(static_cast<float>(1.25 + CarLap::x(0) + dx), static_cast<float>(CarLap::WHEEL_RADIUS), 0.82f);
        const Vec3 w = vertexWorld(car, "wheel_fl", 1) - hubAt;
        EXPECT_NEAR(w.x, cx, 1e-3);
        EXPECT_NEAR(w.y, cy, 1e-3);
        EXPECT_NEAR(w.z, tread0.z, 1e-4);
    }
    // Paint with an environment layer, glass blended by its alpha picture.
    bool environment = false, glass = false;
    // One material of each kind is enough, so the flags gather over the whole set. The layer
    // pointers are tested before anything is read through them.
    for (const auto& node : car.getMaterialSet()->materials) {
        environment |= node->secondary && node->material->getMappingObject(1) == P_Material::getEnvironmentMapping();
        glass |= node->primary && node->primary->map->hasAlphaChannel();
    }
    EXPECT_TRUE(environment);
    EXPECT_TRUE(glass);

    KF_ObjectAnimation levels("car.kf", "lod_car");
    EXPECT_NE(levels.findMesh("car_3").mesh, nullptr);
    KF_ObjectAnimation track("track.kf", "track");
    EXPECT_EQ(track.getTextureAnimationCount(), 1);
    EXPECT_EQ(track.getTextureFrameCount(0), 4);
}

TEST_F(ContentObjects, CharacterBindPoseIsItsSkinAndItWalks)
{
    enter(GAME2_OBJECTS);
    KF_VertexAnimation man("man.kf", "skeleton_man", "skin_man");
    EXPECT_EQ(man.getMeshCount(), 6);
    EXPECT_EQ(man.getFrameCount(0), ManWalk::FRAMES);
    P_Mesh* skin = meshSetItem(*man.getSkin()->getMeshSet(), 0);
    const stMeshSet& skinSet = *man.getSkin()->getMeshSet();
    // The record keeps the skin's vertices in file order, while the vertex buffer has the engine's
    // order; local[v] leads from the first to the second.
    const st3DSMesh& record = *skinSet.records[0];
    P_VertexBuffer& vb = skin->getSourceData()->getVertexBuffer();
    const std::vector<int>& local = skin->getSourceData()->getLocalVertexMap();
    man.setFrame(0, 0);
    // setFrame() picks the pose and deform() carries it into the skin's vertex buffer, which is
    // read directly below, so the two calls go together. At frame 0 the result must equal the
    // undeformed skin.
    man.deform();
    for (size_t v = 0; v < record.vertices.size(); ++v) {
        const Vec3 expected = record.position(static_cast<int>(v));
        const Vec3& got = vb.getVertexStructure(local[v]).position;
        ASSERT_NEAR(got.x, expected.x, 1e-4) << v;
        ASSERT_NEAR(got.y, expected.y, 1e-4) << v;
        ASSERT_NEAR(got.z, expected.z, 1e-4) << v;
    }
    // Mid-stride the left foot is ahead or behind by the thigh and knee angles.
    man.setFrame(0, 6);
    man.deform();
    double lowestLeftX = 0;
    for (size_t v = 0; v < record.vertices.size(); ++v) {
        const Vec3 p = record.position(static_cast<int>(v));
        // Foot vertices are chosen by their undeformed position, where the sole is exactly at
        // height 0, but x is read from the deformed buffer. The last match is kept, and the
        // initial 0 remains if none matched.
        if (p.y == 0.0f && p.z > 0.1f && p.x > 0)  // the left leg's foot (engine z is 3D Studio's y)
            lowestLeftX = vb.getVertexStructure(local[v]).position.x;
    }
    EXPECT_NE(lowestLeftX, 0.0);
}

TEST_F(ContentObjects, DemoObjectsHoldWhatTheDemoReads)
{
    enter("data/demo/effect3");
    KF_ObjectAnimation omni("omni.kf", "Omni01");
    const int frames = omni.getFrameCount(0);
    EXPECT_EQ(frames, 40);
    P_PointLight light;
    // A blend takes the colour of its later frame: frame 0's (full red), then frame 20's (none).
    ASSERT_EQ(omni.driveLightFrame(&light, 0, 0, 39.5f), 1);
    EXPECT_EQ(light.getColor().r, 255.0f);
    ASSERT_EQ(omni.driveLightFrame(&light, 0, 0, 19.5f), 1);
    EXPECT_EQ(light.getColor().r, 0.0f);

    enter("data/demo/effect4");
    KF_ObjectAnimation knot("knot.kf", "knot");
    EXPECT_EQ(knot.getTextureAnimationCount(), 2);
    EXPECT_EQ(knot.setTextureFrame(1, 2.0f), 1);
    KF_ObjectAnimation camera("knot.kf", "camera");
    EXPECT_EQ(camera.hasCamera(0), 1);
    P_Camera view;
    EXPECT_EQ(camera.driveCameraTime(&view, 0, 1.5f), 1);
    // The wide tolerance only asks that z is between -30 and -20.
    EXPECT_NEAR(view.getLocalMatrix().translation.z, -25.0f, 5.0f);
    KF_ObjectAnimation lights("knot.kf", "lights");
    EXPECT_EQ(lights.getLightCount(0), 1);
    EXPECT_EQ(lights.getLightCount(1), 1);
    EXPECT_EQ(lights.driveLightTime(&light, 0, 1, 2.0f), 1);
}

TEST_F(ContentObjects, TheWalksWeaponRidesBeforeTheEyeAndItsDoorOpensBeforeTheEyeGetsThere)
{
    enter("data/gamescene2/walk");
    KF_ObjectAnimation walk("cameras.kf", "cam_walk");
    KF_ObjectAnimation weapon("weapon.kf", "weapon");
    KF_ObjectAnimation door("door.kf", "door");
    // One frame number drives the eye, the weapon and the door below, so all three need equally
    // long motions.
    ASSERT_EQ(weapon.getFrameCount(0), walk.getFrameCount(0));
    ASSERT_EQ(door.getFrameCount(0), walk.getFrameCount(0));
    auto* gun = static_cast<P_Mesh*>(weapon.findMesh("gun").mesh);
    auto* leaf = static_cast<P_Mesh*>(door.findMesh("door").mesh);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(leaf, nullptr);
    // Smallest world x of the door leaf in its current pose. A minimum needs no particular vertex
    // order, so the buffer's own numbering will do.
    const auto leafLeft = [&] {
        float left = 1e9f;
        for (int v = 0; v < leaf->getSourceData()->getVertexCount(); ++v)
            left = std::min(left, leaf->getWorldCoordinate(v).x);
        return left;
    };
    door.setFrame(0, 0);
    EXPECT_NEAR(leafLeft(), 23.1f, 1e-3f);  // shut in its doorway

    // The muzzle never reaches through a wall: it is in the eye's room, or in the next one
    // through the doorway between them.
    const auto inRoom = [](const LevelRoomBox& r, const Vec3& p) {
        return p.x >= r.x0 && p.x <= r.x1 && p.z >= r.z0 && p.z <= r.z1 && p.y >= 0 && p.y <= r.height;
    };
    // True if both points share a room, or if the straight line between them passes through the
    // opening of a doorway. Points in different rooms with a wall between them fail both tests.
    const auto reachable = [&](const Vec3& from, const Vec3& to) {
        for (const LevelRoomBox& r : levelLayout().rooms)
            if (inRoom(r, from) && inRoom(r, to))
                return true;
        for (const LevelDoor& d : levelLayout().doors) {
            const float a = d.axis == 0 ? from.x : from.z, b = d.axis == 0 ? to.x : to.z;
            // A positive product means both points are on the same side of the door's plane. Equal
            // coordinates are skipped too, as the division below would be by zero.
            if ((a - d.at) * (b - d.at) > 0 || a == b)
                continue;
            // The point where the line meets the door's plane: for a = 37, b = 39 and a door at 38
            // the factor is 0.5, halfway. Its other horizontal coordinate and its height are then
            // held against the opening.
            const Vec3 at = from + (to - from) * ((d.at - a) / (b - a));
            const float s = d.axis == 0 ? at.z : at.x;
            if (s > d.from && s < d.to && at.y < d.height)
                return true;
        }
        return false;
    };

    // Every frame the gun's axes are the eye's (right, up, forward) and it is held at the eye,
    // give or take its sway; the leaf is out of the way when the eye reaches the doorway.
    P_Camera eye;
    bool passed = false;
    for (int frame = 0; frame < walk.getFrameCount(0); ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(walk.driveCameraFrame(&eye, 0, static_cast<float>(frame)), 1);
        weapon.setFrame(0, static_cast<float>(frame));
        const P_BaseObject::Matrix& view = eye.getLocalMatrix();
        const P_BaseObject::Matrix& held = gun->getLocalMatrix();
        ASSERT_LT(Vec3::distance(held.translation, view.translation), 0.06f);
        // For rows of unit length, a dot product above 0.999 keeps each pair of axes within about
        // 2.6 degrees.
        for (int r = 0; r < 3; ++r)
            ASSERT_GT(Vec3::dot(held.row[r], view.row[r]), 0.999f) << r;
        // The muzzle in the gun's own axes: 1.04 forward, 0.17 to the right and 0.19 down from the
        // point where it is held.
        const Vec3 muzzle = held.translation + held.row[2] * 1.04f + held.row[0] * 0.17f - held.row[1] * 0.19f;
        ASSERT_TRUE(reachable(view.translation, muzzle));
        // Checked once, at the first frame where the eye reaches z = 37.8; passed keeps later
        // frames out. The door is posed for that frame only, and its nearest edge must then be
        // more than 0.6 beyond the eye in x.
        if (!passed && view.translation.z >= 37.8f) {
            passed = true;
            door.setFrame(0, static_cast<float>(frame));
            EXPECT_GT(leafLeft(), view.translation.x + 0.6f);
        }
    }
    // Without this the door check could be skipped unnoticed, if the eye never came that far.
    EXPECT_TRUE(passed);
}
