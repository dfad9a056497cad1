#pragma once
// What the scene loader gives every keyframe object it builds: a map callback that sets the
// texture colour depth of each map, a material callback that builds every material's layers
// with trilinear filtering, and one per-vertex fog object for their materials. Each is a single
// program-wide instance.

#include "scene/keyframe/MaterialSet.h"

#include <qe_core/P_ActionObject.h>
#include <yr_core/M_Vector.h>

#include <cstdint>

class KFMapCallback : public KF::KF_MapCallback {
public:
    // The texture colour mode the loader sets before it loads objects: 1 16-bit, 2 32-bit textures.
    int32_t mode = 0;

    void mapLoaded(const char* texturePath, const char* alphaPath, P_Map* map) override;
};

class ForceTrilinearMaterialCallback : public KF::KF_MaterialCallback {
public:
    // Builds the layers from the layer flags, every texture layer filtered trilinearly, and
    // returns true.
    bool buildMaterial(P_Material* material, KF::stMaterialSet* set, const char* objectName, uint32_t flags,
                       KF::MAT_TEXTURE* primary, KF::MAT_TEXTURE* secondary, uint8_t red, uint8_t green, uint8_t blue,
                       uint8_t alpha) override;
};

// Fogs vertices by their distance from the camera: 0 up to fogStart, rising to 255 at far.
class FogObject : public P_FogObject {
public:
    float scale = 0;  // 255 / (far - fogStart)
    float fog = 0;    // the last value given
    float nearPlane = 1.0f;
    float farPlane = 5.0f;
    float fogStart = 0;
    M_Vector3Template<float> vertexPosition;
    M_Vector3Template<float> cameraInObject;

    void execute(int first, int end, P_BasePipeline& pipeline) override;

private:
    // The matrix stamps cameraInObject was taken at: the hook runs per block or per vertex, the
    // camera and the object move per frame.
    uint64_t m_objectStamp = 0;
    uint64_t m_cameraStamp = 0;
};

KFMapCallback& sceneMapCallback();
ForceTrilinearMaterialCallback& sceneMaterialCallback();
FogObject& sceneFogObject();
