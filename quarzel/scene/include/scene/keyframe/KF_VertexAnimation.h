#pragma once
// A skinned character: a skeleton of rigid meshes (the bones, animated like any keyframe object
// and never drawn) and a skin mesh whose vertices follow the bones with the weights of a .skd
// file. The keyframe interface goes to the skeleton, texture animations to the skin; each frame
// in which a bone is in view the skin is recomputed from the bones.

#include "scene/keyframe/KF_ObjectAnimation.h"

#include <memory>

namespace KF {

class KF_VertexAnimation : public KF_VirtualObject {
public:
    // Loads the skeleton and skin blocks of one .kf file; throws as the keyframe loader does,
    // and KF_Exception_InvalidGeometry when the skin does not fit the skeleton.
    KF_VertexAnimation(const char* kfFile, const char* skeletonBlock, const char* skinBlock);
    ~KF_VertexAnimation() override;
    KF_VertexAnimation(const KF_VertexAnimation&) = delete;
    KF_VertexAnimation& operator=(const KF_VertexAnimation&) = delete;

    const char* getObjectType() const override;
    // Deforms the skin when a bone is inside the view volume of the render's camera; otherwise
    // the skin is not drawn.
    int executeAlways() override;
    // One deformation of the skin from the bones' present matrices.
    void deform();

    KF_ObjectAnimation* getSkeleton() const { return m_reference.get(); }
    KF_ObjectAnimation* getSkin() const { return m_skin.get(); }

    int uploadTextures() override { return m_skin->uploadTextures(); }
    int getMeshCount() override { return m_reference->getMeshCount(); }
    P_VirtualObject* getFirstMesh() override { return m_reference->getFirstMesh(); }
    P_VirtualObject* getNextMesh() override { return m_reference->getNextMesh(); }
    int getAnimationCount() override { return m_reference->getAnimationCount(); }
    int getFrameCount(int slot) override { return m_reference->getFrameCount(slot); }
    float getDuration(int slot) override { return m_reference->getDuration(slot); }
    float getFPS(int slot) override { return m_reference->getFPS(slot); }
    void setFPS(int slot, float fps) override { m_reference->setFPS(slot, fps); }
    int setTime(int slot, float seconds) override { return m_reference->setTime(slot, seconds); }
    int setFrame(int slot, float frame) override { return m_reference->setFrame(slot, frame); }
    void savePose(stPose& pose) override { m_reference->savePose(pose); }
    void applyPose(const stPose& pose) override { m_reference->applyPose(pose); }
    stMeshRef findMesh(const char* name) override { return m_reference->findMesh(name); }
    int blendAlignedPose(const stPose* pose, float weight, const stPose* pose2, stMeshRef reference,
                         const stMeshRefList* meshes) override
    {
        return m_reference->blendAlignedPose(pose, weight, pose2, reference, meshes);
    }
    int blendPoses(const stPose* pose, float weight, const stPose* pose2) override
    {
        return m_reference->blendPoses(pose, weight, pose2);
    }
    int blendPoseTime(const stPose* pose, float weight, int slot, float seconds) override
    {
        return m_reference->blendPoseTime(pose, weight, slot, seconds);
    }
    int blendThreeTimes(int s1, float t1, float w1, int s2, float t2, float w2, int s3, float t3) override
    {
        return m_reference->blendThreeTimes(s1, t1, w1, s2, t2, w2, s3, t3);
    }
    int blendTwoTimes(int s1, float t1, float w1, int s2, float t2) override
    {
        return m_reference->blendTwoTimes(s1, t1, w1, s2, t2);
    }
    int blendPoseFrame(const stPose* pose, float weight, int slot, float frame) override
    {
        return m_reference->blendPoseFrame(pose, weight, slot, frame);
    }
    int blendThreeFrames(int s1, float f1, float w1, int s2, float f2, float w2, int s3, float f3) override
    {
        return m_reference->blendThreeFrames(s1, f1, w1, s2, f2, w2, s3, f3);
    }
    int blendTwoFrames(int s1, float f1, float w1, int s2, float f2) override
    {
        return m_reference->blendTwoFrames(s1, f1, w1, s2, f2);
    }
    int getTextureAnimationCount() override { return m_skin->getTextureAnimationCount(); }
    int getTextureFrameCount(int a) override { return m_skin->getTextureFrameCount(a); }
    float getTextureDuration(int a) override { return m_skin->getTextureDuration(a); }
    float getTextureFPS(int a) override { return m_skin->getTextureFPS(a); }
    void setTextureFPS(int a, float fps) override { m_skin->setTextureFPS(a, fps); }
    int setTextureTime(int a, float seconds) override { return m_skin->setTextureTime(a, seconds); }
    int setTextureFrame(int a, float frame) override { return m_skin->setTextureFrame(a, frame); }
    int hasCamera(int slot) override { return m_skin->hasCamera(slot); }
    int driveCameraTime(P_Camera* c, int slot, float seconds) override { return m_reference->driveCameraTime(c, slot, seconds); }
    int driveCameraFrame(P_Camera* c, int slot, float frame) override { return m_reference->driveCameraFrame(c, slot, frame); }
    int getLightCount(int slot) override { return m_reference->getLightCount(slot); }
    const char* getLightName(int light, int slot) override { return m_reference->getLightName(light, slot); }
    int driveLightTime(P_VirtualLight* l, int light, int slot, float seconds) override
    {
        return m_reference->driveLightTime(l, light, slot, seconds);
    }
    int driveLightFrame(P_VirtualLight* l, int light, int slot, float frame) override
    {
        return m_reference->driveLightFrame(l, light, slot, frame);
    }

private:
    void loadParts(R_Script& script, const char* skeletonBlock, const char* skinBlock);
    void bindSkin(const char* nesting);
    P_Mesh* skinMesh() const;

    std::unique_ptr<KF_ObjectAnimation> m_reference;  // the skeleton
    std::unique_ptr<KF_ObjectAnimation> m_skin;
};

} // namespace KF
