/*
 * Shows two pictures in turn through a feedback plate: the picture scene is drawn into the plate's
 * texture, and the plate is drawn on screen with changing zoom and angle. Each step moves a time
 * line of three stages (second picture, closing flash, end), renders the texture, updates the
 * plate's coordinates and then renders the visible frame. The one camera is shared by both scenes
 * and moves between them within a step, so the order of those calls matters.
 */
#include "quarzel_demo/DemoElement_Effect1.h"

#include "DemoObjects.h"
#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/Effect_Flash.h"
#include "quarzel_demo/ReflectionPlate.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "quarzel_tests/DataFolderScope.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Never reached: the time line ends the part.
constexpr float kSamplePeriod = 9999.0f;
constexpr float kSecondPictureAge = 7.68f;
// One second before the end, which is also the length passed to the flash.
constexpr float kFlashAge = 14.0f;
constexpr float kEndAge = 15.0f;
constexpr float kSpinAge = 3.0f;
constexpr float kMaxAngle = 6.2657323f;

std::unique_ptr<P_Map> newBlendMap(const char* file)
{
    // The picture is its own alpha: dark parts blend away.
    std::unique_ptr<P_Map> map = newPictureMap(file, file);
    map->setAlphaChannel(true);
    map->validate();
    return map;
}

}  // namespace

// The sequencer restarts the part before its first step.
DemoElement_Effect1::DemoElement_Effect1(DemoElement_Core& owner) : DemoPart(owner, false)
{
    setSamplePeriod(kSamplePeriod);
}

DemoElement_Effect1::~DemoElement_Effect1()
{
    freeAll();
}

void DemoElement_Effect1::build()
{
    const DataFolderScope folder("data\\demo\\effect1");
    const G_FColor black(0.0f, 0.0f, 0.0f, 255.0f);
    m_pictureScene = newDemoScene(black, 0.0f);
    m_plateScene = newDemoScene(black, 0.0f);
    m_camera = newDemoCamera(1.3962634f, 1.0f, 1000.0f, m_pictureScene.get());
    m_camera->setPosition(0.0f, 0.0f, -15.0f);
    m_plate.reset(newOrThrow<ReflectionPlate>());
    m_plate->addTo(m_plateScene.get());
    m_pictureMap1 = newBlendMap("blend.jpg");
    m_pictureMap2 = newBlendMap("blend2.jpg");
    m_pictureMaterial.reset(newOrThrow<P_Material>());
    m_pictureMaterial->init(1, 1, 0);
    // Blends by the alpha that newBlendMap() takes from the picture itself, so both maps have to
    // come from there.
    m_pictureMaterial->addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_BILINEAR,
                                       P_Map::BITS_32, 0);
    m_pictureMaterial->setTexture(0, m_pictureMap1.get());
    m_pictureMaterial->validate();
    m_pictureSprite = newSprite();
    m_pictureSprite->setSize(640.0f, 480.0f);
    m_pictureSprite->setMaterial(m_pictureMaterial.get());
    m_pictureSprite->addTo(m_pictureScene.get());
}

void DemoElement_Effect1::freeAll()
{
    m_plate.reset();
    // The sprite holds a plain pointer to the material and the material one to a map, so users are
    // freed before what they use, and the scenes last.
    m_pictureSprite.reset();
    m_pictureMaterial.reset();
    m_pictureMap1.reset();
    m_pictureMap2.reset();
    m_camera.reset();
    m_pictureScene.reset();
    m_plateScene.reset();
}

void DemoElement_Effect1::restart()
{
    m_clock.reset();
    m_clock.sample();
    m_frameTime = m_totalTime = 0.0f;
    setDone(false);
    if (P_Driver* driver = getDriver())
        driver->clearScreenBuffers(G_Color(0, 0, 0, 255));
    // An earlier run leaves the second picture in the material. The check lets restart() run
    // before build() has made one.
    if (m_pictureMaterial)
        m_pictureMaterial->setTexture(0, m_pictureMap1.get());
    m_phaseA = m_phaseB = 0.0f;
    m_stage = 0;
    m_zoomBase = 1.0f;
    m_wobble = 0.0f;
    m_spin = 0.0f;
    if (m_plate) {
        m_plate->zoom = 0.1f;
        m_plate->angle = 0.0f;
    }
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
    if (P_Driver* driver = P_Driver::m_initializedDriver)
        driver->getTimer().sample();
}

bool DemoElement_Effect1::step()
{
    m_frameTime = m_clock.sample();
    m_totalTime += m_frameTime;
    // Leaves without drawing, unlike the end of the time line below, which still shows its last
    // frame.
    if (m_clock.getAge() > getSamplePeriod()) {
        m_clock.reset();
        return true;
    }
    m_phaseA += 1.2f * m_frameTime;
    m_phaseB += 1.6f * m_frameTime;
    // One stage after the other in the same step: a late step may pass them all.
    bool ended = false;
    // After a stall that lasts beyond 15 seconds, stage 0 passes through 1 and 2 to 3 in this one
    // call: the picture changes, the flash starts and the part ends.
    if (m_stage == 0 && m_clock.getAge() > kSecondPictureAge) {
        m_pictureMaterial->setTexture(0, m_pictureMap2.get());
        m_stage = 1;
    }
    if (m_stage == 1 && m_clock.getAge() > kFlashAge) {
        if (Effect_Flash* flash = owner().getFlash())
            flash->start(G_FColor(190.0f, 200.0f, 255.0f, 255.0f), G_FColor(0.0f, 0.0f, 0.0f, 255.0f), 1.0f,
                         Effect_Flash::MODE_ADD);
        m_stage = 2;
    }
    if (m_stage == 2 && m_clock.getAge() > kEndAge) {
        ended = true;
        m_stage = 3;
    }

    m_plate->renderToTexture(m_camera.get());
    // Falls by one per second from 1, so it reaches its floor of -0.2 after 1.2 seconds. The
    // wobble grows to 0.1 in a third of a second.
    m_zoomBase = std::max(m_zoomBase - m_frameTime, -0.2f);
    m_plate->zoom = m_zoomBase;
    m_wobble = std::min(m_wobble + 0.3f * m_frameTime, 0.1f);
    if (m_clock.getAge() > kSpinAge) {
        m_spin = std::min(m_spin + 10.0f * m_frameTime, 10.0f);
        m_phaseB += 0.05f * m_frameTime;
    }
    // Adds to the 1.2 per second from above, so this phase runs at 2.2 per second in all.
    m_phaseA += m_frameTime;
    // The three sines together stay within 3, so the wobble shifts the zoom by at most 0.3; from
    // -0.2 that gives the -0.5 named below.
    m_plate->zoom -= m_wobble * (std::sin(m_phaseA) + std::sin(0.25f * m_phaseA) + std::sin(2.0f * m_phaseA));
    // The sines reach at most 2.5 and m_spin at most 10, so the plate swings by no more than 25
    // degrees, converted here to radians. Until kSpinAge m_spin is 0 and the plate stays level.
    m_plate->angle = (std::sin(m_phaseB) + 1.5f * std::sin(1.5f * m_phaseB)) * m_spin * std::numbers::pi_v<float> / 180.0f;
    // Only the upper bounds: the zoom may go down to -0.5 and widen the square past the texture.
    m_plate->zoom = std::min(m_plate->zoom, 1.0f);
    m_plate->angle = std::min(m_plate->angle, kMaxAngle);
    m_plate->updateCoordinates();

    // The picture only goes into the texture; the frame shows the plate.
    m_pictureSprite->remove();
    m_camera->addTo(m_plateScene.get());
    m_plateScene->render(m_camera.get(), P_Scene::CLEAR_DEPTH, 1, 1);
    // Back to the scene build() put it in, because the next step hands this camera to
    // renderToTexture() again. The sprite returns below for the same reason.
    m_camera->addTo(m_pictureScene.get());
    m_pictureScene->render(m_camera.get(), P_Scene::CLEAR_DEPTH, 1, 1);
    m_pictureSprite->addTo(m_pictureScene.get());

    owner().drawFlash();
    getDriver()->swapScreen();
    ++m_frameCount;
    return ended;
}
