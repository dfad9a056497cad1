#pragma once
// A spot light whose range and cone are judged once per object, at the object's origin: every
// vertex of an object gets the same attenuation, and only the angle terms vary per vertex.
// Cheaper than P_SpotLight, and made for objects small beside the light's ranges.

#include "qe_core/P_SpotLight.h"

class P_FastSpotLight : public P_SpotLight {
public:
    P_FastSpotLight();
    P_FastSpotLight(float red, float green, float blue, float brightness);
    ~P_FastSpotLight() override;

    const char* getObjectType() const override;
    P_FastSpotLight* duplicate() const override;
};
