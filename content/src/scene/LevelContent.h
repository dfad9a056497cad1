#pragma once
// The room-and-portal level of the second game scene (data/gamescene2/level.wld): eight textured,
// lightmapped rooms joined by doorways - a start hall, a corridor, a big hall (seen from the start
// through two doorways) with a side room that ends there, a corridor east, an east room, an
// alcove and the reactor room behind it - with ceiling lamps that become spot lights, torches and
// the reactor's core whose light is baked into the lightmaps with shadows, a vent grate, crates,
// a steel pillar, and a camera path that walks through them.
//
// Rooms are boxes on the floor y = 0; doorways are openings in the wall two rooms share.

#include "SceneContent.h"
#include "WriterWorld.h"

#include <vector>

struct LevelRoomBox {
    float x0, x1, z0, z1, height;
};

struct LevelDoor {
    int roomA, roomB;  // roomA on the lower side of the wall
    int axis;          // 0: the wall is x = at (the door spans z); 2: the wall is z = at (spans x)
    float at, from, to, height;
};

struct LevelLayout {
    std::vector<LevelRoomBox> rooms;
    std::vector<LevelDoor> doors;
};

struct LevelCameraKey {
    float time;  // seconds
    WorldVector eye;
    WorldVector target;
};

const LevelLayout& levelLayout();

// A torch on a room's wall: where its flame burns and the wall's normal into the room.
struct LevelTorch {
    int room;
    WorldVector flame;
    WorldVector facing;
};
const std::vector<LevelTorch>& levelTorches();

// The reactor room and the foot of its glowing core.
inline constexpr int LEVEL_REACTOR_ROOM = 7;
inline constexpr WorldVector LEVEL_CORE{24.0f, 0.0f, 46.0f};
// The doorway between the alcove and the reactor room, where the sliding door runs.
inline constexpr float LEVEL_DOOR_Z = 38.0f, LEVEL_DOOR_X0 = 23.1f, LEVEL_DOOR_X1 = 24.9f, LEVEL_DOOR_HEIGHT = 2.6f;
// The rooms and doorways as a world: textured, lightmapped walls, floors and ceilings; dressed,
// also the rooms' lamps, columns and beams.
WorldFile buildLevel(const LevelLayout& layout, bool dressed);
// The level's layout dressed, with its props.
WorldFile levelWorld();
// Keys of the walk, in time order; the camera moves linearly between them.
const std::vector<LevelCameraKey>& levelCameraPath();
// The camera of the walk at a time (held at either end).
LevelCameraKey levelCameraAt(float time);

// Frames per second of the walk's keyframe camera.
inline constexpr int LEVEL_CAMERA_FPS = 10;
// The level and its walk as the scene scripts take them: the world file, and a keyframe object
// "level_camera" (block "camera", slot 0) whose camera track is the walk, frame f at f / 10 s.
std::vector<SceneFile> levelContent();
