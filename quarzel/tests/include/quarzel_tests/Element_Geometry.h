#pragma once
// The CPU geometry test ("GEOMETRY"): how fast the processor alone runs the engine's geometry.
// It leaves the run's rendering driver for the null driver, which draws nothing, in a mode of
// the desktop's size, and plays Game 1 in CPU mode (a fixed 1/20 s of scene time a frame, no
// swap, 400 frames a run) while a progress screen drawn by the processor fills the display. The
// figure, in CPU Quarzels, is 325 times the game's mean frame rate. release (also after an
// abort or a failed init) gives the run its driver and display mode back.

#include "quarzel/BaseElement.h"

#include <memory>

class CpuProgressScreen;
class Element_GameScene1;
class P_Driver;

class Element_Geometry : public BaseElement {
public:
    static constexpr float kQuarzelsPerFrameRate = 325.0f;

    Element_Geometry();
    ~Element_Geometry() override;

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    const CpuProgressScreen* getProgressScreen() const { return m_screen.get(); }
    // The frames of the game since its restart; 0 when no game runs.
    unsigned getGameFrames() const;

private:
    // Deinitialises `from` and initialises `to` in that mode, with the run state idle so that the
    // display window's focus changes are not taken for an abort.
    void switchDriver(P_Driver* from, P_Driver* to, bool toNullDriver);
    void startGame();
    void freeGame();
    void returnToRunDriver();
    void drawProgress();

    bool m_running = false;
    bool m_onNullDriver = false;
    P_Driver* m_nullDriver = nullptr;
    std::unique_ptr<CpuProgressScreen> m_screen;
    std::unique_ptr<Element_GameScene1> m_game;
    mutable char m_name[256] = {};
};
