#pragma once
// The feedback: every frame the screen is rendered into the texture of a reflection plate
// together with a full-screen picture, and the plate shows that texture again, slightly zoomed
// and turned, so the picture smears into swirls. The picture changes at 7.68 seconds, an added
// flash brightens the screen toward pale blue from 14 seconds, and the part ends at 15.

#include "quarzel_demo/DemoPart.h"

#include "yr_core/R_Timer.h"

#include <memory>

class P_Camera;
class P_Map;
class P_Material;
class P_Scene;
class P_Sprite;
class ReflectionPlate;

class DemoElement_Effect1 : public DemoPart {
public:
    explicit DemoElement_Effect1(DemoElement_Core& owner);
    ~DemoElement_Effect1() override;

    bool step() override;
    void restart() override;

    int getStage() const { return m_stage; }
    ReflectionPlate* getPlate() const { return m_plate.get(); }

private:
    void build() override;
    void freeAll() override;

    R_Timer m_clock;
    float m_frameTime = 0.0f;
    float m_totalTime = 0.0f;
    int m_frameCount = 0;
    std::unique_ptr<P_Scene> m_pictureScene;
    std::unique_ptr<P_Scene> m_plateScene;
    std::unique_ptr<P_Camera> m_camera;
    float m_phaseA = 0.0f, m_phaseB = 0.0f;
    std::unique_ptr<P_Map> m_pictureMap1;
    std::unique_ptr<P_Map> m_pictureMap2;
    std::unique_ptr<P_Material> m_pictureMaterial;
    std::unique_ptr<P_Sprite> m_pictureSprite;
    int m_stage = 0;
    float m_zoomBase = 1.0f;
    float m_wobble = 0.0f;
    float m_spin = 0.0f;
    std::unique_ptr<ReflectionPlate> m_plate;
};
