#pragma once
// A keyframe object: the meshes of one .kf object block, children of the object, placed per
// frame from the block's animation slots. Clones share the loaded data (scene, keyframes,
// textures, texture animations) and own their meshes and material copies.
//
// A .kf object block:
//   [name] {
//       [geometry] { 3ds = car  transform  translate  smooth  scale  skindata  flipfaces  crossmode }
//       [animation] { index = 0  vue = car_lap  tr-only  scale  fps  interpolation  removelights
//                     removecamera  looping }          (any number)
//       [materials] { ... }                              (at most one; the material script)
//   }

#include "scene/keyframe/KF_VirtualObject.h"
#include "scene/keyframe/MaterialSet.h"
#include "scene/keyframe/MeshSet.h"
#include "scene/keyframe/SkinData.h"

#include <memory>
#include <vector>

namespace KF {

struct stAnimationParams {
    float fps = 0;
    int interpolation = 0;  // 0 none, 1 linear
    float scale = 1;
    int looping = 1;
};

// The data every object loaded from one block shares.
struct stSharedAnimation {
    std::unique_ptr<st3DSScene> scene;
    std::vector<std::unique_ptr<stVUEData>> slots;  // none for a slot no block filled
    // Each filled slot's transform placements: a frame reads two runs of them instead of every
    // mesh's record, entries, rotations and positions, which lie apart.
    std::vector<std::vector<M_Matrix4x3Template<float>>> placements;
    std::vector<stAnimationParams> params;
    int referenceSlot = 0;
    stMaterialSet materialSet;
    int meshCursor = 0;
    int crossMode = 1;  // 0 linear, 1 normalized, 2 orthonormalized

    int slotCount() const { return static_cast<int>(slots.size()); }
};

class KF_ObjectAnimation : public KF_VirtualObject {
public:
    KF_ObjectAnimation();
    KF_ObjectAnimation(const char* kfFile, const char* blockName);
    // A clone sharing the source's data; its meshes are copies of the source's.
    KF_ObjectAnimation(const KF_ObjectAnimation& source);
    ~KF_ObjectAnimation() override;

    void load(const char* kfFile, const char* blockName);
    void loadFromScript(R_Script& script, const char* blockName);
    void release();

    const char* getObjectType() const override;

    int uploadTextures() override;
    int getMeshCount() override;
    P_VirtualObject* getFirstMesh() override;
    P_VirtualObject* getNextMesh() override;
    int getAnimationCount() override;
    int getFrameCount(int slot) override;
    float getDuration(int slot) override;
    float getFPS(int slot) override;
    void setFPS(int slot, float fps) override;
    int setTime(int slot, float seconds) override;
    int setFrame(int slot, float frame) override;
    void savePose(stPose& pose) override;
    void applyPose(const stPose& pose) override;
    stMeshRef findMesh(const char* name) override;
    int blendAlignedPose(const stPose* pose, float weight, const stPose* pose2, stMeshRef reference,
                         const stMeshRefList* meshes) override;
    int blendPoses(const stPose* pose, float weight, const stPose* pose2) override;
    int blendPoseTime(const stPose* pose, float weight, int slot, float seconds) override;
    int blendThreeTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2, float weight2, int slot3,
                        float seconds3) override;
    int blendTwoTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2) override;
    int blendPoseFrame(const stPose* pose, float weight, int slot, float frame) override;
    int blendThreeFrames(int slot1, float frame1, float weight1, int slot2, float frame2, float weight2, int slot3,
                         float frame3) override;
    int blendTwoFrames(int slot1, float frame1, float weight1, int slot2, float frame2) override;
    int getTextureAnimationCount() override;
    int getTextureFrameCount(int animation) override;
    float getTextureDuration(int animation) override;
    float getTextureFPS(int animation) override;
    void setTextureFPS(int animation, float fps) override;
    int setTextureTime(int animation, float seconds) override;
    int setTextureFrame(int animation, float frame) override;
    int hasCamera(int slot) override;
    int driveCameraTime(P_Camera* camera, int slot, float seconds) override;
    int driveCameraFrame(P_Camera* camera, int slot, float frame) override;
    int getLightCount(int slot) override;
    const char* getLightName(int light, int slot) override;
    int driveLightTime(P_VirtualLight* lightObject, int light, int slot, float seconds) override;
    int driveLightFrame(P_VirtualLight* lightObject, int light, int slot, float frame) override;

    // The loaded data, for the skinned object and for tests.
    const stSharedAnimation* getShared() const { return m_shared.get(); }
    stMeshSet* getMeshSet() const { return m_meshSet.get(); }
    stMaterialSet* getMaterialSet() const { return m_materials.get(); }
    stSkinData* getSkinData() const { return m_skin.get(); }

    // One slot evaluated at a fractional frame, scaled by weight and added with accumulate.
    int applyAnimationFrame(int slot, float frame, float weight, int accumulate);
    // Blended rotations repaired by the cross mode.
    void renormalize();

private:
    void loadScript(R_Script& script, const char* blockName);
    void attachMeshes(const stMaterialSet& source);
    const stVUEData* slotData(int slot) const;
    // Wraps and splits a frame of a slot: the two key frames and the weight of the second.
    void splitFrame(int slot, float frame, int& k0, int& k1, float& t) const;
    // Calls set(key frame, weight, accumulate) for the key frames of a camera or light track at
    // a frame, as the slot's interpolation says; true when two frames were blended.
    template <class Set>
    bool playTrack(int slot, float frame, Set set) const;

    std::shared_ptr<stSharedAnimation> m_shared;
    std::unique_ptr<stMeshSet> m_meshSet;
    std::unique_ptr<stMaterialSet> m_materials;
    std::unique_ptr<stSkinData> m_skin;
};

// Writes the pose's matrices into the first pose-count meshes (at most the mesh count):
// weight 1 without accumulate copies, else scales, and with accumulate adds.
void applyPose(const stPose& pose, KF_ObjectAnimation& object, float weight, int accumulate);

} // namespace KF
