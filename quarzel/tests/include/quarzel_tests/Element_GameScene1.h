#pragma once
// Game 1, the race ("GS1"): the race script behind the player's car under the race's head-up
// display (the frame rate as the speed on a dial with its needle, a gauge, the lap clock and a
// "final lap" banner that blinks for three seconds), figures in frames per second.
//
// In CPU mode (the CPU geometry test's) it plays the CPU script with 1/20 s of scene time a
// frame, never swaps, and closes each run after sample period x 20 frames.

#include "quarzel_tests/GameSceneElement.h"

#include <memory>

class MeterTriangle;
class P_Map;
class P_Material;
class P_Sprite;

class Element_GameScene1 : public GameSceneElement {
public:
    Element_GameScene1();
    ~Element_GameScene1() override;

    void restart() override;

    void setCpuMode(bool on) { m_cpuMode = on; }
    // Frames of a CPU-mode run.
    unsigned getCpuFrameCount() const;
    // Seconds of run age at which the banner starts to blink.
    float getBannerStart() const { return m_bannerStart; }
    bool isBannerShown() const;
    const char* getClockText() const;
    const MeterTriangle* getNeedle() const { return m_needle.get(); }

protected:
    const char* dataFolder() const override;
    const char* scriptFile() override;
    void showTitle() override;
    void buildHud() override;
    void freeHud() override;
    void beforeUpdate(float dt) override;
    float sceneTimeStep(float frameDelta) const override;
    bool runIsDue(bool ended) const override;
    bool swapsFrames() const override;

private:
    P_Sprite* newHudSprite(float u0, float v0, float u1, float v1, int referencePoint, float x, float y, float width,
                           float height);
    void printClock();
    void blinkBanner();

    bool m_cpuMode = false;
    float m_bannerStart = 13.0f;
    std::unique_ptr<P_Text> m_clockText;
    std::unique_ptr<P_Map> m_hudMap;
    std::unique_ptr<P_Material> m_hudMaterial;
    std::unique_ptr<P_Sprite> m_dial;
    std::unique_ptr<P_Sprite> m_gauge;
    std::unique_ptr<P_Sprite> m_banner;
    std::unique_ptr<MeterTriangle> m_needle;
};
