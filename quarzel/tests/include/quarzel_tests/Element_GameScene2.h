#pragma once
// Game 2, the first-person walk ("GS2"): the level's script under the walker's head-up display
// (the frame rate, ammunition, health and a scrolling heartbeat line), figures in frames per
// second as Game 1's.
//
// In demo mode there is no head-up display: the view is letter-boxed to 420 lines, and from 21
// seconds on the camera sways and its field of view pulses, growing to full strength over three
// seconds, until the script ends.

#include "quarzel_tests/GameSceneElement.h"

#include <memory>

class AdvSprite;

class Element_GameScene2 : public GameSceneElement {
public:
    Element_GameScene2();
    ~Element_GameScene2() override;

    void restart() override;

    float getHealthLineOffset() const { return m_healthLineOffset; }
    // 0 to 1: how far the demo's ending effect has grown.
    float getEffectProgress() const { return m_effectProgress; }
    bool isHudShown() const;

protected:
    const char* dataFolder() const override;
    const char* scriptFile() override;
    void showTitle() override;
    void buildHud() override;
    void freeHud() override;
    void beforeUpdate(float dt) override;

private:
    void runEndingEffect();
    void scrollHealthLine();

    std::unique_ptr<AdvSprite> m_ammo;
    std::unique_ptr<AdvSprite> m_health;
    std::unique_ptr<AdvSprite> m_healthLine;
    float m_healthLineOffset = 0.0f;
    unsigned m_effectFrames = 0;
    float m_phase1 = 0.0f;
    float m_phase2 = 0.0f;
    float m_effectProgress = 0.0f;
    bool m_titleSurface = false;
};
