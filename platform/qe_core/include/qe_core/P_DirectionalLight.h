#pragma once
// A light from infinitely far away: it shines along its direction (in the light's own space)
// with the same strength everywhere.

#include "qe_core/P_VirtualLight.h"

class P_DirectionalLight : public P_VirtualLight {
public:
    P_DirectionalLight();
    P_DirectionalLight(float red, float green, float blue, float brightness);
    ~P_DirectionalLight() override;

    const char* getObjectType() const override;
    P_DirectionalLight* duplicate() const override;

    // Kept as given: the geometry driver normalises it per object, and a zero vector lights
    // nothing there.
    void setDirection(const M_Vector3Template<float>& direction) { m_direction = direction; }
    const M_Vector3Template<float>& getDirection() const { return m_direction; }

private:
    M_Vector3Template<float> m_direction{0.0f, 0.0f, 1.0f};
};
