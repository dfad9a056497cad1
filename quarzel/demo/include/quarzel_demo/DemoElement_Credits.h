#pragma once
// The last part: a tall credits picture scrolling up the screen at 37.5 pixels per second in
// front of a turning, drifting particle system. It opens with a white flash, hides the
// particles in its first 3 and last 5 seconds, and when the picture has left the screen fades
// the music out over 3 seconds and ends. A looping demo shows the picture's first 2048 rows.

#include "quarzel_demo/DemoPart.h"

#include "yr_core/R_Timer.h"

#include <memory>

class P_Camera;
class P_Scene;
class PS_ParticleSystem;
class SpriteDivider;

class DemoElement_Credits : public DemoPart {
public:
    static constexpr float kScrollSpeed = 37.5f;
    static constexpr int kLoopingRowLimit = 2048;

    explicit DemoElement_Credits(DemoElement_Core& owner);
    ~DemoElement_Credits() override;

    bool step() override;
    void restart() override;

    int getStage() const { return m_stage; }
    float getScrollEnd() const { return m_scrollEnd; }
    float getScrollY() const { return m_scrollY; }
    bool areParticlesHidden() const { return m_particlesHidden; }
    SpriteDivider* getDivider() const { return m_divider.get(); }

private:
    void build() override;
    void freeAll() override;

    R_Timer m_clock;
    R_Timer m_particleClock;
    R_Timer m_fadeClock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    float m_driftX = 0.0f, m_driftY = 0.0f;
    int m_stage = 0;
    std::unique_ptr<SpriteDivider> m_divider;
    float m_scrollY = 480.0f;
    float m_scrollEnd = 0.0f;
    std::unique_ptr<PS_ParticleSystem> m_particles;
    bool m_particlesHidden = true;
};
