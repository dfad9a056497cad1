#pragma once
// Scene libraries (.qzs): images, materials and objects with per-corner texture coordinates, as
// exported for the keyframe library, plus chunks (paths, instances, lighting, cameras, views)
// that are read and kept but not used.
//
// A file is refused whole (KF_Exception_InvalidFileFormat naming the file and the byte offset)
// for an unknown chunk name, a text without its quotes, a negative count, a count running past
// the file, a polygon of more than four corners, a corner naming a vertex outside its part, or
// a vertex coordinate that is not a finite number.

#include "scene/keyframe/Scene3DS.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KF {

constexpr size_t QZS_TEXT_FIELD = 64;  // 63 characters kept of every counted text
constexpr int QZS_MAX_CORNERS = 4;

struct stQZSCorner {
    int32_t vertex = 0;  // index into the part's vertices
    int32_t unused[3] = {0, 0, 0};
    float u = 0, v = 0;
};

struct stQZSPolygon {
    int32_t material = 0;  // library material id, 0 for none
    int32_t cornerCount = 0;
    int32_t trailing = 0;
    // cornerCount of them in the part's corner store, none for a polygon without corners.
    stQZSCorner* corners = nullptr;
};

// Moved, never copied: its polygons point into its own corner store.
struct stQZSPart {
    stQZSPart() = default;
    stQZSPart(stQZSPart&&) = default;
    stQZSPart& operator=(stQZSPart&&) = default;
    stQZSPart(const stQZSPart&) = delete;
    stQZSPart& operator=(const stQZSPart&) = delete;

    int32_t head = 0;
    std::vector<Vector3> vertices;
    std::vector<stQZSPolygon> polygons;
    // Every polygon's corners in file order, one allocation for the part: memory stays within
    // the polygons' bytes in the file.
    std::vector<stQZSCorner> corners;
    int32_t trailing = 0;
};

struct stQZSImage {
    int32_t id = 0;
    std::string name;  // the texture file name
    int32_t unused = 0;
    std::string text;
    int32_t ints[4] = {0, 0, 0, 0};
};

struct stQZSMaterial {
    int32_t ints[14] = {};
    std::string name;

    int32_t id() const { return ints[0]; }
    int32_t imageId() const { return ints[12]; }
};

struct stQZSObject {
    int32_t head = 0;
    std::string name;
    int32_t flags = 0;
    std::vector<stQZSPart> parts;
    std::vector<int32_t> list;
};

struct stQZSPath {
    int32_t head = 0;
    std::string name;
    int32_t ints[4] = {0, 0, 0, 0};
    std::vector<std::array<uint8_t, 64>> records;
};

struct stQZSInstance {
    int32_t a = 0, b = 0;
    std::string name;
    std::array<uint8_t, 84> bytes{};
};

struct stQZSLighting {
    int32_t head = 0;
    std::string name;
    int32_t ints[12] = {};
    std::vector<std::array<uint8_t, 60>> records;
};

struct stQZSCamera {
    int32_t head = 0;
    std::string name;
    std::array<uint8_t, 68> bytes{};
};

struct stQZSView {
    int32_t head = 0;
    std::string name;
    std::array<uint8_t, 52> bytes{};
    std::vector<int32_t> list;
};

struct stQZSLibrary {
    std::string headerTexts[3];
    uint8_t headerBytes[10] = {};
    std::vector<stQZSImage> images;
    std::vector<stQZSMaterial> materials;
    std::vector<stQZSObject> objects;
    std::vector<stQZSPath> paths;
    std::vector<stQZSInstance> instances;
    std::vector<stQZSLighting> lightings;
    std::vector<stQZSCamera> cameras;
    std::vector<stQZSView> views;
};

std::unique_ptr<stQZSLibrary> readQZS(const char* fileName);
std::unique_ptr<stQZSLibrary> parseQZS(const void* data, size_t size, const char* fileName);

// Preparation for face matching, in this order:
// only polygons with a material and exactly three corners stay;
void keepMaterialTriangles(stQZSLibrary& library);
// corners 1 and 2 of every triangle exchanged;
void flipQZSWinding(stQZSLibrary& library);
// each polygon's u and v reduced by the floor of its largest u and v;
void normalizeQZSMapping(stQZSLibrary& library);
// trailing blanks removed from object names.
void trimQZSNames(stQZSLibrary& library);
// And for searching a part by first corner: its vertices sorted by position (x, y, z ascending),
// its polygons by their first vertex, descending.
void sortQZSPart(stQZSPart& part);

} // namespace KF
