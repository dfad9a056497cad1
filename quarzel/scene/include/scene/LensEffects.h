#pragma once
// Light effects and overlays drawn with the engine's sprites: the reflections of a bright light
// in the camera lens, a glow picture at a light, and a full-screen coloured glare blended over
// the picture (transitions, flashes, fades).

#include "scene/ColorCaster.h"

#include <px_core/G_Color.h>
#include <qe_core/P_Bitmap.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Sprite.h>

#include <memory>

class P_Camera;
class P_ObjectContainer;

// Eleven reflection sprites along the screen line from the light through the screen centre and
// a glow at the light. The pictures gfx\lens0..10 and gfx\glow000..003 (.tga colour, .pcx
// alpha) are loaded with the first live instance and freed with the last. The constructor's
// colour and reserved word are accepted and not used.
class LensReflection : public P_VirtualObject {
public:
    static constexpr int REFLECTIONS = 11;
    static constexpr int GLOW_FRAMES = 4;
    enum Mode : int { GLOW_BITMAP = 0, GLOW_ON_SPRITE = 1 };  // other values: no glow

    LensReflection(const M_Vector3Template<float>& position, const G_Color& colour, int reserved,
                   P_ObjectContainer* container, P_Camera* camera, float fadeDistance, int mode, float glowScale,
                   const float* frameTime);
    ~LensReflection() override;
    LensReflection(const LensReflection&) = delete;
    LensReflection& operator=(const LensReflection&) = delete;

    const char* getObjectType() const override;
    int executeAlways() override;

    void setCamera(P_Camera* camera) { m_camera = camera; }
    P_Sprite& reflection(int i) const { return *m_sprites[i]; }
    P_Bitmap& glow() const { return *m_glow; }
    float getGlowFrame() const { return m_glowFrame; }

private:
    void advanceGlow();

    std::unique_ptr<P_Sprite> m_sprites[REFLECTIONS];
    std::unique_ptr<P_Bitmap> m_glow;
    P_Camera* m_camera;
    int m_mode;
    const float* m_frameTime;
    float m_glowFrame = 0.0f;
    float m_fadeDistance;
};

// A textured additive glow bitmap at a light, painted white.
class GlowReflection {
public:
    GlowReflection() = default;
    ~GlowReflection();
    GlowReflection(const GlowReflection&) = delete;
    GlowReflection& operator=(const GlowReflection&) = delete;

    // Loads the picture (throws what P_Map throws) and adds the bitmap to the container.
    void create(const char* bitmapName, float scale, P_ObjectContainer* container);
    void setPosition(const M_Vector3Template<float>& position);
    void release();
    P_Bitmap* bitmap() const { return m_bitmap.get(); }

private:
    std::unique_ptr<P_Map> m_map;
    std::unique_ptr<P_Material> m_material;
    std::unique_ptr<P_Bitmap> m_bitmap;
};

// A 640 x 480 sprite in one colour, blended by its blend word: 0 plain, 0x200000 added,
// 0x400000 multiplied.
class Glare : public P_Sprite {
public:
    static constexpr int BLEND_PLAIN = 0, BLEND_ADD = 0x200000, BLEND_MUL = 0x400000;

    Glare();
    ~Glare() override;
    Glare(const Glare&) = delete;
    Glare& operator=(const Glare&) = delete;

    const char* getObjectType() const override;
    int executeAlways() override { return 1; }

    void setBlend(int blendWord);
    int getBlend() const { return m_blend; }
    void setColor(const G_Color& colour);
    const G_Color& getColor() const { return m_colour; }

private:
    std::unique_ptr<P_Material> makeMaterial(int blendWord);

    G_Color m_colour{0, 0, 0, 255};
    int m_blend = BLEND_ADD;
    ColorCaster m_caster;
    std::unique_ptr<P_Material> m_ownMaterial;
};
