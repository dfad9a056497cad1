#pragma once
// The engine meshes of a keyframe object, built from its 3D Studio scene and placed frame by
// frame from its keyframe data; and the frame setters that drive a camera and lights from the
// same data.

#include "scene/keyframe/VUEData.h"

#include <memory>
#include <vector>

class P_Camera;
class P_Mesh;
class P_ObjectContainer;
class P_VirtualLight;

namespace KF {

// One engine mesh per transform object of the keyframe data, then one per morph object. The set
// owns the meshes.
struct stMeshSet {
    const st3DSScene* scene = nullptr;
    // The keyframe data the frame setters read (the slot being evaluated), and its transform
    // placements (transformPlacements), or none to make them from the data as they are read.
    const stVUEData* keyframes = nullptr;
    const std::vector<M_Matrix4x3Template<float>>* placements = nullptr;
    std::vector<P_Mesh*> meshes;
    std::vector<const st3DSMesh*> records;  // each mesh's 3D Studio mesh

    stMeshSet() = default;
    stMeshSet(const stMeshSet&) = delete;
    stMeshSet& operator=(const stMeshSet&) = delete;
    ~stMeshSet();

    int objectCount() const { return static_cast<int>(meshes.size()); }
};

// Copies a vertex for each group of faces around it that may not share it: faces share when
// they have the same material and either common smoothing bits or both no smoothing bits. The
// origin map records where each copy came from. Any number of faces per vertex.
void splitSmoothingGroups(st3DSMesh& mesh);

// The set for the keyframe data (splitting every mesh first with smooth). A transform or morph
// object without a mesh of its name, or morph targets of another vertex count than their
// object, throw KF_Exception_InvalidGeometry naming the object and the file.
std::unique_ptr<stMeshSet> buildMeshSet(st3DSScene& scene, const stVUEData& keyframes, int smooth, const char* fileName);
// Refuses keyframe data (of any slot) whose morph targets differ in vertex count from the set's
// morph meshes, the same way; the data has the set's transform and morph counts.
void checkMorphTargets(const stMeshSet& set, const stVUEData& keyframes, const char* fileName);
// Pivots (translate: subtracted from the vertices; transform off: identity rotation, then the
// rotation inverted), scale of meshes and keyframe positions, vertices refreshed, winding
// flipped once into the engine's order.
void prepareMeshSet(stMeshSet& set, st3DSScene& scene, stVUEData& keyframes, int transform, int translate, float scale);
void flipMeshSetWinding(stMeshSet& set);
std::unique_ptr<stMeshSet> cloneMeshSet(const stMeshSet& set);
P_Mesh* meshSetItem(const stMeshSet& set, int i);
void addMeshSetTo(const stMeshSet& set, P_ObjectContainer* container);
void removeMeshSet(const stMeshSet& set);

// Each transformed mesh placed as every frame of the keyframe data places it (before weighting),
// frame by frame: what the frame setters read from the set's placements. The data has the set's
// transform count.
std::vector<M_Matrix4x3Template<float>> transformPlacements(const stMeshSet& set, const stVUEData& keyframes);

// Frame setters over the set's keyframe data; the frame must lie within its frames. weight
// scales the frame's values; accumulate adds them to what the object holds.
void setMeshSetFrame(stMeshSet& set, int frame, float weight, int accumulate);
// Two frames blended: `first` as setMeshSetFrame places it, then `second` added on, with the
// same values as those two calls and each transformed mesh written once.
void setMeshSetFrames(stMeshSet& set, int first, float firstWeight, int second, float secondWeight, int accumulate);
void setCameraFrame(P_Camera& camera, const stVUEData& keyframes, int frame, float weight, int accumulate);
void setLightFrame(P_VirtualLight& light, int index, const stVUEData& keyframes, int frame, float weight, int accumulate);

// The camera basis looking from p at q: rows right, up, forward. A forward direction along the
// y axis (or none: p equal to q, which looks along y) takes its up from the z axis.
Matrix3 lookAtBasis(const Vector3& p, const Vector3& q);

} // namespace KF
