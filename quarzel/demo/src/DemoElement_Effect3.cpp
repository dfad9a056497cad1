/*
 * Opens with four stripes that flash and drop away on the beat, uncovering a camera flight through
 * a lattice of boxes. The first step waits for the music; after that the clock's age drives the
 * stripes and the end, while a smoothed total time decides when the camera begins to tumble. The
 * lattice follows the camera for the first nine seconds. The box colours come from a keyframed
 * light and are written into the shared boxLighter() before each render.
 */
#include "quarzel_demo/DemoElement_Effect3.h"

#include "DemoObjects.h"
#include "quarzel_demo/Boxes.h"
#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/Effect_Flash.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "quarzel_tests/DataFolderScope.h"
#include "scene/ColorCaster.h"
#include "scene/keyframe/KF_ObjectAnimation.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSamplePeriod = 9999.0f;
constexpr unsigned kSmoothedFrames = 30;
constexpr float kFirstFrameTime = 0.025f;
constexpr float kStripeInterval = 0.575f;
constexpr float kStripeFlash = 0.175f;
constexpr float kStripeWidth = 160.0f;
constexpr float kTumbleStart = 2.4f;
constexpr float kFollowUntil = 9.0f;
constexpr float kMusicWaitSeconds = 2.0f;
const G_FColor kPaleBlue(190.0f, 200.0f, 255.0f, 255.0f);

// The material keeps a plain pointer to the colouring object, so that object has to outlive it;
// freeAll() drops the stripe material before its caster.
std::unique_ptr<P_Material> plainShaded(P_LightingObject* colouring)
{
    std::unique_ptr<P_Material> material(newOrThrow<P_Material>());
    material->init(0, 0, 1);
    material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    material->setColor(G_FColor(255.0f, 255.0f, 255.0f, 255.0f));
    material->setDiffuseObject(colouring);
    material->validate();
    return material;
}

// Turns the camera's orientation about its own (normalised) row by the angle.
void turnCamera(P_Camera& camera, unsigned axisRow, float angle)
{
    const P_BaseObject::Matrix& local = camera.getLocalMatrix();
    M_Matrix3Template<float> orientation(local.row[0], local.row[1], local.row[2]);
    orientation.rotateAroundAxis(axisRow, angle);
    camera.setOrientation(orientation);
}

}  // namespace

DemoElement_Effect3::DemoElement_Effect3(DemoElement_Core& owner) : DemoPart(owner)
{
    setSamplePeriod(kSamplePeriod);
}

DemoElement_Effect3::~DemoElement_Effect3()
{
    freeAll();
}

void DemoElement_Effect3::build()
{
    const DataFolderScope folder("data\\demo\\effect3");
    m_frameTimes.setSize(kSmoothedFrames);
    // Filling the window up front gives mean() sensible values from the first step, which adds
    // 0.025 seconds whatever its real length.
    for (unsigned i = 0; i < kSmoothedFrames; ++i)
        m_frameTimes.push(kFirstFrameTime);
    m_scene = newDemoScene(G_FColor(0.0f, 0.0f, 0.0f, 255.0f), 0.0f);
    m_camera = newDemoCamera(1.5707964f, 0.1f, 100.0f, m_scene.get());
    m_camera->setPosition(0.0f, 0.0f, 0.0f);
    m_lightTrack.reset(newOrThrow<KF::KF_ObjectAnimation>("omni.kf", "Omni01"));
    // A negative count becomes 0 instead of a huge unsigned number, and step() then leaves the
    // light colours alone.
    m_lightFrameCount = static_cast<unsigned>(std::max(m_lightTrack->getFrameCount(0), 0));
    // Not added to the scene: it only receives the track's values so that step() can read its
    // colour.
    m_light.reset(newOrThrow<P_PointLight>());
    m_cubeMaterial = plainShaded(&boxLighter());
    m_lattice.reset(newOrThrow<BoxContainer>(m_cubeMaterial.get(), 8, 8, 8));
    m_lattice->addTo(m_scene.get());
    m_stripeCaster.reset(newOrThrow<ColorCaster>());
    m_stripeCaster->fixed = true;
    m_stripeCaster->to = kPaleBlue;
    m_stripeMaterial = plainShaded(m_stripeCaster.get());
    for (std::unique_ptr<P_Sprite>& stripe : m_stripes) {
        stripe = newSprite();
        stripe->setSize(kStripeWidth, 480.0f);
        stripe->setMaterial(m_stripeMaterial.get());
    }
}

void DemoElement_Effect3::freeAll()
{
    m_lattice.reset();
    m_lightTrack.reset();
    m_light.reset();
    for (std::unique_ptr<P_Sprite>& stripe : m_stripes)
        stripe.reset();
    m_cubeMaterial.reset();
    m_stripeMaterial.reset();
    m_stripeCaster.reset();
    m_camera.reset();
    m_scene.reset();
}

void DemoElement_Effect3::restart()
{
    m_clock.reset();
    m_clock.sample();
    m_frameTime = m_totalTime = 0.0f;
    setDone(false);
    m_stage = 0;
    m_cameraZ = 1.0f;
    m_angle1 = 0.0f;
    m_angle2 = 3.5f;
    m_angle3 = 30.0f;
    for (int k = 0; k < 4; ++k) {
        // Side by side at x = 0, 160, 320 and 480, the stripes cover a width of 640. build()
        // leaves them out of the scene; they are added here, and the container check stops a
        // second restart from adding them twice.
        m_stripes[k]->setPosition(kStripeWidth * static_cast<float>(k), 0.0f, 0.0f);
        if (!m_stripes[k]->getOwnerContainer())
            m_stripes[k]->addTo(m_scene.get());
    }
    for (P_BaseObject* object : {static_cast<P_BaseObject*>(m_lattice.get()), static_cast<P_BaseObject*>(m_camera.get())}) {
        object->setOrientation(M_Matrix3Template<float>::unit());
        object->setPosition(0.0f, 0.0f, 0.0f);
        object->invalidateMatrices();
    }
    m_lightFrame = 0.0f;
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
}

bool DemoElement_Effect3::step()
{
    m_frameTime = m_clock.sample();
    const float dt = m_frameTime;
    m_totalTime += m_frameTimes.mean();
    if (m_clock.getAge() > getSamplePeriod()) {
        m_clock.reset();
        return true;
    }
    if (m_stage == 0) {
        // The stripes start on the music's beat; the song is not moved.
        const float before = m_clock.getAge();
        if (owner().getMusicPosition() < kStartPosition) {
            R_Timer waited;
            while (owner().getMusicPosition() < kStartPosition && waited.getAge() < kMusicWaitSeconds) {
            }
        }
        // Takes the wait out of the part's age, and the sample keeps it out of the next frame
        // time. Otherwise a wait of 1.5 seconds would start the first three stripes, due at 0,
        // 0.575 and 1.15 seconds, at once.
        m_clock.setAge(before);
        m_clock.sample();
        m_stage = 1;
    }
    for (int k = 0; k < 4; ++k) {
        const float start = kStripeInterval * static_cast<float>(k);
        const float age = m_clock.getAge();
        // The stage lets each stripe flash once and in order. A late step may start several, since
        // the stage rises within the loop.
        if (age >= start && m_stage == k + 1) {
            if (Effect_Flash* flash = owner().getFlash())
                flash->start(G_FColor(0.0f, 0.0f, 0.0f, 255.0f), G_FColor(255.0f, 255.0f, 255.0f, 255.0f), kStripeFlash,
                             Effect_Flash::MODE_ADD);
            ++m_stage;
        }
        if (age > start + kStripeFlash) {
            // The factor makes the drop last 0.3 seconds. Stripe 2 starts at 1.15, begins to fall
            // at 1.325 and reaches y = 480, below the screen, at 1.625.
            const float f = std::clamp((age - start - kStripeFlash) * 3.3333333f, 0.0f, 1.0f);
            m_stripes[k]->setPosition(kStripeWidth * static_cast<float>(k), f * 480.0f, 0.0f);
        }
    }

    if (m_lightTrack && m_lightFrameCount > 0) {
        const float count = static_cast<float>(m_lightFrameCount);
        // One light object is driven twice per step, so its first colour has to be read out before
        // the second call overwrites it.
        m_lightTrack->driveLightFrame(m_light.get(), 0, 0, m_lightFrame);
        boxLighter().colour1 = m_light->getColor();
        m_lightFrame += 10.0f * dt;
        if (m_lightFrame > count)
            m_lightFrame -= count;
        // The second colour runs half a track ahead: with 100 frames and the light at 80, 130
        // wraps to 30.
        float shifted = m_lightFrame + count / 2.0f;
        if (shifted > count)
            shifted -= count;
        m_lightTrack->driveLightFrame(m_light.get(), 0, 0, shifted);
        boxLighter().colour2 = m_light->getColor();
    }

    m_cameraZ += 4.2f * dt;
    m_camera->setPosition(0.0f, 0.0f, m_cameraZ);
    if (m_totalTime > kTumbleStart) {
        m_angle1 += 1.2f * dt;
        m_angle2 += 1.6f * dt;
        // The angle is a speed times dt, and it is added to the present orientation, so the turns
        // build up until restart() sets the camera upright again.
        turnCamera(*m_camera, 0, (std::sin(m_angle2) + std::fabs(std::sin(m_angle1))) * dt * 1.2f);
        m_angle3 += 1.7f * dt;
        turnCamera(*m_camera, 2, (std::cos(m_angle3) + 0.6f * std::cos(m_angle1)) * dt);
    }
    // Called after the camera has moved and turned, so the lattice follows this frame's view.
    // After kFollowUntil the camera flies on without it.
    if (m_clock.getAge() <= kFollowUntil)
        m_lattice->follow(*m_camera);
    const bool ended = m_clock.getAge() >= kEndAge;

    m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    owner().drawFlash();
    getDriver()->swapScreen();
    m_frameTimes.push(m_frameTime);
    ++m_frameCount;
    return ended;
}
