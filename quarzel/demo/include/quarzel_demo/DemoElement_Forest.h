#pragma once
// The demo's two parts that play a scene script item after item: the forest, which after 18
// seconds hands over to the next part group and wipes to the shadows scene, and the explosion,
// which plays its script to the end.

#include "quarzel_demo/DemoPart.h"

#include "scene/ScriptLoader.h"
#include "yr_core/R_Timer.h"

#include <memory>

class Glare;

class ScriptedDemoPart : public DemoPart {
public:
    ~ScriptedDemoPart() override;

    void restart() override;

    ScriptLoader::demoItem* getCurrentItem() const { return m_currentItem; }

protected:
    ScriptedDemoPart(DemoElement_Core& owner, const char* folder, const char* script);

    // One frame of the current item; true once the items have run out.
    bool playItem();
    void endFrame();

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    std::unique_ptr<ScriptLoader> m_loader;
    ScriptLoader::demoItem* m_currentItem = nullptr;

private:
    void build() override;
    void freeAll() override;

    const char* m_folder;
    const char* m_script;
    size_t m_itemIndex = 0;
    std::unique_ptr<Glare> m_overlay;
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
