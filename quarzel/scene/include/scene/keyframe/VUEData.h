#pragma once
// Keyframe data of one animation slot, read from a VUE text file or its binary VFT cache.
//
// Every frame holds, per animated object, an entry of indices into shared tables of rotations,
// positions and colours: a value is stored once however often it recurs. Entries keep their
// int32 indices in memory; readers check every index against its table, so users index freely.
//
// A VUE file is refused whole (KF_VUELoaderException naming file and line) when it has no
// frame, data before its first frame, more objects than the limits, a morph count outside 1 to
// 4, a frame listing other lines than the first frame, lines with missing fields or numbers that
// do not fit. Names are cut to 23 characters.

#include "scene/keyframe/Scene3DS.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KF {

constexpr int VUE_MAX_TRANSFORMS = 256;
constexpr int VUE_MAX_LIGHTS = 64;
constexpr int VUE_MAX_MORPHS = 16;
constexpr int VUE_MAX_SPOTLIGHTS = 16;
constexpr size_t VUE_NAME_FIELD = 24;  // 23 characters and the terminating zero
constexpr uint32_t VFT_VERSION = 0x1000A;
constexpr size_t VFT_HEADER_SIZE = 48;
constexpr size_t VFT_MORPH_ENTRY_SIZE = 57;

using NameField = std::array<char, VUE_NAME_FIELD>;

struct stTransformEntry {
    int32_t rotation = 0, position = 0;
};
struct stMorphEntry {
    uint8_t targetCount = 0;
    int32_t targetMesh[4] = {0, 0, 0, 0};  // positions among the scene's meshes
    float weights[4] = {0, 0, 0, 0};
    int32_t rotation = 0, position = 0;
};
struct stLightEntry {
    int32_t position = 0, colour = 0;
};
struct stSpotLightEntry {
    int32_t position = 0, target = 0, colour = 0;
    float hotspot = 0, falloff = 0;
    uint8_t flag = 0;
};
struct stCameraEntry {
    int32_t position = 0, target = 0;
    float roll = 0, lens = 0;  // degrees
};

struct stVUEData {
    // The header words the VFT cache starts with.
    uint32_t cacheVersion = 0;
    uint32_t options = 0;
    int32_t version = 0;
    int32_t firstFrame = 0;
    int32_t frameCount = 0;
    int32_t cameraFlag = 0;

    // Transform objects sorted by name (byte order); lights and morph objects in file order.
    std::vector<NameField> transformNames, lightNames, morphNames;
    std::vector<const st3DSMesh*> transformMeshes;  // the scene's mesh of the same name, or none
    std::vector<const st3DSMesh*> morphMeshes;
    std::vector<const st3DSLight*> lightRecords;
    std::vector<const st3DSLight*> spotLightRecords;
    // Object by object, each object's frameCount entries in frame order.
    std::vector<stTransformEntry> transforms;
    std::vector<stMorphEntry> morphs;
    std::vector<stLightEntry> lights;
    std::vector<stSpotLightEntry> spotLights;
    std::vector<stCameraEntry> camera;  // frameCount entries, or none without a camera track

    std::vector<Matrix3> rotations;
    std::vector<Vector3> positions;
    std::vector<Vector3> colours;

    int transformCount() const { return static_cast<int>(transformNames.size()); }
    int morphCount() const { return static_cast<int>(morphNames.size()); }
    int lightCount() const { return static_cast<int>(lightNames.size()); }
    int spotLightCount() const { return static_cast<int>(spotLightRecords.size()); }
    bool hasCamera() const { return !camera.empty(); }

    const stTransformEntry& transform(int object, int frame) const { return transforms[entry(object, frame)]; }
    const stMorphEntry& morph(int object, int frame) const { return morphs[entry(object, frame)]; }
    const stLightEntry& light(int index, int frame) const { return lights[entry(index, frame)]; }

private:
    size_t entry(int object, int frame) const
    {
        return static_cast<size_t>(object) * static_cast<size_t>(frameCount) + static_cast<size_t>(frame);
    }
};

// The options word of a cache: bit 0 lights removed, bit 1 camera removed.
uint32_t vftOptions(int removeLights, int removeCamera);

// Reads a slot's keyframe data: with trOnly from the VFT cache beside the file when it is not
// older than the text, else from the text (writing the cache with trOnly). Spot lights are read
// only without trOnly. Throws KF_VUELoaderException and what File throws.
std::unique_ptr<stVUEData> readVUE(const st3DSScene& scene, const char* vueFile, int trOnly, int removeLights,
                                   int removeCamera);
// The text reader alone, over text in memory; fileName names it in messages.
std::unique_ptr<stVUEData> parseVUE(const st3DSScene& scene, const char* text, size_t length, const char* fileName,
                                    int trOnly, int removeLights, int removeCamera);

// The cache's bytes for the data (header words set as written).
std::vector<uint8_t> encodeVFT(const stVUEData& data, int removeLights, int removeCamera);
// Writes the cache; a failed write deletes it and reports nothing.
void writeVFT(const char* vftFile, const stVUEData& data, int removeLights, int removeCamera);
// The cache's data. Throws KF_VUELoaderException for another version, other options, a count
// beyond its limit or the bytes left, an index outside its table, and a size that is not exact.
std::unique_ptr<stVUEData> decodeVFT(const st3DSScene& scene, const void* bytes, size_t size, const char* fileName,
                                     int removeLights, int removeCamera);
// The cache file's data, or none: a cache that cannot be used is deleted. Never throws.
std::unique_ptr<stVUEData> readVFT(const st3DSScene& scene, const char* vftFile, int removeLights, int removeCamera);

// The data of an object without animation: one frame, every mesh of the scene at the identity.
std::unique_ptr<stVUEData> newStaticVUE(const st3DSScene& scene);

// (x, y, z) to (x, z, y) for every rotation row and every position, as convert3DSAxes.
void convertKeyframeAxes(stVUEData& data);
void scaleKeyframePositions(stVUEData& data, float factor);

// The VUE number routine: '-' flips the sign, '.' starts the fraction, digits accumulate and
// every other character is ignored (so "1e-3" reads -13).
double readVUENumber(const char* field, size_t length);

} // namespace KF
