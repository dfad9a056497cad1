#pragma once
// A point light limited to a cone about its direction: full strength inside the hotspot angle,
// fading to nothing at the falloff angle (both full cone angles, radians); nothing nearer than
// the no-light range.

#include "qe_core/P_PointLight.h"

class P_SpotLight : public P_PointLight {
public:
    P_SpotLight();
    P_SpotLight(float red, float green, float blue, float brightness);
    ~P_SpotLight() override;

    const char* getObjectType() const override;
    P_SpotLight* duplicate() const override;

    // Stored normalised; a zero vector is refused with R_Exception.
    void setDirection(const M_Vector3Template<float>& direction);
    const M_Vector3Template<float>& getDirection() const { return m_direction; }
    void setHotspotAngle(float radians) { m_hotspotAngle = radians; }
    float getHotspotAngle() const { return m_hotspotAngle; }
    void setFalloffAngle(float radians) { m_falloffAngle = radians; }
    float getFalloffAngle() const { return m_falloffAngle; }
    void setNoLightRange(float range) { m_noLightRange = range; }
    float getNoLightRange() const { return m_noLightRange; }

private:
    M_Vector3Template<float> m_direction{0.0f, 0.0f, 1.0f};
    float m_hotspotAngle = 0.7853982f;  // 45 degrees
    float m_falloffAngle = 1.0471976f;  // 60 degrees
    float m_noLightRange = 0.0f;
};
