#pragma once
// The demo's first part: the intro scene script with three logos faded in and out by a fixed
// timetable, two title logos from 73.6 seconds, and at 74 seconds the hand-over: the next part
// group is loaded, the music resynchronised, the picture faded to black and slid down out of
// the screen.

#include "quarzel_demo/DemoPart.h"
#include "quarzel_demo/DemoScript.h"

#include "quarzel/FloatRingBuffer.h"
#include "yr_core/R_Timer.h"

#include <array>
#include <memory>

class ColorCaster;
class P_Camera;
class P_Map;
class P_Material;
class P_Scene;
class P_Sprite;

class DemoElement_Intro : public DemoPart {
public:
    static constexpr float kHandOverAge = 74.0f;
    static constexpr float kTitleLogoAge = 73.6f;

    explicit DemoElement_Intro(DemoElement_Core& owner);
    ~DemoElement_Intro() override;

    bool step() override;
    void restart() override;

    float getSlideAngle() const { return m_slideAngle; }
    int getGroupLoadCount() const { return m_groupLoadCount; }
    ScriptLoader::demoItem* getCurrentItem() const { return m_script.current(); }
    // The logo's colour value 0 to 255 and whether it is on show.
    float getLogoValue(int logo) const;
    bool isLogoShown(int logo) const;

private:
    struct Logo {
        std::unique_ptr<P_Map> map;
        std::unique_ptr<P_Material> material;
        std::unique_ptr<ColorCaster> caster;
        std::unique_ptr<P_Sprite> sprite;
        // The sprite leaves its scene before its material and map go.
        void free();
    };

    void build() override;
    void freeAll() override;
    void fadeLogos(float age);

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    float m_slideAngle = 0.0f;
    DemoScript m_script;
    std::array<Logo, 3> m_logos;
    std::array<Logo, 2> m_titles;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    FloatRingBuffer m_frameTimes;
    int m_groupLoadCount = 0;
};
