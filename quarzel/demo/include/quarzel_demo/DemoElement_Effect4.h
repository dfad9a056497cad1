#pragma once
// The knot: a keyframed object turning before a camera and a light animated from the same file,
// its texture running along its surface. After 5.76 seconds the picture is squeezed to nothing
// and opened again, and at the narrowest moment the knot turns to its second animation and
// texture row. Ends when its clock passes the sample period; the last frame is not drawn.

#include "quarzel_demo/DemoPart.h"

#include "yr_core/R_Timer.h"

#include <memory>

class P_Camera;
class P_PointLight;
class P_Scene;

namespace KF {
class KF_ObjectAnimation;
}

class DemoElement_Effect4 : public DemoPart {
public:
    static constexpr float kFlipStart = 5.76f;

    explicit DemoElement_Effect4(DemoElement_Core& owner);
    ~DemoElement_Effect4() override;

    bool step() override;
    void restart() override;

    int getAnimationIndex() const { return m_animationIndex; }
    int getFlipPhase() const { return m_flipPhase; }
    P_Camera* getCamera() const { return m_camera.get(); }
    KF::KF_ObjectAnimation* getKnot() const { return m_knot.get(); }

    // Moves every vertex's u by 2 units per second; all of them back by one once every vertex
    // has passed 1 (or when there are no meshes).
    static void scrollTexture(KF::KF_ObjectAnimation* object, float dt);

private:
    void build() override;
    void freeAll() override;

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    std::unique_ptr<KF::KF_ObjectAnimation> m_knot;
    std::unique_ptr<KF::KF_ObjectAnimation> m_cameraTrack;
    std::unique_ptr<KF::KF_ObjectAnimation> m_lightTrack;
    std::unique_ptr<P_PointLight> m_light;
    int m_animationIndex = 0;
    int m_flipPhase = 0;
    float m_stretchX = 0.0f, m_stretchY = 0.0f;
    float m_flipAngle = 0.0f;
};
