#pragma once
// A scene: the container of everything one render draws, with its ambient light and the colour
// the frame is cleared to.

#include "qe_core/P_ObjectContainer.h"
#include "px_core/G_FColor.h"

#include <cstdint>

class P_Camera;
struct P_SceneWalk;

class P_Scene : public P_ObjectContainer {
public:
    // How render prepares the frame before drawing.
    enum ClearingMode : int {
        CLEAR_NONE = 0,   // draw over the frame
        CLEAR_DEPTH = 1,  // clear the depth buffer only
        CLEAR_ALL = 2,    // clear colour and depth
    };

    P_Scene();
    ~P_Scene() override;

    void setAmbientLight(const G_FColor& colour) { m_ambient = colour; }
    const G_FColor& getAmbientLight() const { return m_ambient; }
    void setClearingColor(const G_FColor& colour) { m_clearing = colour; }
    const G_FColor& getClearingColor() const { return m_clearing; }

    // The first step of every rendered frame: executeAlways of every object in the scene,
    // objects inside objects included, in the order they were added, each exactly once even
    // when objects move between containers during the walk. An object added during the walk
    // is reached too, unless it goes inside an object already done. Objects must not be
    // destroyed by another object's executeAlways.
    void executeObjects();

    // Draws the scene through the camera on the initialised rendering driver, which must have
    // a display mode (R_Exception otherwise): with executeMode non-zero first the
    // executeObjects walk (a frame's main render; further renders of the frame pass 0); the
    // camera's viewport cleared as clearingMode says, to the clearing colour; then the drawn
    // meshes through the active geometry driver's pipelines (P_MeshRenderer); then, with
    // screenMode non-zero, the drawn sprites, bitmaps and texts, lower layers first, straight
    // into the driver's execute buffer.
    void render(P_Camera* camera, int clearingMode, int executeMode, int screenMode);

private:
    friend class P_ObjectContainer;

    static void executeObjects(P_ObjectContainer& container, P_SceneWalk& walk);
    // Called as a container gains its first child: during an executeObjects walk, an object the
    // walk passed by (it had no hook to run and held nothing) counts as done, as one it visited.
    static void firstChildAdded(P_ObjectContainer& container);

    G_FColor m_ambient{64.0f, 64.0f, 64.0f, 255.0f};
    G_FColor m_clearing{0.0f, 0.0f, 0.0f, 255.0f};
};
