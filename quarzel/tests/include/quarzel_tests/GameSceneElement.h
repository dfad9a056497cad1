#pragma once
// What the two game scenes share: a scene script played through the scene runtime under a
// head-up display, measured in whole frames.
//
// A game frame is timed from the end of one step to the end of the next step's render and
// swap, idle time included, with no priority raise and no drain: the figure is the frame rate
// the running game really reaches. A measuring run is one pass through the script (at least 21
// frames since restart); the warm-up counts frames since restart, not per run, and the lap
// clock and the rate ring run on across runs. Besides the catalogue, the CPU geometry test, the
// image-quality test and the demo own game scenes, each with its own settings made before init.

#include "quarzel/BaseElement.h"
#include "quarzel/FloatRingBuffer.h"

#include "scene/ScriptLoader.h"
#include "yr_core/R_DLList.h"
#include "yr_core/R_Profile.h"
#include "yr_core/R_Timer.h"

#include <cfloat>
#include <memory>
#include <optional>

class Glare;
class P_Camera;
class P_Font;
class P_Text;

class GameSceneElement : public BaseElement {
public:
    // The largest finite float: no fixed frame time.
    static constexpr float kNoFixedFrameDelta = FLT_MAX;

    ~GameSceneElement() override;

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    // Owner settings, made before init.
    void setTitleScreen(bool on) { m_titleScreen = on; }
    // The demo plays the scene once without measuring: step returns true when the script ends.
    void setDemoMode(bool on) { m_demoMode = on; }
    void setSwapAfterRender(bool on) { m_swapAfterRender = on; }
    // Seconds every step advances instead of the measured frame time; kNoFixedFrameDelta: none.
    void setFixedFrameDelta(float seconds) { m_fixedFrameDelta = seconds; }

    unsigned getFramesSinceRestart() const { return m_framesSinceRestart; }
    const R_DLList<double>& getFrameTimes() const { return m_frameTimes; }
    // The measuring timer: its age is the length of the current pass.
    R_Timer& getSampleTimer() { return m_sampleTimer; }
    float getRaceClock() const { return m_raceClock; }
    // The text of the frame-rate display.
    const char* getSpeedText() const;
    // The script's item the scene plays, with its scene and camera; none unless loaded.
    ScriptLoader::demoItem* getItem() const { return m_item; }

protected:
    GameSceneElement(const char* code, unsigned nameId);

    // The scene's data folder ("data\\gamescene1") and the script to play in the present mode.
    virtual const char* dataFolder() const = 0;
    virtual const char* scriptFile() = 0;
    // The title screen before loading, from the program's folder.
    virtual void showTitle() = 0;
    // Inside the data folder, after the item is loaded: the font, texts and pictures over it.
    virtual void buildHud() = 0;
    // Frees what buildHud made, also after a partial build.
    virtual void freeHud() = 0;
    // Before the scene's update: the frame's display and camera work with the scene's time step.
    virtual void beforeUpdate(float dt) = 0;
    // The scene's time step for a frame of that measured length.
    virtual float sceneTimeStep(float frameDelta) const { return frameDelta; }
    // Whether this frame closes a run of the measurement; `ended` says the script's item ended.
    virtual bool runIsDue(bool ended) const;
    // Swaps after the render when the owner wants it and the scene has not ended.
    virtual bool swapsFrames() const { return m_swapAfterRender; }

    ScriptLoader& loader() { return *m_loader; }
    P_Camera* cameraOverride() const { return m_cameraOverride.get(); }
    Glare* transitionOverlay() const { return m_transitionOverlay.get(); }

    // A text on the font at (x, y) in layer 255, added to the item's scene when `shown`.
    P_Text* newHudText(P_Font& font, float x, float y, uint32_t mode, bool shown);
    // Frees the display, the scene and the measurement; the derived destructors call it, while
    // their display still exists.
    void freeAll();
    // The mean frame rate as printf's "%<width>.<decimals>f", or "%0..." with zeroPad.
    void printSpeed(unsigned width, unsigned decimals, bool zeroPad);

    bool m_titleScreen = true;
    bool m_demoMode = false;
    bool m_swapAfterRender = true;
    bool m_useCameraOverride = false;
    unsigned m_warmUpFrames = 5;
    unsigned m_runCount = 0;
    R_Timer m_sampleTimer;
    float m_fixedFrameDelta = kNoFixedFrameDelta;
    float m_frameDelta = 0.0f;
    float m_raceClock = 0.0f;
    unsigned m_framesSinceRestart = 0;
    unsigned m_framesInRun = 0;
    FloatRingBuffer m_rateRing;
    std::unique_ptr<P_Font> m_font;
    std::unique_ptr<P_Text> m_speedText;
    ScriptLoader::demoItem* m_item = nullptr;

private:
    void build();
    // Min, mean and max frame rates of the frame times; 0, 0, 0 when nothing was timed (no
    // minimum of 9999999 and mean of infinity that would pass for figures).
    void computeResult();
    void closeScope();
    void recordFrame();

    const char* m_code;
    mutable char m_name[256] = {};
    unsigned m_nameId;
    R_DLList<double> m_frameTimes;
    std::unique_ptr<P_Camera> m_cameraOverride;
    std::unique_ptr<Glare> m_transitionOverlay;
    std::unique_ptr<ScriptLoader> m_loader;
    std::optional<R_Profile> m_scope;
};
