/*
 * Scrolls a tall credits picture upwards past a spinning, drifting particle system, then fades the
 * music out and ends. build() derives the length of the scroll from the picture's height,
 * restart() puts the picture below the screen, and step() moves everything by the frame time. A
 * stage counter starts the opening flash once and the final fade once.
 */
#include "quarzel_demo/DemoElement_Credits.h"

#include "DemoObjects.h"
#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/Effect_Flash.h"
#include "quarzel_demo/SpriteDivider.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Scene.h"
#include "quarzel_tests/DataFolderScope.h"
#include "scene/particles/PS_ParticleSystem.h"
#include "yr_core/R_Allocation.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kParticleZ = -14.0f;
constexpr float kHiddenY = 500.0f;
constexpr float kHiddenAtStart = 3.0f;
constexpr float kHiddenAtEnd = 5.0f;
constexpr float kParticleRestart = 150.0f;
// Goes with the factor 0.33333334 in step(), which brings the volume to 0 in the same three
// seconds; change both together.
constexpr float kFadeSeconds = 3.0f;
constexpr float kPictureX = 64.0f;

}  // namespace

DemoElement_Credits::DemoElement_Credits(DemoElement_Core& owner) : DemoPart(owner) {}

DemoElement_Credits::~DemoElement_Credits()
{
    freeAll();
}

void DemoElement_Credits::build()
{
    const DataFolderScope folder("data\\demo\\credits");
    m_scene = newDemoScene(G_FColor(0.0f, 0.0f, 0.0f, 255.0f), 0.0f);
    m_camera = newDemoCamera(1.3962634f, 1.0f, 1000.0f, m_scene.get());
    m_camera->setPosition(0.0f, 0.0f, -15.0f);
    m_particles.reset(newOrThrow<PS_ParticleSystem>("..\\particles\\bluu1b.rps", 9.81f));
    m_particles->addTo(m_scene.get());
    m_particles->setPosition(0.0f, 0.0f, kParticleZ);
    m_divider.reset(newOrThrow<SpriteDivider>("credits.pcx", "a_credits.pcx", 0u,
                                              owner().isLooping() ? kLoopingRowLimit : -1));
    m_divider->addTo(m_scene.get());
    // Seconds until the last row has left the top of the screen. The picture starts at y = 480, so
    // one of 1440 rows has to travel 1920 rows.
    m_scrollEnd = (static_cast<float>(m_divider->getPictureHeight()) + 480.0f) / kScrollSpeed;
}

void DemoElement_Credits::freeAll()
{
    m_divider.reset();
    m_particles.reset();
    m_camera.reset();
    m_scene.reset();
}

void DemoElement_Credits::restart()
{
    m_frameTime = m_totalTime = 0.0f;
    m_clock.reset();
    m_particleClock.reset();
    m_fadeClock.reset();
    m_clock.sample();
    setDone(false);
    m_driftX = m_driftY = 0.0f;
    m_scrollY = 480.0f;
    m_stage = 0;
    m_particlesHidden = true;
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
    if (m_particles)
        m_particles->restart();
    // Sampled again after the particle restart, so the time that took does not count in the first
    // frame.
    m_clock.sample();
}

bool DemoElement_Credits::step()
{
    const float age = m_clock.getAge();
    m_frameTime = m_clock.sample();
    const float dt = m_frameTime;
    m_totalTime += dt;
    if (m_stage == 0) {
        if (Effect_Flash* flash = owner().getFlash())
            flash->start(G_FColor(0.0f, 0.0f, 0.0f, 255.0f), G_FColor(255.0f, 255.0f, 255.0f, 255.0f), 2.0f,
                         Effect_Flash::MODE_ADD);
        m_stage = 1;
    }
    if (m_particles) {
        const float x = 0.3f * std::sin(m_driftX);
        // Hiding moves the particles far out of view instead of removing them from the scene, so
        // their drift and spin carry on.
        const float y = m_particlesHidden ? kHiddenY : -0.25f * std::sin(m_driftY);
        m_particles->setPosition(x, y, kParticleZ);
        const P_BaseObject::Matrix& local = m_particles->getLocalMatrix();
        M_Matrix3Template<float> orientation(local.row[0], local.row[1], local.row[2]);
        // Half a turn per second: a frame of 0.02 seconds turns by about 0.063 radians, added to
        // the present orientation.
        orientation.rotateAroundAxis(1, std::numbers::pi_v<float> * dt);
        m_particles->setOrientation(orientation);
        m_driftX += dt;
        m_driftY += 0.75f * dt;
        if (m_particleClock.getAge() > kParticleRestart) {
            m_particleClock.reset();
            m_particles->restart();
        }
        if (P_Driver* driver = P_Driver::m_initializedDriver)
            driver->getTimer().sample();
    }
    m_scrollY -= kScrollSpeed * dt;
    m_divider->setPosition(kPictureX, m_scrollY);
    m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);

    // Takes effect in the next step.
    m_particlesHidden = age < kHiddenAtStart || age > m_scrollEnd - kHiddenAtEnd;
    bool ended = false;
    if (age > m_scrollEnd) {
        // The stage lets the fade clock be reset only once; a reset in each step would hold the
        // volume at full and the part would not end.
        if (m_stage == 1) {
            m_fadeClock.reset();
            m_stage = 2;
        }
        owner().setMusicVolume(1.0f - m_fadeClock.getAge() * 0.33333334f);
        ended = m_fadeClock.getAge() > kFadeSeconds;
    }
    owner().drawFlash();
    getDriver()->swapScreen();
    ++m_frameCount;
    return ended;
}
