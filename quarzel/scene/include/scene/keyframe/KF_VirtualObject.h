#pragma once
// The keyframe interface over the engine's virtual object: animation slots played at frames or
// times, blends and poses, texture animations, camera and light tracks, and the two callbacks
// the material script consults while an object loads. Out-of-range slots, lights and texture
// animations are answered with 0 or none, never with an exception.

#include <qe_core/P_VirtualObject.h>
#include <yr_core/M_Matrix.h>

#include <string>
#include <vector>

class P_Camera;
class P_VirtualLight;
class R_Script;

namespace KF {

class KF_MapCallback;
class KF_MaterialCallback;
class KF_VirtualObject;

// Each mesh's matrix in mesh order (caller-owned).
struct stPose {
    std::vector<M_Matrix4x3Template<float>> matrices;
};

struct stMeshRef {
    P_VirtualObject* mesh = nullptr;
    KF_VirtualObject* object = nullptr;
    int meshNumber = -1;
};

struct stMeshRefList {
    std::vector<stMeshRef> refs;
};

class KF_VirtualObject : public P_VirtualObject {
public:
    KF_VirtualObject() = default;
    ~KF_VirtualObject() override;

    const char* getObjectType() const override;
    int executeAlways() override;

    virtual int uploadTextures() = 0;
    virtual int getMeshCount() = 0;
    virtual P_VirtualObject* getFirstMesh() = 0;
    virtual P_VirtualObject* getNextMesh() = 0;
    virtual int getAnimationCount() = 0;
    virtual int getFrameCount(int slot) = 0;
    virtual float getDuration(int slot) = 0;
    virtual float getFPS(int slot) = 0;
    virtual void setFPS(int slot, float fps) = 0;
    virtual int setTime(int slot, float seconds) = 0;
    virtual int setFrame(int slot, float frame) = 0;
    virtual void savePose(stPose& pose) = 0;
    virtual void applyPose(const stPose& pose) = 0;
    virtual stMeshRef findMesh(const char* name) = 0;
    virtual int blendAlignedPose(const stPose* pose, float weight, const stPose* pose2, stMeshRef reference,
                                 const stMeshRefList* meshes) = 0;
    virtual int blendPoses(const stPose* pose, float weight, const stPose* pose2) = 0;
    virtual int blendPoseTime(const stPose* pose, float weight, int slot, float seconds) = 0;
    virtual int blendThreeTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2, float weight2,
                                int slot3, float seconds3) = 0;
    virtual int blendTwoTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2) = 0;
    virtual int blendPoseFrame(const stPose* pose, float weight, int slot, float frame) = 0;
    virtual int blendThreeFrames(int slot1, float frame1, float weight1, int slot2, float frame2, float weight2,
                                 int slot3, float frame3) = 0;
    virtual int blendTwoFrames(int slot1, float frame1, float weight1, int slot2, float frame2) = 0;
    virtual int getTextureAnimationCount() = 0;
    virtual int getTextureFrameCount(int animation) = 0;
    virtual float getTextureDuration(int animation) = 0;
    virtual float getTextureFPS(int animation) = 0;
    virtual void setTextureFPS(int animation, float fps) = 0;
    virtual int setTextureTime(int animation, float seconds) = 0;
    virtual int setTextureFrame(int animation, float frame) = 0;
    virtual int hasCamera(int slot) = 0;
    virtual int driveCameraTime(P_Camera* camera, int slot, float seconds) = 0;
    virtual int driveCameraFrame(P_Camera* camera, int slot, float frame) = 0;
    virtual int getLightCount(int slot) = 0;
    virtual const char* getLightName(int light, int slot) = 0;
    virtual int driveLightTime(P_VirtualLight* lightObject, int light, int slot, float seconds) = 0;
    virtual int driveLightFrame(P_VirtualLight* lightObject, int light, int slot, float frame) = 0;
    virtual void setMapCallback(KF_MapCallback* callback) { m_mapCallback = callback; }
    virtual void setMaterialCallback(KF_MaterialCallback* callback) { m_materialCallback = callback; }

    KF_MapCallback* getMapCallback() const { return m_mapCallback; }
    KF_MaterialCallback* getMaterialCallback() const { return m_materialCallback; }

    // Appends ext unless the name already ends with it (exact comparison).
    static void ensureExtension(std::string& name, const char* ext);

private:
    KF_MapCallback* m_mapCallback = nullptr;
    KF_MaterialCallback* m_materialCallback = nullptr;
};

// Frame arithmetic of the slots: the fractional frame wrapped into count frames, and a whole
// frame number likewise (count above 0).
float wrapFrameTime(float frame, float count);
int wrapFrameIndex(int frame, int count);

} // namespace KF
