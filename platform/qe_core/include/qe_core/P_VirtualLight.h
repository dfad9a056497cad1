#pragma once
// Base of the lights: a colour (0..255 per channel) scaled by a brightness. A light is switched
// on while its drawn flag (flag bit 0) is set.

#include "qe_core/P_VirtualObject.h"
#include "px_core/G_FColor.h"

class P_VirtualLight : public P_VirtualObject {
public:
    P_VirtualLight();
    P_VirtualLight(float red, float green, float blue, float brightness);
    ~P_VirtualLight() override;
    P_VirtualLight* asVirtualLight() override { return this; }

    const char* getObjectType() const override;
    P_VirtualLight* duplicate() const override;

    void setColor(const G_FColor& colour) { m_color = colour; }
    const G_FColor& getColor() const { return m_color; }
    void setBrightness(float brightness) { m_brightness = brightness; }
    float getBrightness() const { return m_brightness; }
    bool isOn() const { return isDrawn(); }

private:
    G_FColor m_color{255.0f, 255.0f, 255.0f, 255.0f};
    float m_brightness = 1.0f;
};
