/*
 * Runs the second game scene with an ammo and health HUD, or as a longer demo with no HUD shown
 * and a camera effect near its end. The base class drives the run and calls in here for the
 * script, the title, the HUD and the work before each update. That work scrolls the health line,
 * prints the speed and, late in the demo, bends the view through a separate override camera, so
 * the scene's own camera keeps following its path. Phases and progress of the effect last from
 * frame to frame and are cleared in restart.
 */
#include "quarzel_tests/Element_GameScene2.h"

#include "quarzel_tests/AdvSprite.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr unsigned kName = 61491;
constexpr unsigned kTitle = 61550;
constexpr float kRadiansPerDegree = 0.017453292f;
// In the demo's 30 second run the effect starts after 21 seconds, grows for 3 and stays at full
// strength for the remaining 6.
constexpr float kEffectStart = 21.0f;
constexpr float kEffectSeconds = 3.0f;
constexpr float kEffectSpeed = 3.2f;  // radians a second of both phases
constexpr float kFovAmplitude = 40.505f;
constexpr float kBaseFov = 90.0f;
constexpr float kSwayPhase = 177.669f;
constexpr float kSwayAmplitude = -2.664f;
constexpr float kDemoFov = 1.5707964f;
const G_FColor kStatusYellow(255.0f, 255.0f, 0.0f, 255.0f);

// Copies the three orientation rows only, so the position has to be passed on separately.
M_Matrix3Template<float> orientationOf(const P_BaseObject& object)
{
    const auto& local = object.getLocalMatrix();
    return M_Matrix3Template<float>(local.row[0], local.row[1], local.row[2]);
}
}  // namespace

Element_GameScene2::Element_GameScene2() : GameSceneElement("GS2", kName)
{
    setSamplePeriod(20.0f);
    // A fresh display starts from sixteen still frames and rises with the first timed ones.
    for (int i = 0; i < 60; ++i)
        m_rateRing.push(0.0f);
}

Element_GameScene2::~Element_GameScene2()
{
    freeAll();
}

bool Element_GameScene2::isHudShown() const
{
    // One sprite can answer for the whole HUD, because buildHud adds all three sprites or none.
    return m_ammo && m_ammo->getOwnerContainer();
}

const char* Element_GameScene2::dataFolder() const
{
    return "data\\gamescene2";
}

// Also lengthens the run to 30 seconds for the demo, which leaves time for the effect at its end.
const char* Element_GameScene2::scriptFile()
{
    if (!m_demoMode)
        return "GameScene2.txt";
    setSamplePeriod(30.0f);
    return "GameScene2_demo.txt";
}

void Element_GameScene2::showTitle()
{
    createTitleSurface(false);
    // Remembers that the surface exists, so freeHud releases it once and only after a title was
    // shown.
    m_titleSurface = true;
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitle), nullptr, kTitleWhite);
}

void Element_GameScene2::buildHud()
{
    P_Scene* scene = m_item->scene.get();
    const bool shown = !m_demoMode;
    if (m_demoMode)
        m_item->camera->setViewport(0.0f, 60.0f, P_Camera::SCREEN_WIDTH, 420.0f);
    m_font.reset(newFont("gfx\\greenfont.tga", "gfx\\greenfont.pcx"));
    m_speedText.reset(newHudText(*m_font, 1.0f, 1.0f, 0, shown));

    m_ammo.reset(newOrThrow<AdvSprite>("gfx\\ammo.jpg", "gfx\\alpha_ammo.jpg", P_Material::BLEND_TEXTURE_ALPHA));
    m_health.reset(
        newOrThrow<AdvSprite>("gfx\\health1.jpg", "gfx\\alpha_health1.jpg", P_Material::BLEND_TEXTURE_ALPHA));
    m_healthLine.reset(newOrThrow<AdvSprite>("gfx\\health_viiva.jpg", nullptr, P_Material::BLEND_ADD));
    m_ammo->setPosition(1.0f, 479.0f, 0.0f);
    m_health->setPosition(81.0f, 479.0f, 0.0f);
    m_healthLine->setPosition(89.0f, 479.0f, 0.0f);
    m_healthLine->setRegion(0.0f, 0.0f, 0.5f, 0.5f);
    m_healthLine->setSize(49.0f, 64.0f);
    // The sprites are made in the demo too and merely stay out of the scene, because
    // scrollHealthLine uses the health line on every frame without checking for null.
    for (AdvSprite* sprite : {m_ammo.get(), m_health.get(), m_healthLine.get()}) {
        sprite->setReferencePoint(P_Sprite::REFERENCE_BOTTOM_LEFT);
        if (shown)
            sprite->addTo(scene);
    }
    m_healthLineOffset = 0.0f;

    // The message goes up before the upload starts, so it can be seen while the textures are
    // processed.
    if (m_titleScreen)
        showStatusText("Processing textures...", kStatusYellow);
    preuploadTextures();
}

void Element_GameScene2::freeHud()
{
    if (m_titleSurface) {
        releaseTitleSurface();
        m_titleSurface = false;
    }
    m_ammo.reset();
    m_health.reset();
    m_healthLine.reset();
    m_speedText.reset();
    m_font.reset();
}

void Element_GameScene2::restart()
{
    // A zero frame count makes the next effect copy the scene camera afresh, and zero progress
    // makes it start without a jump.
    m_effectFrames = 0;
    m_phase1 = 0.0f;
    m_phase2 = 0.0f;
    m_effectProgress = 0.0f;
    GameSceneElement::restart();
    if (m_demoMode && m_item)
        m_item->camera->setFOV(kDemoFov);
}

void Element_GameScene2::beforeUpdate(float)
{
    // Blacks the whole screen on the first demo frame, including the strip that the demo's
    // viewport leaves out.
    if (m_demoMode && m_framesSinceRestart == 0)
        if (P_Driver* driver = getDriver())
            driver->clearScreenBuffers(G_Color(0, 0, 0, 255));
    if (m_demoMode && m_sampleTimer.getAge() > kEffectStart)
        runEndingEffect();
    scrollHealthLine();
    printSpeed(6, 2, false);
}

void Element_GameScene2::runEndingEffect()
{
    P_Camera& item = *m_item->camera;
    P_Camera& view = *cameraOverride();
    // Runs once per effect, as m_effectFrames only goes from 0 to 1. It copies lens, planes and
    // viewport, so the switch to the override camera does not change the picture.
    if (m_effectFrames == 0) {
        m_useCameraOverride = true;
        view.setOrientation(orientationOf(item));
        view.setPosition(item.getPosition());
        view.invalidateMatrices();
        view.setFOV(item.getFOV());
        view.setFrontPlane(item.getFrontPlane());
        view.setBackPlane(item.getBackPlane());
        const P_Camera::Rect& viewport = item.getViewport();
        view.setViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        ++m_effectFrames;
    }
    // At full progress the field of view swings by 40.505 degrees around 90, from about 49.5 to
    // 130.5. At progress 0 it is exactly 90, the same as kDemoFov.
    view.setFOV((std::sin(m_phase1) * kFovAmplitude * m_effectProgress + kBaseFov) * kRadiansPerDegree);
    const float sway = std::sin(kSwayPhase * kRadiansPerDegree + m_phase2) * kSwayAmplitude;
    // Moves the view along its own third axis, by at most 2.664 units from the scene camera. The
    // offset is added to the scene camera's current position each time, so it does not pile up.
    view.setPosition(item.getPosition() + view.getLocalMatrix().row[2] * (sway * m_effectProgress));
    view.setOrientation(orientationOf(item));
    view.invalidateMatrices();
    m_phase1 += kEffectSpeed * m_frameDelta;
    m_phase2 += kEffectSpeed * m_frameDelta;
    // Reaches 1 after three seconds of frames and stays there. Like the phases it advances after
    // use, so the first effect frame is drawn with all three at zero.
    m_effectProgress = std::min(m_effectProgress + m_frameDelta / kEffectSeconds, 1.0f);
}

void Element_GameScene2::scrollHealthLine()
{
    // Half a picture a second; a long frame may leave it past 1 until later steps catch up.
    m_healthLineOffset += 0.5f * m_frameDelta;
    if (m_healthLineOffset > 1.0f)
        m_healthLineOffset -= 1.0f;
    // The window is half a picture wide. From an offset of 0.5 its right edge passes 1, at 0.8 for
    // example it spans 0.8 to 1.3, so the line relies on the texture repeating.
    m_healthLine->setRegion(m_healthLineOffset, 0.0f, m_healthLineOffset + 0.5f, 0.5f);
}
