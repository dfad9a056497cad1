#pragma once
// The demo's two parts that play a scene script item after item: the forest, which after 18
// seconds hands over to the next part group and wipes to the shadows scene, and the explosion,
// which plays its script to the end.

#include "quarzel_demo/DemoPart.h"
#include "quarzel_demo/DemoScript.h"

#include "yr_core/R_Timer.h"

class ScriptedDemoPart : public DemoPart {
public:
    ~ScriptedDemoPart() override;

    void restart() override;

    ScriptLoader::demoItem* getCurrentItem() const { return m_script.current(); }

protected:
    ScriptedDemoPart(DemoElement_Core& owner, const char* folder, const char* scriptFile);

    // The flash over the frame, shown.
    void endFrame();

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    DemoScript m_script;

private:
    void build() override;
    void freeAll() override;

    const char* m_folder;
    const char* m_scriptFile;
};

class DemoElement_Forest : public ScriptedDemoPart {
public:
    static constexpr float kHandOverAge = 18.0f;
    static constexpr float kSwipeSeconds = 4.1f;

    explicit DemoElement_Forest(DemoElement_Core& owner);
    ~DemoElement_Forest() override;

    bool step() override;
    void restart() override;

    int getHandOverCount() const { return m_handOverCount; }

private:
    void handOver();

    R_Timer m_swipeClock;
    int m_handOverCount = 0;
};

class DemoElement_Explode : public ScriptedDemoPart {
public:
    explicit DemoElement_Explode(DemoElement_Core& owner);
    ~DemoElement_Explode() override;

    bool step() override;
};
