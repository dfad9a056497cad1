#pragma once
// A light shining from its position in every direction: full strength up to the hotspot range,
// fading to nothing at the falloff range.

#include "qe_core/P_VirtualLight.h"

class P_PointLight : public P_VirtualLight {
public:
    P_PointLight();
    P_PointLight(float red, float green, float blue, float brightness);
    ~P_PointLight() override;

    const char* getObjectType() const override;
    P_PointLight* duplicate() const override;

    void setFalloffRange(float range) { m_falloffRange = range; }
    float getFalloffRange() const { return m_falloffRange; }
    void setHotspotRange(float range) { m_hotspotRange = range; }
    float getHotspotRange() const { return m_hotspotRange; }

private:
    float m_falloffRange = 400.0f;
    float m_hotspotRange = 100.0f;
};
