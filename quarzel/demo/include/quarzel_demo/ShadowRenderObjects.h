#pragma once
// The shadow part's per-vertex and render-state objects, and the program-wide instances of them
// that exist from start-up. Of these only the shadow colour caster lights anything (the dark
// copy of the casters); the depth hooks and the lamp lighter are ready for a material that
// wants them.

#include "qe_core/P_ActionObject.h"

#include <cstdint>

// Paints every vertex with one colour (0 to 255 per component).
class ShadowColorCaster : public P_LightingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;

    float colour[3] = {0.0f, 0.0f, 0.0f};
};

// Lambert grey towards the light of the last shadow-tree reset: 255 for a vertex facing the
// light squarely, 0 for one edge-on or facing away. Positions are read as world coordinates.
class P_FlatLight : public P_LightingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

// Gives every vertex one alpha.
class AlphaObject : public P_AlphaObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;

    float alpha = 0.0f;
};

// Switches depth writes on the run's Direct3D device; nothing on any other driver.
class ZWrite : public P_MaterialSwitchObject {
public:
    explicit ZWrite(uint32_t flag) : flag(flag) {}
    void apply(P_Material* material) override;

    uint32_t flag;
};

// Sets the depth comparison on the run's Direct3D device; nothing on any other driver.
class ZTest : public P_MaterialSwitchObject {
public:
    ZTest(uint32_t enable, uint32_t function) : enable(enable), function(function) {}
    void apply(P_Material* material) override;

    uint32_t enable;  // kept with the function; the comparison alone is set
    uint32_t function;
};

// A lighting object that leaves the vertices as they are.
class LampLighter : public P_LightingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

// The start-up instances.
ShadowColorCaster& shadowColorCaster();  // black until the shadow part colours it
ZWrite& zWriteOn();
ZWrite& zWriteOff();
ZTest& zTestLessEqual();  // enabled, "less or equal"
ZTest& zTestNever();      // disabled, "never"
LampLighter& lampLighter();
