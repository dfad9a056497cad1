/*
 * Plays a scripted scene as a test and measures its frame rate. init builds the loader, scene,
 * override camera and HUD, then restart clears the measurements and activates the scene. Each step
 * advances the script by one frame and records the profiler time of the frame before; when the
 * script has ended often enough, computeResult derives the minimum, mean and maximum rates. In
 * demo mode step only plays the scene and reports its end.
 */
#include "quarzel_tests/GameSceneElement.h"

#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/HarmonicMean.h"
#include "quarzel/QuarzelApp.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Statistics.h"
#include "qe_core/P_Text.h"
#include "scene/LensEffects.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_FixedText.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr float kTitleSeconds = 3.0f;
constexpr int kHudLayer = 255;
}  // namespace

GameSceneElement::GameSceneElement(const char* code, unsigned nameId) : m_code(code), m_nameId(nameId)
{
    m_rateRing.setSize(16);
    m_sampleTimer.reset();
}

GameSceneElement::~GameSceneElement() = default;

const char* GameSceneElement::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(m_nameId));
    return m_name;
}

const char* GameSceneElement::getCode() const
{
    return m_code;
}

const char* GameSceneElement::getSpeedText() const
{
    return m_speedText ? m_speedText->getString().c_str() : "";
}

void GameSceneElement::init()
{
    rebuild([this] { build(); }, [this] { freeAll(); });
    if (m_titleScreen)
        waitTitleTime(kTitleSeconds);
    restart();
    setLoaded(true);
}

void GameSceneElement::build()
{
    if (m_titleScreen)
        showTitle();
    DataFolderScope folder(dataFolder());
    m_cameraOverride.reset(newCamera());
    m_transitionOverlay.reset(newOrThrow<Glare>());
    m_loader.reset(newOrThrow<ScriptLoader>(scriptFile()));
    // The loader gets raw pointers into this element, here and below, so the frame delta, the
    // overlay and the camera must exist for as long as it uses them.
    m_loader->frameTimeSource = &m_frameDelta;
    m_loader->statisticsDevice = getDevice();
    m_loader->transitionOverlay = m_transitionOverlay.get();
    m_loader->cameraOverride = m_cameraOverride.get();
    m_loader->textureColorMode = getTextureColorMode();
    if (m_loader->getItems().empty()) {
        R_raise("The scene script %s holds no scene", scriptFile());
    }
    // A borrowed pointer: the loader owns the item, and freeAll clears m_item when the loader
    // goes.
    m_item = m_loader->getItems().front().get();
    m_loader->loadScene(m_item);
    m_loader->uploadTextures(m_item);
    m_cameraOverride->addTo(m_item->scene.get());
    buildHud();
}

P_Text* GameSceneElement::newHudText(P_Font& font, float x, float y, uint32_t mode, bool shown)
{
    P_Text* text = newText(&font);
    text->setPosition(x, y, 0.0f);
    text->setMode(mode);
    text->setLayer(kHudLayer);
    // A text that is not shown is still created and returned, but stays outside the scene until
    // someone adds it.
    if (shown)
        text->addTo(m_item->scene.get());
    return text;
}

void GameSceneElement::release()
{
    if (!isLoaded())
        return;
    freeAll();
    R_Profile::reset();
    setLoaded(false);
}

void GameSceneElement::freeAll()
{
    closeScope();
    freeHud();
    m_speedText.reset();
    m_font.reset();
    if (m_loader) {
        // The loader lives on until its scenes are unloaded, so its pointer to the overlay is
        // cleared before the overlay is destroyed.
        m_loader->overlayScene = nullptr;
        m_loader->transitionOverlay = nullptr;
    }
    m_transitionOverlay.reset();
    // The camera leaves the scene while that scene still exists; the scenes are unloaded next, and
    // this needs a living loader.
    if (m_cameraOverride)
        m_cameraOverride->remove();
    m_cameraOverride.reset();
    if (m_loader)
        for (const auto& item : m_loader->getItems())
            if (item->loaded)
                m_loader->unloadScene(item.get());
    m_loader.reset();
    m_item = nullptr;
    m_frameTimes.removeAll();
}

void GameSceneElement::restart()
{
    // Demo mode starts the timer before the scene is activated, so the activation counts towards
    // the first frame delta. A measured run starts it afterwards, further down, and keeps that
    // time out.
    if (m_demoMode) {
        m_sampleTimer.reset();
        m_sampleTimer.sample();
    }
    m_runCount = 0;
    m_frameDelta = 0.0f;
    m_raceClock = 0.0f;
    m_framesSinceRestart = 0;
    m_framesInRun = 0;
    m_useCameraOverride = false;
    setDone(false);
    R_Profile::clearEntry(m_code);
    m_frameTimes.removeAll();
    setMinimum(0.0f);
    setResult(0.0f);
    setMaximum(0.0f);
    if (m_loader && m_item)
        m_loader->activate(m_item);
    P_Statistics::reset();
    if (!m_demoMode) {
        m_sampleTimer.reset();
        m_sampleTimer.sample();
    }
}

void GameSceneElement::printSpeed(unsigned width, unsigned decimals, bool zeroPad)
{
    char text[64];
    const size_t length = R_formatFixed(text, sizeof text, m_rateRing.mean(), width, decimals, zeroPad);
    // Caps the length at 63, the most characters the buffer holds beside its terminator, in case
    // the formatter reports more. m_speedText must already exist.
    m_speedText->setString({text, std::min(length, sizeof text - 1)});
}

bool GameSceneElement::runIsDue(bool ended) const
{
    // The 15 extra frames ensure something to average. With 5 warm-up frames, recording starts at
    // step 7 and a run can close from step 21, after 15 recorded frames.
    return ended && m_framesSinceRestart > m_warmUpFrames + 15;
}

bool GameSceneElement::step()
{
    m_frameDelta = m_sampleTimer.sample();
    // A fixed delta replaces only the time that drives the scene; the recorded frame times still
    // come from the profiler.
    if (m_fixedFrameDelta != kNoFixedFrameDelta)
        m_frameDelta = m_fixedFrameDelta;
    const float dt = sceneTimeStep(m_frameDelta);
    m_raceClock += dt;
    beforeUpdate(dt);

    const bool ended = m_loader->update(m_item, dt, m_useCameraOverride ? 1 : 0) == 1;
    if (!ended && swapsFrames())
        if (P_Driver* driver = getDriver())
            driver->swapScreen();
    // The scope opened by the previous step closes only here, after this frame's update and swap,
    // so it spans a whole frame. It must close before recordFrame reads the entry, and the next
    // one opens after that.
    closeScope();
    recordFrame();
    if (!m_scope) {
        R_Profile::startFrame();
        m_scope.emplace(m_code);
    }
    ++m_framesSinceRestart;
    ++m_framesInRun;

    if (m_demoMode)
        return ended;
    if (!runIsDue(ended))
        return false;
    ++m_runCount;
    m_framesInRun = 0;
    if (m_runCount >= getRepeatCount() && !isDone()) {
        computeResult();
        setDone(true);
        return true;
    }
    // Starts the script again for the next repeat. m_frameTimes is kept, so the result covers all
    // repeats.
    m_loader->activate(m_item);
    m_sampleTimer.reset();
    return false;
}

void GameSceneElement::closeScope()
{
    if (!m_scope)
        return;
    m_scope.reset();
    R_Profile::endFrame();
}

void GameSceneElement::recordFrame()
{
    const R_PINFO* entry = R_Profile::request(m_code);
    if (!entry || m_framesSinceRestart <= m_warmUpFrames)
        return;
    m_frameTimes.append(entry->last);
    // A duration of 0 enters the ring as rate 0, which avoids a division by zero.
    m_rateRing.push(entry->last > 0.0 ? static_cast<float>(1.0 / entry->last) : 0.0f);
}

void GameSceneElement::computeResult()
{
    double minimum = 0.0, maximum = 0.0;
    for (const double t : m_frameTimes) {
        const double rate = 1.0 / t;
        // A minimum of 0 means that no rate has been seen yet, so the first one is taken as it is.
        minimum = minimum == 0.0 ? rate : std::min(minimum, rate);
        maximum = std::max(maximum, rate);
    }
    const double mean = harmonicMean(m_frameTimes);
    setMinimum(static_cast<float>(minimum));
    // The inverted harmonic mean of times equals the plain average of the rates: times of 0.01 and
    // 0.04 are rates of 100 and 25, with a result of 62.5.
    setResult(mean > 0.0 ? static_cast<float>(1.0 / mean) : 0.0f);
    setMaximum(static_cast<float>(maximum));
}
