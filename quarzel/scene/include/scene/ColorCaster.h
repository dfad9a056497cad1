#pragma once
// A per-vertex lighting object that paints every vertex of the material it lights with one
// colour: `to` when fixed, otherwise a fade from `from` to `to` over `duration` seconds.
//
// Callers set the fields directly. A fade is started with startFade (or by setting from, to,
// duration and progress 0, then resetting and sampling the timer once). The timer is sampled
// once per painted vertex, so the time since the last frame goes to the first vertex.

#include "qe_core/P_ActionObject.h"
#include "px_core/G_FColor.h"
#include "yr_core/R_Timer.h"

class ColorCaster : public P_LightingObject {
public:
    ColorCaster();

    void startFade(const G_FColor& fromColour, const G_FColor& toColour, float seconds);
    // The colour of the next vertex: advances the fade by one timer sample unless fixed.
    G_FColor nextColour();
    void execute(int first, int end, P_BasePipeline& pipeline) override;

    G_FColor from{0.0f, 0.0f, 0.0f, 255.0f};
    G_FColor to{0.0f, 0.0f, 0.0f, 255.0f};
    float progress = 1.0f;  // 0 to 1; 1 is a finished fade
    float duration = 0.0f;  // seconds; a fade of no length is finished at once
    R_Timer timer;
    bool fixed = false;
};

// Paints every vertex white (the glows' material).
class GlowColorCaster : public P_LightingObject {
public:
    ~GlowColorCaster() override;
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

// The program's one white caster.
GlowColorCaster& glowColorCaster();
