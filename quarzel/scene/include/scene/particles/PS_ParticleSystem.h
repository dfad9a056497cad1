#pragma once
// A particle system of the scenes: emits, moves, ages and draws camera-facing textured quads as
// a particle file (PS_Records.h) describes them. The engine steps it once per frame through
// executeAlways with the frame time of the initialised driver, and draws it through the pool's
// renderer (P_ParticleSystemBase).
//
// Random values come from the runtime's 15-bit generator (R_Random): a value in [0, 1] is
// rand() / 32767, a factor from -1 to just over 1 is rand() / 16383 - 1.
//
// Particles live in the system's own coordinates (the configuration's space 1: they move with
// it) or in the world (space 0: a moving system leaves them behind). Gravity pulls along -y of
// those coordinates.

#include "scene/particles/PS_Records.h"

#include <qe_core/P_ParticleSystemTemplate.h>
#include <qe_core/P_PointLight.h>

#include <list>
#include <memory>

class R_MemoryFile;

class PS_RTParticle : public P_Particle {
public:
    const PS_Emission* definition = nullptr;
    float age = 0.0f;   // seconds
    float life = 0.0f;  // seconds
    M_Vector3Template<float> motionPosition;
    M_Vector3Template<float> velocity;  // units per second
    float sizeScale = 0.0f;
    float rotationScale = 0.0f;
    float initialRotation = 0.0f;  // radians
    int animation = 0;
    int framePhase = 0;
};

// An emitter at run time: its age and life, the life fractions of the frame, the fraction of a
// particle carried to the next frame, and the point light it carries when its definition asks.
class PS_RTParticleEmitter {
public:
    const PS_Emission* emission = nullptr;
    float age = 0.0f;
    float life = 0.0f;
    float inverseLife = 0.0f;
    float previousFraction = 0.0f;
    float currentFraction = 0.0f;
    float fractionStep = 0.0f;
    float emissionCarry = 0.5f;
    P_PointLight light;  // leaves its scene with the emitter
};

class PS_ParticleSystem : public P_ParticleSystemTemplate<PS_RTParticle> {
public:
    static constexpr float DEFAULT_GRAVITY = 9.81f;

    PS_ParticleSystem();
    // Loads the file (its exceptions leave the constructor).
    PS_ParticleSystem(const char* fileName, float gravity);
    ~PS_ParticleSystem() override;

    // The file's exceptions leave before anything changes when it cannot be read.
    void loadFile(const char* fileName, float gravity);
    // Replaces the description with the file's; a refused file leaves the system released.
    void load(R_MemoryFile& file, float gravity);
    // Drops the description; the pool is emptied and the emitters go, so nothing is drawn with
    // the description's materials.
    void release();
    // Kills every particle and arms the emitters anew.
    void restart();
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

    // One frame: 0 without a description; otherwise a step by the driver's frame time unless
    // paused, and 1.
    int executeAlways() override;
    // One step of dt seconds (at least 0) with the system's gravity.
    void step(float dt);
    void dump() const override;

    const PS_Configuration* getConfiguration() const { return m_configuration; }
    float getGravity() const { return m_gravity; }
    const std::list<PS_RTParticleEmitter>& getEmitters() const { return m_emitters; }

private:
    void setUpPool();
    void armEmitters();
    void stepParticles(float dt);
    // Steps one particle; false when it died.
    // The per-particle work is inlined into the step's walk.
    [[gnu::always_inline]] inline bool stepParticle(PS_RTParticle& p, float dt,
                                                    const M_Vector3Template<float>& centre, float& largestRadius2);
    void updateEmitter(PS_RTParticleEmitter& emitter, float dt);
    void emit(PS_RTParticleEmitter& emitter, float u, float dt);
    [[gnu::always_inline]] inline void integrate(PS_RTParticle& p, float dt);
    [[gnu::noinline]] void splitStep(PS_RTParticle& p, float dt, float first);
    [[gnu::always_inline]] inline void applyGraphs(PS_RTParticle& p);
    M_Vector3Template<float> randomDirection();

    PS_Configuration* m_configuration = nullptr;
    std::list<PS_RTParticleEmitter> m_emitters;
    float m_gravity = DEFAULT_GRAVITY;
    bool m_paused = false;
};
