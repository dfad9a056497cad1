/*
 * Plays a keyframed knot with its own camera and light tracks, and flips the picture once to swap
 * the light and texture animation. restart() clears the flip state; step() advances the flip,
 * drives camera, light and knot to the total time, scrolls the knot's texture and renders. The
 * part ends only through its sample period.
 */
#include "quarzel_demo/DemoElement_Effect4.h"

#include "DemoObjects.h"
#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/Effect_Flash.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Iterators.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_SourceData.h"
#include "quarzel_tests/DataFolderScope.h"
#include "scene/keyframe/KF_ObjectAnimation.h"
#include "yr_core/R_Allocation.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kFlipDegreesPerSecond = 350.0f;
constexpr float kScrollPerSecond = 2.0f;

}  // namespace

DemoElement_Effect4::DemoElement_Effect4(DemoElement_Core& owner) : DemoPart(owner) {}

DemoElement_Effect4::~DemoElement_Effect4()
{
    freeAll();
}

void DemoElement_Effect4::build()
{
    const DataFolderScope folder("data\\demo\\effect4");
    m_scene = newDemoScene(G_FColor(64.0f, 64.0f, 64.0f, 255.0f), 0.0f);
    m_camera = newDemoCamera(1.0471976f, 1.0f, 300.0f, m_scene.get());
    m_camera->setPosition(0.0f, 0.0f, -25.0f);
    m_light.reset(newOrThrow<P_PointLight>());
    m_light->setFalloffRange(1000.0f);
    m_light->setHotspotRange(500.0f);
    m_light->setPosition(0.0f, 0.0f, -80.0f);
    m_light->addTo(m_scene.get());
    // Three objects are read from the same file, but only the knot joins the scene; the other two
    // just drive the camera and the light.
    m_cameraTrack.reset(newOrThrow<KF::KF_ObjectAnimation>("knot.kf", "camera"));
    m_lightTrack.reset(newOrThrow<KF::KF_ObjectAnimation>("knot.kf", "lights"));
    m_knot.reset(newOrThrow<KF::KF_ObjectAnimation>("knot.kf", "knot"));
    m_knot->addTo(m_scene.get());
}

void DemoElement_Effect4::freeAll()
{
    m_light.reset();
    m_knot.reset();
    m_cameraTrack.reset();
    m_lightTrack.reset();
    m_camera.reset();
    m_scene.reset();
}

void DemoElement_Effect4::restart()
{
    m_clock.reset();
    m_clock.sample();
    m_frameTime = m_totalTime = 0.0f;
    setDone(false);
    m_animationIndex = m_flipPhase = 0;
    m_flipAngle = 0.0f;
    // The camera keeps its last stretch until the next flip.
    m_stretchX = m_stretchY = 0.0f;
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
}

bool DemoElement_Effect4::step()
{
    m_frameTime = m_clock.sample();
    m_totalTime += m_frameTime;
    if (m_totalTime > kFlipStart) {
        if (m_flipPhase == 0)
            m_flipPhase = 1;
        m_flipAngle += m_frameTime * kFlipDegreesPerSecond;
        // The swap happens as the picture is squeezed to nothing, which hides the jump. At 350
        // degrees per second that is about 0.26 seconds into the flip.
        if (m_flipAngle > 90.0f)
            m_animationIndex = 1;
        if (m_flipAngle > 180.0f) {
            // Ends the flip at about 0.51 seconds and restores the exact stretch of 1, which the
            // sine would only come near. A long frame may go from phase 0 to 2 in one step.
            m_flipPhase = 2;
            m_camera->setStretch(1.0f, 1.0f);
        }
        if (m_flipPhase == 1) {
            // Gives 1 at 0 degrees, 0.5 at 30, 0 at 90 and 1 again at 180, so the picture narrows
            // and widens like a turning card.
            m_stretchX = 1.0f - std::sin(m_flipAngle * std::numbers::pi_v<float> / 180.0f);
            m_stretchY = 1.0f;
            m_camera->setStretch(m_stretchX, m_stretchY);
        }
    }
    if (m_cameraTrack)
        m_cameraTrack->driveCameraTime(m_camera.get(), 0, m_totalTime);
    if (m_lightTrack)
        m_lightTrack->driveLightTime(m_light.get(), 0, m_animationIndex, m_totalTime);
    m_knot->setTime(0, m_totalTime);
    m_knot->setTextureTime(m_animationIndex, m_totalTime);
    scrollTexture(m_knot.get(), m_frameTime);

    // Checked after the animation but before rendering, so the ending step leaves the previous
    // picture on screen.
    if (m_clock.getAge() > getSamplePeriod()) {
        m_clock.reset();
        return true;
    }
    m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    getDriver()->swapScreen();
    ++m_frameCount;
    return false;
}

void DemoElement_Effect4::scrollTexture(KF::KF_ObjectAnimation* object, float dt)
{
    // The first pass only counts, because the wrap has to be decided for all meshes together
    // before a single coordinate changes.
    int vertices = 0, beyond = 0;
    for (P_VirtualObject* mesh = object->getFirstMesh(); mesh; mesh = object->getNextMesh())
        if (P_SourceData* source = mesh->getSourceData())
            for (P_VertexIterator v = mesh->getFirstVertex(); v.isValid(); ++v, ++vertices)
                beyond += source->getVertexBuffer().getUV(v.getIndex(), 0).u > 1.0f;
    const bool wrap = vertices == beyond;
    // Wrapping takes a whole texture width off every vertex at once, which a repeating texture
    // does not show, and keeps u from growing without end. With dt = 0.02 the shift is 0.04, or
    // -0.96 when wrapping: u = 1.01 becomes 0.05.
    const float du = kScrollPerSecond * dt - (wrap ? 1.0f : 0.0f);
    for (P_VirtualObject* mesh = object->getFirstMesh(); mesh; mesh = object->getNextMesh()) {
        P_SourceData* source = mesh->getSourceData();
        if (!source)
            continue;
        P_VertexBuffer& buffer = source->getVertexBuffer();
        for (P_VertexIterator v = mesh->getFirstVertex(); v.isValid(); ++v) {
            const P_VertexBuffer::UV& uv = buffer.getUV(v.getIndex(), 0);
            buffer.setUV(v.getIndex(), 0, P_VertexBuffer::UV(uv.u + du, uv.v));
        }
    }
}
