#pragma once
// Room-and-portal world files (version 8) from a description, in the framework archive's forms:
// little-endian 32-bit integers and floats, 64-bit doubles, bytes, and strings with a byte length
// escalating through 0xFF to 16 and through 0xFFFF to 32 bits. Rooms are written first, in their
// order (exits name rooms by that order), then the top-level meshes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using WorldVector = std::array<float, 3>;

struct WorldTexture {
    std::string name;
    std::vector<uint8_t> picture;  // a picture file's bytes
};

struct WorldMaterial {
    std::string name;
    std::string texture;
    std::string alphaTexture;  // none: no alpha map
};

struct WorldMaterialSet {
    std::string name;
    std::vector<WorldMaterial> materials;
};

struct WorldTriangle {
    int32_t corner[3];
    float uv0[6];  // u, v of each corner, first coordinate set
    float uv1[6];
};

struct WorldPolygon {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<WorldTriangle> triangles;
    std::string set;
    std::string material;
    uint8_t lightColor[3] = {0, 0, 0};
    float lightFactor = 0.0f;
    float lightRange = 0.0f;
    int32_t surfaceKind = 0;  // 0 lightmapped (the lightmap follows), 1 to 6 without
    WorldVector lightDirection{0.0f, -1.0f, 0.0f};
    int32_t lightmapWidth = 0;
    int32_t lightmapHeight = 0;
    std::vector<uint8_t> lightmap;  // a picture file's bytes
};

struct WorldMesh {
    uint32_t detached = 0;
    WorldVector position{};
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<WorldVector> vertices;
    std::vector<WorldPolygon> polygons;
};

struct WorldExit {
    WorldVector normal{};  // into the room that holds the exit
    int32_t targetRoom = 0;
    int32_t targetExit = 0;
    std::vector<WorldVector> points;
};

struct WorldNode {
    std::array<double, 3> normal{};
    std::array<double, 3> point{};
    int32_t front = -1;
    int32_t back = -1;
};

struct WorldRoom {
    std::vector<WorldExit> exits;
    std::vector<WorldNode> nodes;
    int32_t root = 0;
    WorldMesh own;
    std::vector<WorldMesh> children;  // kind 1 each
};

struct WorldFile {
    int32_t version = 8;
    std::vector<WorldTexture> textures;
    std::vector<WorldMaterialSet> sets;
    std::vector<WorldRoom> rooms;
    std::vector<WorldMesh> meshes;
};

std::vector<uint8_t> writeWorld(const WorldFile& world);
// The archive's string form on its own (for tests of the length escalation).
std::vector<uint8_t> writeWorldString(const std::string& text);
