#pragma once
// Skin data of a skinned character: the .skd file (which skin vertex follows which bones, with
// what weights) and the bone tables the skin is bound and deformed with.
//
// A .skd file is refused whole (KF_Exception_InvalidFileFormat naming the file and the byte
// offset) for a wrong label, a negative count, more than 32 bones, a section running past the
// file, a bone index outside the bone names, a negative vertex index, an offset table that the
// vertex indices overrun, or bytes after the last section.

#include "scene/keyframe/VUEData.h"

#include <memory>
#include <vector>

class P_BaseObject;

namespace KF {

constexpr int SKIN_MAX_BONES = 32;

struct stSkinVertex {
    int vertex = 0;
    int bone = 0;
    Vector3 offset;  // the vertex in its bone's bind frame, once bound
    float weight = 0;
};

// The file's part, shared by an object and its clones.
struct stSkinFile {
    std::vector<stSkinVertex> oneBone, initWeight, additionalWeight;
    bool hasOffsets = false;
    std::vector<Vector3> offsets;  // one per vertex (oneBone + initWeight of them) when present
    std::vector<NameField> skinNames, boneNames;
};

struct stSkinData {
    P_BaseObject* bones[SKIN_MAX_BONES];
    Vector3 bindPositions[SKIN_MAX_BONES];
    Matrix3 inverseBindRotations[SKIN_MAX_BONES];
    M_Matrix4x3Template<float> boneMatrices[SKIN_MAX_BONES];
    std::shared_ptr<stSkinFile> file;

    stSkinData() { resetBones(); }
    // No bones: zero positions, identity rotations and matrices.
    void resetBones();
};

std::unique_ptr<stSkinData> readSkinData(const char* fileName);
std::unique_ptr<stSkinData> parseSkinData(const void* data, size_t size, const char* fileName);
// A clone's record: bones reset, the file's part shared.
std::unique_ptr<stSkinData> copySkinData(const stSkinData& source);

} // namespace KF
