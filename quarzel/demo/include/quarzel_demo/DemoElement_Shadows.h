#pragma once
// The demo's shadows part: a scripted scene in which a moving light throws shadows computed on
// the CPU. The light is the first mesh of the script's object "Spycam" (as it stood the frame
// before); every object "Shadows" casts and receives. Each frame the casters' mesh trees feed
// the shadow-volume tree front to back from the light, and just before the scripted scene is
// drawn a dark copy of the casters goes down with the lit fragments over it, textured with the
// light's picture "light.jpg". What the tree leaves unlit shows as shadow.
//
// The render callbacks get no part, so they work on state of this unit: one part may be loaded
// at a time.

#include "quarzel/BaseElement.h"
#include "scene/ScriptLoader.h"

#include "yr_core/M_Matrix.h"
#include "yr_core/R_Timer.h"

#include <memory>
#include <vector>

class DemoElement_Core;
class Glare;
class MeshBSP;
class P_Camera;
class P_FlatLight;
class P_Map;
class P_Material;
class P_Mesh;
class P_ObjectContainer;
class P_Scene;
class ShadowBSP;

namespace KF {
class KF_VirtualObject;
}

class DemoElement_Shadows : public BaseElement {
public:
    DemoElement_Shadows();
    ~DemoElement_Shadows() override;

    // Loads the scene script of data/demo/shadows, the casters' trees and the shadow pass; the
    // current folder is back as it was however init ends.
    void init() override;
    void release() override;
    // One frame; true once the scripted item has ended.
    bool step() override;
    void restart() override;
    const char* getName() const override { return "Demo Element"; }
    const char* getCode() const override { return "DE"; }

    // A frame of no elapsed time into the back buffer, not shown; the light and the shadows are
    // placed as for a step. True once the scripted item has ended.
    bool prime();
    bool renderFrame(bool prime);
    // Moves the part's camera into the container.
    void attachToScene(P_ObjectContainer* scene);

    void setOwner(DemoElement_Core* owner) { m_owner = owner; }
    DemoElement_Core* getOwner() const { return m_owner; }

    // The scripted item the part plays (none before init).
    ScriptLoader::demoItem* getCurrentItem() const { return m_currentItem; }
    // Where the light was placed last (light space to world).
    const M_Matrix4x3Template<float>& getLightMatrix() const { return m_lightMatrix; }
    float getAmbientLevel() const { return m_ambientLevel; }

private:
    void build();
    // Frees whatever init built, in the order the shadow pass needs.
    void freeAll();

    DemoElement_Core* m_owner = nullptr;
    R_Timer m_partTimer;
    float m_frameTime = 0.0f;
    std::unique_ptr<ScriptLoader> m_loader;
    ScriptLoader::demoItem* m_currentItem = nullptr;  // the loader's first item, not owned
    std::unique_ptr<Glare> m_overlay;
    std::vector<std::unique_ptr<MeshBSP>> m_meshBSPs;
    std::vector<std::unique_ptr<P_Mesh>> m_bspMeshes;
    std::unique_ptr<P_Camera> m_camera;
    std::unique_ptr<ShadowBSP> m_shadowBSP;
    std::unique_ptr<P_Material> m_litMaterial;
    std::unique_ptr<P_Map> m_lightMap;
    std::unique_ptr<P_FlatLight> m_flatLight;
    std::unique_ptr<P_Scene> m_shadowScene;
    KF::KF_VirtualObject* m_spyCamera = nullptr;  // not owned
    std::unique_ptr<P_Material> m_casterMaterial;
    float m_fadeRate = 75.0f;      // grey levels per second
    float m_ambientLevel = 75.0f;  // grey level
    M_Matrix4x3Template<float> m_lightMatrix;
};
