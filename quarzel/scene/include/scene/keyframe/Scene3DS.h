#pragma once
// 3D Studio mesh files (.3ds): the chunk subset the keyframe library reads, as plain records.
//
// A file is refused whole (KF_Exception_InvalidFileFormat naming the file and the byte offset)
// when a chunk is shorter than its header or runs past its parent, when a chunk's data runs
// past the chunk, when a count disagrees with the vertex or face count, or when a face corner
// or a material-group face index lies outside its mesh. Over-long strings and undefined face
// materials are logged and reading goes on.

#include <yr_core/M_Matrix.h>

#include <cstddef>
#include <deque>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KF {

using Vector3 = M_Vector3Template<float>;
using Matrix3 = M_Matrix3Template<float>;

struct st3DSColor {
    float red = 0, green = 0, blue = 0;
    int hasLinear = 0;
    float linearRed = 0, linearGreen = 0, linearBlue = 0;
};

struct st3DSMap {
    float percentage = 0;
    std::string fileName;  // at most 31 characters
};

struct st3DSMapSlots {
    enum MapSlot { TEXTURE, TEXTURE2, OPACITY, BUMP, SPECULAR, SHININESS, SELF_ILLUMINATION, REFLECTION, MAP_COUNT };
};

// What a material looks like beyond its name, and its maps (a slot the file left empty has none).
struct st3DSMaterialLook {
    st3DSColor ambient, diffuse, specular;
    float shininess = 0, shininessStrength = 0, transparency = 0, transparencyFalloff = 0, reflectionBlur = 0,
          selfIllumination = 0;
    std::unique_ptr<st3DSMap> maps[st3DSMapSlots::MAP_COUNT];
};

// A material keeps only what its chunks said: a material of nothing but a name takes little
// more than the name, however many of them a file holds.
struct st3DSMaterial : st3DSMapSlots {
    std::string name;

    // All zero (no maps) when the file gave nothing else.
    const st3DSMaterialLook& look() const;
    st3DSMaterialLook& setLook();
    bool hasLook() const { return m_look != nullptr; }
    const st3DSMap& map(MapSlot slot) const;

private:
    std::unique_ptr<st3DSMaterialLook> m_look;
};

struct st3DSVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

struct st3DSFace {
    int cornerCount = 3;
    int corners[3] = {0, 0, 0};
    uint32_t smoothing = 1;
    const st3DSMaterial* material = nullptr;
};

struct st3DSMesh {
    std::string name;  // at most 255 characters
    Matrix3 matrix;    // the object's rotation; its inverse after placeMeshPivot
    Vector3 pivot;
    std::vector<st3DSVertex> vertices;
    std::vector<st3DSFace> faces;
    Vector3 centre, halfExtents;
    // After the smoothing split: per vertex the vertex it was copied from, or -1.
    std::vector<int> originMap;

    Vector3 position(int vertex) const
    {
        const st3DSVertex& v = vertices[static_cast<size_t>(vertex)];
        return {v.x, v.y, v.z};
    }
};

struct st3DSLight {
    std::string name;
    Vector3 position;
    st3DSColor colour;
    int off = 0;
    int spot = 0;
    Vector3 target;
    float hotspot = 0, falloff = 0;  // degrees
};

struct st3DSCamera {
    std::string name;
    Vector3 position, target;
    float bank = 0, lens = 0;
};

struct st3DSFrameRange {
    int32_t first = 0, last = 0;
};

struct st3DSScene {
    std::vector<std::unique_ptr<st3DSMesh>> meshes;
    std::deque<st3DSMaterial> materials;  // stays where it is while more are read
    std::vector<std::unique_ptr<st3DSCamera>> cameras;
    std::vector<std::unique_ptr<st3DSLight>> lights;
    st3DSFrameRange frameRange;
    st3DSColor ambient;
    int solidBackground = 0;
    st3DSColor background;

    // The first mesh of that name (exact comparison), its position among the meshes, or -1.
    int findMesh(const char* name) const;
    const st3DSLight* findLight(const char* name) const;
};

// Reads the file through File (what File throws passes on).
std::unique_ptr<st3DSScene> read3DS(const char* fileName);
// The same over bytes in memory; fileName names them in messages.
std::unique_ptr<st3DSScene> parse3DS(const void* data, size_t size, const char* fileName);

// 3D Studio's up axis is z, the engine's y: every vector (x, y, z) becomes (x, z, y) - matrix
// rows, pivots, boxes, vertices, light and camera positions and targets.
void convert3DSAxes(st3DSScene& scene);

// Texts of the file as the readers clean names: leading blanks and quotes skipped, trailing
// blanks, quotes and unprintable characters removed.
std::string cleanName(const char* text, size_t length);

} // namespace KF
