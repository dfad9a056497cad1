#pragma once
// The screen-covering plates of the fill-rate test: a plate of one texture layer, a plate of
// four texture layers, and the vertex-alpha object a blended plate fades with. Seen from the
// test's camera each plate covers the whole screen; animating a plate scrolls its texture.

#include "qe_core/P_ActionObject.h"
#include "qe_core/P_Mesh.h"

#include <cstdint>
#include <memory>

class P_Map;
class P_Material;

// Writes one alpha value (0 to 255) to every vertex it is run for.
class PlateAlpha : public P_AlphaObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;

    uint8_t alpha = 0;
};

// How a plate's layer lies over what is below it.
enum PlateBlend : int {
    PLATE_VERTEX_ALPHA = 0,
    PLATE_ADDITIVE = 1,
    PLATE_MULTIPLICATIVE = 2,
    PLATE_OPAQUE = 3,
};

class Plate : public P_Mesh {
public:
    // Any blend kind other than the listed ones draws opaque.
    Plate(P_Map* map, int blendKind, int texelFormat);
    ~Plate() override;

    const char* getObjectType() const override;

    // Advances the plate's two clocks by dt and scrolls its texture; phase (seconds) sets the
    // plate apart from the others.
    void animate(float dt, float phase);
    // The corners' texture coordinates: (u, v) at the upper left, one texture across.
    void setTextureOffset(float u, float v);

    P_Material* getMaterial() const { return m_material.get(); }
    PlateAlpha& getAlpha() { return m_alpha; }

private:
    std::unique_ptr<P_Material> m_material;
    PlateAlpha m_alpha;
    float m_clock1 = 0.0f;
    float m_clock2 = 0.0f;
};

class QuadPlate : public P_Mesh {
public:
    static constexpr int LAYERS = 4;

    // Layer 0 shows map 0 blended by the first kind, layers 1 to 3 map 1 by the second
    // (0 opaque, 1 additive, any other multiplicative).
    QuadPlate(P_Map* map0, P_Map* map1, int blendKindLayer0, int blendKindOthers, int texelFormat);
    ~QuadPlate() override;

    const char* getObjectType() const override;

    // Advances the clocks once and scrolls every layer with its own phase.
    void animate(float dt);
    void setLayerOffset(int layer, float u, float v);

    P_Material* getMaterial() const { return m_material.get(); }

private:
    std::unique_ptr<P_Material> m_material;
    float m_clock1 = 0.0f;
    float m_clock2 = 0.0f;
};

// Allocates a multi-texture plate; out of memory throws the allocation error.
QuadPlate* newQuadPlate(P_Map* map0, P_Map* map1, int blendKindLayer0, int blendKindOthers,
                        int texelFormat);
