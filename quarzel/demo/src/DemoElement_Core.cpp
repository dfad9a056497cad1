/*
 * Runs the demo's parts one after another: factories fill a table of slots, a single state counter
 * steps through it, and the slots are emptied in groups as the demo moves on. init() builds the
 * shared scene, camera, flash and swipe, loads the intro, opens the music and calls restart();
 * step() is then called until it returns true. The parts reach back into this object for group
 * loads, the flash overlay, the swipe and the music position.
 */
#include "quarzel_demo/DemoElement_Core.h"

#include "DemoFactories.h"
#include "quarzel_demo/Effect_Flash.h"
#include "quarzel_demo/Transition_Swipe.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Scene.h"
#include "quarzel/Allocation.h"
#include "quarzel/AppException.h"
#include "quarzel/QuarzelApp.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Group 2 loads while the intro plays; group 3 while the forest hands over. The forest stays
// out of group 2's free: it still plays when it frees that group.
constexpr DemoElement_Core::Slot kGroup2[] = {DemoElement_Core::KNOT, DemoElement_Core::FEEDBACK,
                                              DemoElement_Core::CUBES, DemoElement_Core::GAME_SCENE_1,
                                              DemoElement_Core::FOREST};
constexpr DemoElement_Core::Slot kGroup2Freed[] = {DemoElement_Core::KNOT, DemoElement_Core::FEEDBACK,
                                                   DemoElement_Core::CUBES, DemoElement_Core::GAME_SCENE_1};
constexpr DemoElement_Core::Slot kGroup3[] = {DemoElement_Core::SHADOWS, DemoElement_Core::GAME_SCENE_2,
                                              DemoElement_Core::EXPLODE};
constexpr DemoElement_Core::Slot kGroup3Freed[] = {DemoElement_Core::FOREST, DemoElement_Core::SHADOWS,
                                                   DemoElement_Core::GAME_SCENE_2, DemoElement_Core::EXPLODE};

// The sample period a part gets after its init; 0 keeps its own.
float samplePeriodOf(DemoElement_Core::Slot slot)
{
    switch (slot) {
    case DemoElement_Core::KNOT: return 11.52f;
    case DemoElement_Core::GAME_SCENE_1: return 37.5f;
    case DemoElement_Core::GAME_SCENE_2: return 20.0f;
    default: return 0.0f;
    }
}

constexpr float kMusicWaitSeconds = 2.0f;

}  // namespace

DemoElement_Core::DemoElement_Core(MusicLibrary& music) : m_music(music), m_factories(demoPartFactories()) {}

DemoElement_Core::~DemoElement_Core()
{
    release();
}

void DemoElement_Core::init()
{
    if (isLoaded())
        release();
    // Set before the work starts, because release() returns at once when nothing counts as loaded
    // and the catch below relies on it to free a half-built demo.
    setLoaded(true);
    setLastPart(0);
    m_startPosition = 0;
    // A failure anywhere leaves nothing loaded and nothing playing, so the next demo starts over.
    try {
        showTitlePicture();
        m_scene.reset(newScene());
        m_camera.reset(newCamera());
        m_camera->setViewport(0.0f, 0.0f, P_Camera::SCREEN_WIDTH, P_Camera::SCREEN_HEIGHT);
        m_camera->addTo(m_scene.get());
        m_flash.reset(newOrThrow<Effect_Flash>());
        m_flash->addTo(m_scene.get());
        m_swipe.reset(newOrThrow<Transition_Swipe>(kSwipeMask));

        m_clock.reset();
        createPart(INTRO);
        Sys->verbose("Initializing intro: %2.2f seconds\n", m_clock.sample());
        setUpMusic();
        Sys->verbose("Whole initializing took %2.2f seconds\n\n", m_clock.getAge());
        R_Memory::dump();
        restart();
    } catch (...) {
        release();
        throw;
    }
    setLoaded(true);
}

void DemoElement_Core::showTitlePicture()
{
    if (!getDevice() || !getDriver() || !getD3DDevice() || !getBackBuffer() || !getDisplayDriver())
        return;
    getDriver()->clearScreenBuffers(G_Color(0, 0, 0, 255));
    const BackBufferPicture picture = convertForBackBuffer(G_Image(kTitlePicture));
    // Converted once, then into every buffer of a triple-buffered chain, so it stays while the
    // rest loads.
    for (int round = 0; round < 3; ++round) {
        copyPictureCentred(picture);
        getDriver()->swapScreen();
    }
}

void DemoElement_Core::release()
{
    if (!isLoaded())
        return;
    // Parts go first, since they use the flash, the swipe and the music through this object.
    // FOREST is in both lists below; its second freePart() finds an empty slot.
    freeIntro();
    for (Slot slot : kGroup2)
        freePart(slot);
    for (Slot slot : kGroup3Freed)
        freePart(slot);
    freePart(CREDITS);
    m_flash.reset();
    m_swipe.reset();
    m_camera.reset();
    m_scene.reset();
    shutDownMusic();
    setLoaded(false);
}

void DemoElement_Core::restart()
{
    setDone(false);
    // startMusic() overwrites the handle, so a playback still running has to be stopped first.
    if (m_playing && m_playHandle) {
        m_music.stopModule(m_playHandle);
        m_playHandle = 0;
    }
    // Does nothing straight after init(), where the intro already sits in its slot; once the
    // forest has freed it, this loads it again.
    createPart(INTRO);
    startMusic();
    m_state = 1;
    m_clock.reset();
    m_clock.sample();
}

bool DemoElement_Core::step()
{
    if (m_state < 1 || m_state > 2 * SLOT_COUNT)
        return true;
    // Each slot has an odd state that restarts its part and an even one that steps it. State 5
    // gives slot (5 - 1) / 2 = 2: the part is restarted, the counter becomes 6 and the same call
    // takes its first step. When the part ends, or the slot is empty, the counter reaches 7, which
    // is slot 3.
    const Slot slot = static_cast<Slot>((m_state - 1) / 2);
    if (m_state % 2 == 1) {
        // The last part is reached when the credits start, not when an empty slot is passed.
        if (BaseElement* part = m_parts[slot].get()) {
            part->restart();
            if (slot == CREDITS)
                setLastPart(1);
        }
        ++m_state;
    }
    BaseElement* part = m_parts[slot].get();
    if (part && !part->step())
        return false;
    ++m_state;
    if (slot == EXPLODE && part) {
        // This destroys EXPLODE as well, so part must not be used after the loop. The credits are
        // loaded only once the group is gone.
        for (Slot freed : kGroup3Freed)
            freePart(freed);
        createPart(CREDITS);
    } else if (slot == CREDITS) {
        freePart(CREDITS);
    }
    return false;
}

void DemoElement_Core::createPart(Slot slot)
{
    if (m_parts[slot])
        return;
    // The part is in its slot before init() runs, so freePart() can still release it if init()
    // throws. A slot without a factory stays empty.
    m_parts[slot].reset(m_factories[slot] ? m_factories[slot](*this) : nullptr);
    BaseElement* part = m_parts[slot].get();
    if (!part)
        return;
    R_Timer loading;
    part->init();
    if (const float period = samplePeriodOf(slot); period > 0.0f)
        part->setSamplePeriod(period);
    Sys->verbose("Demo part %d loaded: %2.2f seconds\n", slot + 1, loading.getAge());
}

void DemoElement_Core::freePart(Slot slot)
{
    // Moving the pointer out empties the slot before release() runs, so a second call finds
    // nothing. The part is destroyed after its release(), when the if statement ends.
    if (std::unique_ptr<BaseElement> part = std::move(m_parts[slot]))
        part->release();
}

void DemoElement_Core::loadPartGroup2()
{
    for (Slot slot : kGroup2)
        createPart(slot);
}

void DemoElement_Core::freePartGroup2()
{
    for (Slot slot : kGroup2Freed)
        freePart(slot);
}

void DemoElement_Core::loadPartGroup3()
{
    for (Slot slot : kGroup3)
        createPart(slot);
}

void DemoElement_Core::freeIntro()
{
    freePart(INTRO);
}

void DemoElement_Core::drawFlash()
{
    if (!m_flash || !m_scene)
        return;
    if (m_flash->isFinishedAtNeutral()) {
        if (m_flash->getOwnerContainer())
            m_flash->remove();
    } else if (!m_flash->getOwnerContainer()) {
        m_flash->addTo(m_scene.get());
    }
    // CLEAR_NONE keeps the part's picture underneath, so parts call this after their own rendering
    // and before swapScreen().
    m_scene->render(m_camera.get(), P_Scene::CLEAR_NONE, 1, 1);
}

// ---- Music. ----

void DemoElement_Core::setUpMusic()
{
    // The file checked is the file played: the one in the program's folder.
    CQuarzelApp* app = quarzelApp();
    const std::string path = std::string(app ? app->getExeFolder() : ".") + "/" + kMusicFile;
    if (File->where(path.c_str()) != R_File::InFolder)
        AppException_CouldNotFindFile::raise(kMusicFile);
    if (!app || CQuarzelApp::fileCrc32(path.c_str()) != app->musicCrc)
        AppException_FileNotInOriginalForm::raise(kMusicFile);

    // A failed start-up is not fatal: no module gets loaded and startMusic() returns early. Later
    // failures raise, and init() then releases everything.
    if (m_music.startup() != 1) {
        Sys->verbose("MIDASstartup() failed: %s\n", m_music.lastErrorMessage());
        return;
    }
    m_musicStarted = true;
    m_music.setOption(MusicLibrary::OPTION_MIX_RATE, 44100);
    m_music.setOption(MusicLibrary::OPTION_OUTPUT_MODE, 10);
    m_music.setOption(MusicLibrary::OPTION_MIX_BUFFER, 1);
    if (!isSoundEnabled())
        m_music.setOption(MusicLibrary::OPTION_NO_SOUND, 1);
    if (m_music.init() != 1) {
        Sys->verbose("MIDASinit() failed: %s\n", m_music.lastErrorMessage());
        DemoException_CouldNotPlayMusic::raise();
    }
    m_music.startBackgroundPlay(0);
    m_backgroundPlaying = true;
    m_module = m_music.loadModule(path.c_str());
    if (!m_module)
        DemoException_CouldNotLoadMusic::raise(kMusicFile);
}

void DemoElement_Core::startMusic()
{
    if (!m_module)
        return;
    m_playHandle = m_music.playModule(m_module, 1);
    setMusicPosition(m_startPosition);
    m_playing = true;
}

void DemoElement_Core::shutDownMusic()
{
    // Undoes the set-up step by step, each behind its own handle or flag, so it also works after a
    // set-up that stopped halfway and can be called twice.
    if (m_playHandle) {
        m_music.stopModule(m_playHandle);
        m_playHandle = 0;
    }
    m_playing = false;
    if (m_module) {
        m_music.freeModule(m_module);
        m_module = 0;
    }
    if (m_backgroundPlaying) {
        m_music.stopBackgroundPlay();
        m_backgroundPlaying = false;
    }
    // Closing undoes the start-up and whatever init opened, also after init failed.
    if (m_musicStarted) {
        m_music.close();
        m_musicStarted = false;
    }
}

unsigned DemoElement_Core::getMusicPosition()
{
    if (!m_playHandle)
        return 0;
    MusicLibrary::PlayStatus status;
    m_music.getPlayStatus(m_playHandle, status);
    return status.position;
}

void DemoElement_Core::setMusicPosition(int position)
{
    if (m_playHandle)
        m_music.setPosition(m_playHandle, position);
}

void DemoElement_Core::waitForMusic(unsigned position)
{
    // Seeks first, then spins until the new position is reported. Without a playback
    // getMusicPosition() stays 0, so waiting for 24 takes the full two seconds.
    setMusicPosition(static_cast<int>(position));
    R_Timer waited;
    while (getMusicPosition() < position && waited.getAge() < kMusicWaitSeconds) {
    }
}

void DemoElement_Core::setMusicVolume(float volume)
{
    // Maps 0 to 1 onto 0 to 64, rounding down: 0.5 gives 32, 0.99 gives 63. The credits' fade ends
    // slightly below 0, and a negative float must not be converted to unsigned.
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_playHandle)
        m_music.setMusicVolume(m_playHandle, static_cast<unsigned>(volume * 64.0f));
}
