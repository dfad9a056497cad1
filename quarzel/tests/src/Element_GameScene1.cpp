/*
 * Runs the race scene with its speed display, lap clock, dial and blinking banner on top, in a
 * normal, a demo or a CPU mode. The base class drives the run and this class supplies the choices
 * that differ: script, HUD, time step, end of run and frame swapping. In CPU mode these work
 * together so that a fixed number of equal steps is played and nothing is swapped to the screen.
 * Before each scene update the HUD is brought up to date from the rate ring, the race clock and
 * the sample timer.
 */
#include "quarzel_tests/Element_GameScene1.h"

#include "quarzel_tests/MeterTriangle.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Allocation.h"

namespace {
constexpr unsigned kName = 61490;
constexpr unsigned kTitle = 61549;
constexpr int kHudLayer = 255;
constexpr float kCpuFramesPerSecond = 20.0f;
constexpr float kBannerSeconds = 3.0f;
// The demo's race starts on the grid: its clock and banner come six seconds later.
constexpr float kDemoGridSeconds = 6.0f;
}  // namespace

Element_GameScene1::Element_GameScene1() : GameSceneElement("GS1", kName)
{
    setSamplePeriod(20.0f);
}

Element_GameScene1::~Element_GameScene1()
{
    // Called here and not left to the base destructor, because virtual calls no longer reach this
    // class's overrides once its own destructor has finished.
    freeAll();
}

unsigned Element_GameScene1::getCpuFrameCount() const
{
    // With the 20 second period set in the constructor this gives 20 * 20 = 400 frames.
    return static_cast<unsigned>(getSamplePeriod() * kCpuFramesPerSecond);
}

bool Element_GameScene1::isBannerShown() const
{
    // The banner object exists as long as the HUD does; being attached to a container is what
    // makes it visible.
    return m_banner && m_banner->getOwnerContainer();
}

const char* Element_GameScene1::getClockText() const
{
    return m_clockText ? m_clockText->getString().c_str() : "";
}

const char* Element_GameScene1::dataFolder() const
{
    return "data\\gamescene1";
}

// Does more than name the script: it also sets when the banner starts and, for the demo, lengthens
// the run to 30 seconds. CPU mode wins if both modes are set.
const char* Element_GameScene1::scriptFile()
{
    if (m_cpuMode) {
        m_bannerStart = 13.0f;
        return "GameScene_cpu.txt";
    }
    if (m_demoMode) {
        m_bannerStart = 25.0f;
        setSamplePeriod(30.0f);
        return "GameScene1_demo.txt";
    }
    m_bannerStart = 13.0f;
    return "GameScene1.txt";
}

void Element_GameScene1::showTitle()
{
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitle), nullptr, kTitleWhite);
}

// All sprites made here share m_hudMaterial, so that has to exist first. The caller owns the
// sprite and decides whether to add it to the scene.
P_Sprite* Element_GameScene1::newHudSprite(float u0, float v0, float u1, float v1, int referencePoint, float x,
                                           float y, float width, float height)
{
    P_Sprite* sprite = newOrThrow<P_Sprite>(m_hudMaterial.get(), 0.0f, 0.0f, P_Sprite::REFERENCE_TOP_LEFT);
    sprite->setTextureCoordinates(u0, v0, u1, v1);
    sprite->setReferencePoint(referencePoint);
    sprite->setPosition(x, y, 0.0f);
    sprite->setSize(width, height);
    sprite->setLayer(kHudLayer);
    return sprite;
}

void Element_GameScene1::buildHud()
{
    P_Scene* scene = m_item->scene.get();
    loader().overlayScene = scene;
    m_font.reset(newFont("gfx\\racefont.tga", "gfx\\racefont.pcx"));
    m_speedText.reset(newHudText(*m_font, 500.0f, 458.0f, 8, true));
    m_clockText.reset(newHudText(*m_font, 10.0f, 470.0f, 0, true));

    const int texelFormat = getTextureColorMode();
    m_hudMap.reset(newOrThrow<P_Map>("gfx\\hud.jpg", "gfx\\alpha_hud.jpg"));
    m_hudMap->setBitsPerTexel(texelFormat);
    m_hudMap->validate();
    m_hudMaterial.reset(newOrThrow<P_Material>());
    m_hudMaterial->init(1, 1, 0);
    m_hudMaterial->addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_BILINEAR, texelFormat, 0);
    m_hudMaterial->setTexture(0, m_hudMap.get());
    m_hudMaterial->validate();

    m_dial.reset(newHudSprite(0.0f, 0.21875f, 0.777f, 1.0f, P_Sprite::REFERENCE_BOTTOM_RIGHT, 639.0f, 479.0f, 200.0f,
                              200.0f));
    m_dial->addTo(scene);
    m_gauge.reset(newHudSprite(0.8125f, 0.171875f, 1.0f, 1.0f, P_Sprite::REFERENCE_TOP_LEFT, 10.0f, 182.0f, 48.0f,
                               254.0f));
    m_gauge->addTo(scene);
    // Not added to the scene here, since blinkBanner attaches and removes it. At x 192 and 256
    // wide it leaves 192 units on both sides of a 640-unit screen.
    m_banner.reset(
        newHudSprite(0.0f, 0.0f, 1.0f, 0.078125f, P_Sprite::REFERENCE_TOP_LEFT, 192.0f, 156.0f, 256.0f, 20.0f));

    // On the item's camera, so that it stays over the dial's hub whatever the camera does.
    m_needle.reset(newOrThrow<MeterTriangle>());
    m_needle->setScale(M_Vector3Template<float>(0.13f, 0.13f, 1.0f));
    m_needle->setPosition(0.36f, -0.225f, 0.54f);
    m_needle->addTo(m_item->camera.get());
}

void Element_GameScene1::freeHud()
{
    // The texts go before their font, and the sprites before the material and map they draw with.
    m_speedText.reset();
    m_clockText.reset();
    m_font.reset();
    m_needle.reset();
    m_dial.reset();
    m_gauge.reset();
    m_banner.reset();
    m_hudMaterial.reset();
    m_hudMap.reset();
}

void Element_GameScene1::restart()
{
    GameSceneElement::restart();
    // The race's speed starts from nothing on every restart (the walk's keeps its last rates).
    m_rateRing.clear();
}

// CPU mode advances the scene by 0.05 seconds a frame however long the frame took, so a slow and a
// fast machine play the same frames. Over 400 frames that makes 20 seconds of scene time.
float Element_GameScene1::sceneTimeStep(float frameDelta) const
{
    return m_cpuMode ? 1.0f / kCpuFramesPerSecond : frameDelta;
}

// CPU mode ends on the frame count alone and ignores the ended flag, which keeps the amount of
// work fixed.
bool Element_GameScene1::runIsDue(bool ended) const
{
    return m_cpuMode ? m_framesInRun >= getCpuFrameCount() : GameSceneElement::runIsDue(ended);
}

bool Element_GameScene1::swapsFrames() const
{
    return !m_cpuMode && GameSceneElement::swapsFrames();
}

void Element_GameScene1::beforeUpdate(float)
{
    printSpeed(2, 0, true);
    printClock();
    m_needle->pointAt(m_rateRing.mean());
    blinkBanner();
}

void Element_GameScene1::printClock()
{
    float t = m_raceClock;
    if (m_demoMode) {
        if (m_raceClock < kDemoGridSeconds) {
            m_clockText->printf("0:00.0");
            return;
        }
        t = m_raceClock - kDemoGridSeconds;
    }
    // Seconds above 59 stay seconds: the lap clock has no minutes.
    const int whole = static_cast<int>(t);
    // Cuts off and does not round, so the tenths cannot reach 10. A clock of 12.38 gives whole 12
    // and tenths 3, printed as 0:12.3; in the demo a race clock of 31.5 first becomes 25.5.
    const int tenths = static_cast<int>((t - static_cast<float>(whole)) * 10.0f);
    // As integers: printf's integer path writes what "%02.00f" wrote of them, without its
    // floating-point one.
    m_clockText->printf("0:%02d.%01d", whole, tenths);
}

void Element_GameScene1::blinkBanner()
{
    const float age = m_sampleTimer.getAge();
    bool shown = false;
    if (age > m_bannerStart && age < m_bannerStart + kBannerSeconds) {
        const int hundredths = static_cast<int>(age * 100.0f);
        shown = hundredths % 100 <= 50;
    }
    if (!shown)
        m_banner->remove();
    else if (!m_banner->getOwnerContainer())
        m_banner->addTo(m_item->scene.get());
}
