#pragma once
// The cubes: the camera flies forward and tumbles through a lattice of 8 x 8 x 8 small cubes
// that follows it, lit by the box lighter from an animated light colour. It opens with four
// pale blue stripes that drop away one after another, each after a short white flash, and ends
// after 11.52 seconds.

#include "quarzel_demo/DemoPart.h"

#include "quarzel/FloatRingBuffer.h"
#include "yr_core/R_Timer.h"

#include <array>
#include <memory>

class BoxContainer;
class ColorCaster;
class P_Camera;
class P_Material;
class P_PointLight;
class P_Scene;
class P_Sprite;

namespace KF {
class KF_ObjectAnimation;
}

class DemoElement_Effect3 : public DemoPart {
public:
    static constexpr unsigned kStartPosition = 14;
    static constexpr float kEndAge = 11.52f;

    explicit DemoElement_Effect3(DemoElement_Core& owner);
    ~DemoElement_Effect3() override;

    bool step() override;
    void restart() override;

    int getStage() const { return m_stage; }
    P_Sprite& stripe(int k) const { return *m_stripes[k]; }
    P_Camera* getCamera() const { return m_camera.get(); }
    BoxContainer* getLattice() const { return m_lattice.get(); }

private:
    void build() override;
    void freeAll() override;

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    std::unique_ptr<KF::KF_ObjectAnimation> m_lightTrack;
    std::unique_ptr<P_PointLight> m_light;
    unsigned m_lightFrameCount = 0;
    float m_lightFrame = 0.0f;
    float m_cameraZ = 1.0f;
    float m_angle1 = 0.0f, m_angle2 = 0.0f, m_angle3 = 0.0f;
    FloatRingBuffer m_frameTimes;
    std::unique_ptr<P_Material> m_cubeMaterial;
    std::unique_ptr<BoxContainer> m_lattice;
    std::unique_ptr<ColorCaster> m_stripeCaster;
    std::unique_ptr<P_Material> m_stripeMaterial;
    std::array<std::unique_ptr<P_Sprite>, 4> m_stripes;
    int m_stage = 0;
};
