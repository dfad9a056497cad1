#pragma once
// The bump-mapping test: how fast the accelerator draws a wavy plate lit by a moving point light
// with one of four bump-mapping techniques, each a render-state program around the plate's
// polygons (BumpMaterials.h): emboss in three passes ("BM1"), two ("BM2") or one ("BM3"), and
// environment-mapped bump ("BM4", never in the catalogue). The figure is the mean frame rate;
// a device that cannot draw the technique gets -1.0 and a title that says so. The scene's
// parameters come from data\bumpmap\bumpmap.txt (BumpParameters.h).
//
// Every pass of a frame, the coordinate set chosen for each and the light's glow are drawn in
// the timed span; the waves, the light's move and the coordinates of the frame are computed
// before it.

#include "quarzel_tests/MeasuringElement.h"

#include "yr_core/M_Vector.h"

#include <memory>

class BumpPlate;
class P_Bitmap;
class P_Map;
class P_Material;
class P_PointLight;

class Element_BumpMap : public MeasuringElement {
public:
    static constexpr int kVariants = 4;

    // Variant 1 until the catalogue sets another.
    Element_BumpMap();
    ~Element_BumpMap() override;

    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    // Whether the device takes the current variant's program: the run driver's texture units
    // suffice and ValidateDevice accepts every pass.
    bool checkSupport();
    bool isSupported() const { return m_supported; }

    BumpPlate* getPlate() const { return m_plate.get(); }
    P_PointLight* getLight() const { return m_light.get(); }

protected:
    void build() override;
    void freeScene() override;
    void computeResult() override;

private:
    void buildLight();
    // The keyboard's W, A, S and D, or the orbit when the light turns by itself.
    void moveLight();
    // Every pass of the variant, then the light's glow.
    void drawPasses();

    bool m_supported = true;
    mutable char m_name[256] = {};
    mutable char m_code[256] = {};
    std::unique_ptr<BumpPlate> m_plate;
    std::unique_ptr<P_PointLight> m_light;
    std::unique_ptr<P_Map> m_glowMap;
    std::unique_ptr<P_Material> m_glowMaterial;
    std::unique_ptr<P_Bitmap> m_glow;
    // The orbit: the light stands at (lightOrbitX.x, lightOrbitY.y); both turn by the same angle.
    M_Vector2Template<float> m_lightOrbitX, m_lightOrbitY;
};
