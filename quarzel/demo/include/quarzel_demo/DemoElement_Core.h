#pragma once
// The demo: ten parts played one after another to one music module. The sequencer loads the
// parts in groups while earlier ones play, shows a title picture while it loads, lays the
// shared flash over every frame and offers the parts its services: the song position, the
// volume, the group loads and frees, the flash and the swipe.

#include "quarzel/DemoElementBase.h"
#include "quarzel_demo/MusicLibrary.h"
#include "yr_core/R_Timer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Effect_Flash;
class P_Camera;
class P_Scene;
class Transition_Swipe;

class DemoElement_Core : public DemoElementBase {
public:
    // The parts in playing order.
    enum Slot : int {
        INTRO,
        KNOT,
        FEEDBACK,
        CUBES,
        GAME_SCENE_1,
        FOREST,
        SHADOWS,
        GAME_SCENE_2,
        EXPLODE,
        CREDITS,
        SLOT_COUNT
    };
    // Makes the part of a slot, set up to be initialised (its owner given); none while the
    // program has no such part, which leaves the slot empty.
    using PartFactory = BaseElement* (*)(DemoElement_Core& owner);

    static constexpr const char* kSwipeMask = "data\\demo\\forest_swipe.jpg";
    static constexpr const char* kTitlePicture = "data\\title_demo.jpg";
    static constexpr const char* kMusicFile = "music.dat";

    explicit DemoElement_Core(MusicLibrary& music = programMusicLibrary());
    ~DemoElement_Core() override;

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;
    const char* getName() const override { return "Demo Core"; }
    const char* getCode() const override { return "DC"; }

    // Tests put parts of their own in the slots.
    void setPartFactory(Slot slot, PartFactory factory) { m_factories[slot] = factory; }

    // ---- Music. ----
    // Jumps the song to the position, then waits (busy) until it plays there, at most 2 s.
    void waitForMusic(unsigned position);
    // 0 without playback.
    unsigned getMusicPosition();
    void setMusicPosition(int position);
    // 0 to 1; clamped.
    void setMusicVolume(float volume);

    // ---- Services for the parts. ----
    // The flash over the frame drawn so far.
    void drawFlash();
    void loadPartGroup2();
    void freePartGroup2();
    void loadPartGroup3();
    void freeIntro();
    Effect_Flash* getFlash() const { return m_flash.get(); }
    Transition_Swipe* getSwipe() const { return m_swipe.get(); }
    BaseElement* getPart(Slot slot) const { return m_parts[slot].get(); }

    // 1 to 20 while the demo plays (2k - 1 restarts part k, 2k steps it), 21 once it has ended.
    int getState() const { return m_state; }
    bool isPlaying() const { return m_playing; }

private:
    void showTitlePicture();
    void createPart(Slot slot);
    void freePart(Slot slot);
    void setUpMusic();
    void startMusic();
    void shutDownMusic();

    MusicLibrary& m_music;
    std::array<PartFactory, SLOT_COUNT> m_factories;
    std::unique_ptr<Effect_Flash> m_flash;
    std::unique_ptr<Transition_Swipe> m_swipe;
    R_Timer m_clock;
    int m_state = 0;
    bool m_playing = false;
    int m_startPosition = 0;
    // What the music set-up got as far as; release undoes exactly that.
    bool m_musicStarted = false;
    bool m_backgroundPlaying = false;
    MusicLibrary::Handle m_module = 0;
    MusicLibrary::Handle m_playHandle = 0;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    std::array<std::unique_ptr<BaseElement>, SLOT_COUNT> m_parts;
};
