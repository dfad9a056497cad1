// Room-and-portal worlds from generated files on the null driver: reading and linking, the
// engine objects built, the views through the portals (two rooms, and the level), the fallbacks
// outside every room, drawing, and the refusals of malformed files.
#include "EngineSuite.h"
#include "LevelContent.h"
#include "SceneCamera.h"
#include "SceneFixtures.h"
#include "TestLog.h"

#include <px_core/G_Image.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_SpotLight.h>
#include <scene/keyframe/KF_ObjectAnimation.h>
#include <scene/portal/PortalWorld.h>
#include <scene/portal/WorldArchive.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

using Vec3 = M_Vector3Template<float>;

// Room A (z 0 to 8) and room B (z 8 to 16) with a doorway at z = 8, x -1 to 1, 2.6 high.
LevelLayout twoRooms()
{
    return {{{-4, 4, 0, 8, 3.0f}, {-4, 4, 8, 16, 3.0f}}, {{0, 1, 2, 8, -1.0f, 1.0f, 2.6f}}};
}

class PortalWorldTest : public EngineSuite<P_Driver::NullDriver> {
protected:
    void SetUp() override
    {
        ASSERT_NE(rig->driver(), nullptr);
        camera.setViewport(0, 0, 640, 480);
        camera.setFOV(1.5707964f);
        camera.setFrontPlane(0.1f);
        camera.setBackPlane(200.0f);
    }

    int load(const WorldFile& file, const char* name = "world.wld")
    {
        const std::vector<uint8_t> bytes = writeWorld(file);
        return world.load(bytes.data(), bytes.size(), name);
    }

    std::set<int> markedRooms() const
    {
        std::set<int> marked;
        for (size_t i = 0; i < world.getRooms().size(); ++i)
            if (PortalWorld::isMarked(*world.getRooms()[i]))
                marked.insert(static_cast<int>(i));
        return marked;
    }

    int roomIndex(const PortalWorld::stRoom* room) const
    {
        for (size_t i = 0; i < world.getRooms().size(); ++i)
            if (world.getRooms()[i].get() == room)
                return static_cast<int>(i);
        return -1;
    }

    PortalWorld world;
    P_Camera camera;
};

TEST_F(PortalWorldTest, ReadsLinksAndBuildsTheLevel)
{
    // The big hall's pillar placed on its own instead of attached to the hall's mesh.
    WorldFile level = levelWorld();
    level.rooms[2].children.back().detached = 1;
    ASSERT_EQ(load(level), 1) << world.getLoadError();
    const auto& rooms = world.getRooms();
    ASSERT_EQ(rooms.size(), 8u);
    for (const auto& room : rooms) {
        ASSERT_NE(room->ownMesh(), nullptr);
        EXPECT_GT(room->ownMesh()->getSourceData()->getPolygonCount(), 0);
        EXPECT_EQ(room->lights.size(), 1u);  // its lamp
        for (const auto& exit : room->exits) {
            EXPECT_EQ(exit->targetExit->targetExit, exit.get());
            EXPECT_EQ(exit->targetExit->room, exit->targetRoom);
        }
    }
    // Doorways: the corridor and the alcove have two, the dead ends one each.
    EXPECT_EQ(rooms[1]->exits.size(), 2u);
    EXPECT_EQ(rooms[6]->exits.size(), 2u);
    EXPECT_EQ(rooms[3]->exits.size(), 1u);
    EXPECT_EQ(rooms[7]->exits.size(), 1u);
    EXPECT_TRUE(rooms[0]->containsPoint(Vec3(0, 1.7f, 1)));
    EXPECT_FALSE(rooms[0]->containsPoint(Vec3(0, 1.7f, 9)));
    EXPECT_TRUE(rooms[1]->containsPoint(Vec3(0, 1.7f, 8)));  // on a plane is inside

    // The crate moves with the start hall's mesh; the detached pillar stands on its own at its
    // place plus the hall mesh's.
    const auto& crate = rooms[0]->meshes[1];
    EXPECT_EQ(crate->parent, rooms[0]->meshes[0].get());
    EXPECT_EQ(crate->object->getOwnerContainer(), rooms[0]->ownMesh());
    const auto& pillar = rooms[2]->meshes[2];
    ASSERT_EQ(pillar->detached, 1u);
    EXPECT_EQ(pillar->object->getOwnerContainer(), nullptr);
    EXPECT_EQ(pillar->object->getPosition(), Vec3(-3.0f, 0.0f, 27.0f));

    // The vent: a grate drawn through its alpha map (one layer), its lightmap kept; and a
    // polygon of the invisible kind with neither triangles nor material.
    const auto& vent = rooms[1]->meshes[1];
    ASSERT_EQ(vent->materials.size(), 1u);
    EXPECT_EQ(vent->lightmaps.size(), 1u);
    const PortalWorld::E_Material* grate = world.getMaterialSets()[0]->materials.back().get();
    ASSERT_EQ(grate->name, "grate");
    EXPECT_EQ(vent->materials[0]->getTexture(0), grate->alphaMap.get());
    EXPECT_EQ(vent->object->getSourceData()->getPolygonCount(), 2);  // the grate's two triangles

    // A lamp: a spot light of the panel's colour below the ceiling, shining down.
    const P_SpotLight& lamp = *rooms[0]->lights[0]->light;
    EXPECT_EQ(lamp.getColor().r, 255.0f);
    EXPECT_NEAR(lamp.getFalloffRange(), 7.0f, 1e-5f);
    EXPECT_NEAR(lamp.getPosition().y, 3.48f, 1e-4f);
    EXPECT_EQ(lamp.getDirection(), Vec3(0, -1, 0));
}

// The lightmap brightness (sum of the channels) of a lightmapped polygon at a point on it, found
// through the triangle that holds the point; -1 when none does.
int lightAt(const WorldMesh& mesh, const WorldPolygon& polygon, float x, float z)
{
    G_Image map;
    map.loadBuffer(G_Image::FORMAT_AUTO, polygon.lightmap.data(), polygon.lightmap.size(), "lightmap");
    for (const WorldTriangle& t : polygon.triangles) {
        const auto& a = mesh.vertices[static_cast<size_t>(t.corner[0])];
        const auto& b = mesh.vertices[static_cast<size_t>(t.corner[1])];
        const auto& c = mesh.vertices[static_cast<size_t>(t.corner[2])];
        // Barycentric weights in the floor's plane.
        const float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
        const float wa = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
        const float wb = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
        const float wc = 1.0f - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0)
            continue;
        const float u = wa * t.uv1[0] + wb * t.uv1[2] + wc * t.uv1[4];
        const float v = wa * t.uv1[1] + wb * t.uv1[3] + wc * t.uv1[5];
        const unsigned i = std::min(map.getWidth() - 1, static_cast<unsigned>(u * static_cast<float>(map.getWidth())));
        const unsigned j = std::min(map.getHeight() - 1, static_cast<unsigned>(v * static_cast<float>(map.getHeight())));
        const G_Color& p = map.getPixels()[j * map.getWidth() + i];
        return p.r + p.g + p.b;
    }
    return -1;
}

TEST(LevelLightmaps, LightsAreBakedWithTheShadowsOfWhatStandsInTheirWay)
{
    // The big hall's floor beside its steel pillar, on the far side from the hall's lamp
    // (over (0, 26)) and at the mirrored place as far from the lamp: the pillar's shadow.
    const WorldFile level = levelWorld();
    const WorldRoom& hall = level.rooms[2];
    const WorldPolygon& floor = hall.own.polygons[0];
    ASSERT_EQ(floor.material, "tiles");
    const int shadowed = lightAt(hall.own, floor, -3.75f, 27.25f);
    const int lit = lightAt(hall.own, floor, 3.75f, 27.25f);
    ASSERT_GT(shadowed, 0);
    EXPECT_LT(shadowed * 10, lit * 6);
    // The reactor's floor takes its core's cyan light: more blue than red.
    const WorldRoom& reactor = level.rooms[LEVEL_REACTOR_ROOM];
    G_Image map;
    const WorldPolygon& reactorFloor = reactor.own.polygons[0];
    map.loadBuffer(G_Image::FORMAT_AUTO, reactorFloor.lightmap.data(), reactorFloor.lightmap.size(), "lightmap");
    long red = 0, blue = 0;
    for (unsigned i = 0; i < map.getWidth() * map.getHeight(); ++i) {
        red += map.getPixels()[i].r;
        blue += map.getPixels()[i].b;
    }
    EXPECT_GT(blue, red);
}

TEST_F(PortalWorldTest, SeesTheNextRoomThroughItsDoorwayOnly)
{
    ASSERT_EQ(load(buildLevel(twoRooms(), false)), 1) << world.getLoadError();
    // In A facing the doorway: A whole, and B through the doorway's screen bounds.
    aimCamera(camera, Vec3(0, 1.5f, 2), Vec3(0, 1.5f, 10));
    world.updateVisibility(camera, 3);
    ASSERT_EQ(world.getViews().size(), 2u);
    EXPECT_EQ(roomIndex(world.getCameraRoom()), 0);
    EXPECT_EQ(roomIndex(world.getViews()[0].room), 0);
    EXPECT_EQ(roomIndex(world.getViews()[1].room), 1);
    const PortalWorld::stExit& door = *world.getRooms()[0]->exits[0];
    const PortalWorld::Rect bounds = world.portalScreenBounds(camera, door);
    EXPECT_GT(bounds.x0, 200.0f);
    EXPECT_LT(bounds.x1, 440.0f);
    // B's planes pass through the camera and the rectangle's edges: the door's middle is inside
    // all six, a point beside the door outside the left or right one.
    const auto inside = [](const PortalWorld::stView& view, const Vec3& p) {
        for (const P_Camera::Plane& plane : view.planes)
            if (Vec3::dot(p - plane.point, plane.normal) > 1e-4f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside(world.getViews()[1], Vec3(0, 1.3f, 12)));
    EXPECT_FALSE(inside(world.getViews()[1], Vec3(3, 1.3f, 12)));
    EXPECT_TRUE(inside(world.getViews()[0], Vec3(3, 1.3f, 6)));
    EXPECT_EQ(markedRooms(), (std::set<int>{0, 1}));

    // Turned away: A only, B not marked.
    aimCamera(camera, Vec3(0, 1.5f, 2), Vec3(0, 1.5f, -10));
    world.updateVisibility(camera, 3);
    ASSERT_EQ(world.getViews().size(), 1u);
    EXPECT_EQ(markedRooms(), std::set<int>{0});

    // Behind the doorway's plane in B, looking back at it from the far side: B, then A.
    aimCamera(camera, Vec3(0, 1.5f, 14), Vec3(0, 1.5f, 0));
    world.updateVisibility(camera, 3);
    EXPECT_EQ(roomIndex(world.getCameraRoom()), 1);
    ASSERT_EQ(world.getViews().size(), 2u);
    EXPECT_EQ(roomIndex(world.getViews()[1].room), 0);
}

TEST_F(PortalWorldTest, RectanglesThatOnlyTouchMeetInNothing)
{
    const PortalWorld::Rect a{0, 0, 100, 100}, b{100, 0, 200, 100}, c{50, 50, 150, 150};
    EXPECT_TRUE(PortalWorld::intersectRects(a, b).empty);
    const PortalWorld::Rect ac = PortalWorld::intersectRects(a, c);
    EXPECT_FALSE(ac.empty);
    EXPECT_EQ(ac.x0, 50.0f);
    EXPECT_EQ(ac.y1, 100.0f);
}

TEST_F(PortalWorldTest, TheLevelsBigHallIsSeenThroughTwoDoorways)
{
    ASSERT_EQ(load(levelWorld()), 1);
    aimCamera(camera, Vec3(0, 1.7f, 1), Vec3(0, 1.7f, 30));
    world.updateVisibility(camera, 3);
    std::vector<int> seen;
    for (const PortalWorld::stView& view : world.getViews())
        seen.push_back(roomIndex(view.room));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // Fewer than half the rooms: the rest stay unmarked.
    EXPECT_EQ(markedRooms(), (std::set<int>{0, 1, 2}));

    // Out of every room after the start hall: the rooms within three doorways of it, depth
    // first, in one pass.
    aimCamera(camera, Vec3(0, 1.7f, -20), Vec3(0, 1.7f, 0));
    world.updateVisibility(camera, 3);
    EXPECT_EQ(world.getCameraRoom(), nullptr);
    EXPECT_EQ(roomIndex(world.getLastRoom()), 0);
    EXPECT_TRUE(world.getViews().empty());
    EXPECT_EQ(markedRooms(), (std::set<int>{0, 1, 2, 3, 4}));

    // A world whose camera never was in a room draws every room.
    PortalWorld fresh;
    const std::vector<uint8_t> bytes = writeWorld(levelWorld());
    ASSERT_EQ(fresh.load(bytes.data(), bytes.size(), "level.wld"), 1);
    fresh.updateVisibility(camera, 3);
    for (const auto& room : fresh.getRooms())
        EXPECT_TRUE(PortalWorld::isMarked(*room));

    // Walking the camera path frame by frame, the camera is always in some room, and rendering
    // works in both forms without leaving the camera elsewhere.
    P_Scene itemScene;
    camera.addTo(&itemScene);
    for (float t = 0.0f; t <= levelCameraPath().back().time; t += 1.0f / 35.0f) {
        placeOnLevelPath(camera, t);
        world.updateVisibility(camera, 3);
        EXPECT_NE(world.getCameraRoom(), nullptr) << t;
        world.render(itemScene, camera);
        EXPECT_EQ(camera.getOwnerContainer(), &itemScene);
        EXPECT_EQ(world.getScene().getObjectCount(), 8u);  // the lamps only
    }
    camera.setPosition(0, 1.7f, -20);
    world.updateVisibility(camera, 3);
    world.render(itemScene, camera);
    EXPECT_EQ(camera.getOwnerContainer(), &itemScene);
    EXPECT_EQ(itemScene.getObjectCount(), 1u);
    camera.remove();
}

// Each frame's marks, lights and entry counts stand on that frame alone, whatever earlier
// frames set: along the camera path, stepping out of every room now and then.
TEST_F(PortalWorldTest, MarksLightsAndEntriesFollowTheCameraFrameByFrame)
{
    ASSERT_EQ(load(levelWorld()), 1);
    const auto& rooms = world.getRooms();
    const auto lit = [](const PortalWorld::stRoom& room) {
        for (const auto& light : room.lights)
            if (!(light->light->getFlags() & 1u))
                return false;
        return !room.lights.empty();
    };
    int frame = 0;
    for (float t = 0.0f; t <= levelCameraPath().back().time; t += 1.0f / 35.0f, ++frame) {
        const bool outside = frame % 40 == 39;
        if (outside)
            aimCamera(camera, Vec3(0, 1.7f, -20), Vec3(0, 1.7f, 0));
        else
            placeOnLevelPath(camera, t);
        world.updateVisibility(camera, 3);
        const PortalWorld::stRoom* home = world.getCameraRoom();
        ASSERT_EQ(home == nullptr, outside) << t;
        for (const auto& room : rooms) {
            int views = 0;
            for (const PortalWorld::stView& view : world.getViews())
                views += view.room == room.get();
            bool neighbour = false;
            if (home)
                for (const auto& exit : home->exits)
                    neighbour |= exit->targetRoom == room.get();
            const bool marked = PortalWorld::isMarked(*room);
            if (home) {
                EXPECT_EQ(marked, views > 0) << t << " room " << roomIndex(room.get());
                EXPECT_EQ(room->entryCount, views - (room.get() == home)) << t;
            } else {
                EXPECT_EQ(room->entryCount, 0) << t;
            }
            EXPECT_EQ(lit(*room), marked || neighbour) << t << " room " << roomIndex(room.get());
        }
    }
}

TEST_F(PortalWorldTest, TheLevelsFilesLoadAndItsKeyframeCameraWalksThePath)
{
    TempFolder folder;
    for (const SceneFile& file : levelContent())
        folder.write(file.name.substr(file.name.rfind('/') + 1), file.bytes);
    ASSERT_EQ(world.load("level.wld"), 1) << world.getLoadError();
    KF::KF_ObjectAnimation walker("level_camera.kf", "camera");
    ASSERT_EQ(walker.hasCamera(0), 1);
    // A slot that does not loop spreads its N frames over N - 1 frames' time.
    const float frames = static_cast<float>(walker.getFrameCount(0));
    ASSERT_EQ(frames, levelCameraPath().back().time * LEVEL_CAMERA_FPS + 1);
    for (float t : {0.0f, 5.0f, 12.3f, 24.0f}) {
        ASSERT_EQ(walker.driveCameraFrame(&camera, 0, t * LEVEL_CAMERA_FPS), 1);
        const LevelCameraKey key = levelCameraAt(t * (frames - 1) / frames);
        const Vec3 eye(key.eye[0], key.eye[1], key.eye[2]);
        Vec3 forward = Vec3(key.target[0], key.target[1], key.target[2]) - eye;
        forward.normalize();
        const P_BaseObject::Matrix& m = camera.getLocalMatrix();
        EXPECT_NEAR(Vec3::distance(m.translation, eye), 0.0f, 1e-3f) << t;
        EXPECT_GT(Vec3::dot(m.row[2], forward), 0.999f) << t;
        world.updateVisibility(camera, 3);
        EXPECT_NE(world.getCameraRoom(), nullptr) << t;
    }
}

TEST_F(PortalWorldTest, UnreadableWorldsLeaveItEmptyWithTheReason)
{
    WorldFile seven = buildLevel(twoRooms(), false);
    seven.version = 7;
    EXPECT_EQ(load(seven), 0);
    EXPECT_TRUE(world.getRooms().empty());
    EXPECT_NE(world.getLoadError().find("version 8"), std::string::npos);
    EXPECT_EQ(world.load("no such world.wld"), 0);
    EXPECT_NE(world.getLoadError().find("no such world.wld"), std::string::npos);
    world.updateVisibility(camera, 3);
    P_Scene itemScene;
    world.render(itemScene, camera);  // an empty world scene, then the item's

    const auto refused = [&](auto change, const char* reason) {
        WorldFile file = buildLevel(twoRooms(), false);
        change(file);
        TestLog log;
        EXPECT_EQ(load(file), 0) << reason;
        EXPECT_TRUE(world.getRooms().empty());
        EXPECT_TRUE(world.getTextures().empty());
        EXPECT_NE(world.getLoadError().find(reason), std::string::npos) << world.getLoadError();
        EXPECT_NE(world.getLoadError().find("world.wld at byte"), std::string::npos) << world.getLoadError();
        EXPECT_NE(log.text().find(reason), std::string::npos);
    };
    refused([](WorldFile& f) { f.sets[0].materials[0].texture = "gone.jpg"; },
            "E_Material::setTexture: map gone.jpg not found in texture list!");
    refused([](WorldFile& f) { f.rooms[0].exits[0].targetRoom = 9; }, "an exit leads to room 9");
    refused([](WorldFile& f) { f.rooms[0].exits[0].targetExit = 3; }, "an exit names exit 3");
    refused([](WorldFile& f) { f.rooms[1].nodes[2].front = 99; }, "tree node 99");
    refused([](WorldFile& f) { f.rooms[0].own.polygons[1].surfaceKind = 7; }, "surface kind 7");
    refused([](WorldFile& f) { f.rooms[0].own.polygons[0].edges[1].second = 999; }, "vertex 999");
    refused([](WorldFile& f) { f.rooms[0].own.polygons[0].triangles[0].corner[2] = 5; },
            "a triangle corner outside its polygon's outline");
    refused([](WorldFile& f) { f.sets[0].materials.clear(); }, "a polygon with no material");
}

TEST_F(PortalWorldTest, AlphaMaterialsOfOnePairShareOneMapAndNamesIgnoreCase)
{
    WorldFile file = buildLevel(twoRooms(), false);
    for (int k = 0; k < 16; ++k)
        file.sets[0].materials.push_back({"grate" + std::to_string(k), "GRATE.jpg", "grate_ALPHA.jpg"});
    file.textures.push_back({"Grate.JPG", file.textures[0].picture});  // a later one of the name: not taken
    ASSERT_EQ(load(file), 1) << world.getLoadError();
    const auto& materials = world.getMaterialSets()[0]->materials;
    const PortalWorld::E_Material& grate = *materials[11];
    ASSERT_EQ(grate.name, "grate");
    ASSERT_EQ(grate.texture, world.getTextures()[8].get());
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(materials[12 + k]->texture, grate.texture) << k;
        EXPECT_EQ(materials[12 + k]->alphaMap, grate.alphaMap) << k;
    }
    EXPECT_EQ(grate.texture->useCount, 17);
}

TEST_F(PortalWorldTest, MalformedStructureAndEveryTruncationAreRefused)
{
    const WorldFile file = buildLevel(twoRooms(), false);
    std::vector<uint8_t> bytes = writeWorld(file);
    ASSERT_EQ(world.load(bytes.data(), bytes.size(), "world.wld"), 1);
    // The first room's child count follows the textures, the sets, the item count and its kind.
    WorldFile header = file;
    header.rooms.clear();
    const size_t children = writeWorld(header).size() + 4;
    for (const auto& [count, reason] : {std::pair{0u, "a room without its mesh"}, std::pair{2u, "a room child of kind 0"}}) {
        std::vector<uint8_t> patched = bytes;
        std::memcpy(patched.data() + children, &count, 4);
        EXPECT_EQ(world.load(patched.data(), patched.size(), "world.wld"), 0);
        EXPECT_NE(world.getLoadError().find(reason), std::string::npos) << world.getLoadError();
    }
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 40) {
        EXPECT_EQ(world.load(bytes.data(), cut, "world.wld"), 0) << cut;
        EXPECT_TRUE(world.getRooms().empty());
    }
    // Strings of every length form.
    for (size_t length : {0u, 254u, 255u, 300u, 65534u, 65535u, 70000u}) {
        const std::string text(length, 'q');
        const std::vector<uint8_t> s = writeWorldString(text);
        WorldArchive in(s.data(), s.size(), "s");
        EXPECT_EQ(in.readString(), text);
        EXPECT_EQ(in.remaining(), 0u);
        WorldArchive cut(s.data(), s.size() - 1, "s");
        EXPECT_THROW(cut.readString(), R_Exception*);
    }
}

TEST_F(PortalWorldTest, LightsOfAMeshBeforeAnyRoomAreDroppedAndLogged)
{
    WorldFile file = buildLevel(levelLayout(), true);
    // Only the lamp of the start hall, as a top-level mesh with no room before it.
    WorldFile lone;
    lone.textures = file.textures;
    lone.sets = file.sets;
    lone.meshes.push_back(file.rooms[0].own);
    TestLog log;
    ASSERT_EQ(load(lone), 1) << world.getLoadError();
    EXPECT_NE(log.text().find("a light of a mesh before any room is dropped"), std::string::npos);
    // After a room, the top-level mesh's lights join the room read last.
    lone.rooms.push_back(file.rooms[3]);
    lone.rooms.back().exits.clear();
    ASSERT_EQ(load(lone), 1) << world.getLoadError();
    EXPECT_EQ(world.getRooms()[0]->lights.size(), 2u);
}

}  // namespace
