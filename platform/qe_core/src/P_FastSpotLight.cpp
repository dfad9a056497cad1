/*
 * Builds a fast spot light on the spot light base, passing colour and brightness through, and
 * supplies its type name and heap copy.
 */
#include "qe_core/P_FastSpotLight.h"

P_FastSpotLight::P_FastSpotLight() = default;

P_FastSpotLight::P_FastSpotLight(float red, float green, float blue, float brightness)
    : P_SpotLight(red, green, blue, brightness)
{
}

P_FastSpotLight::~P_FastSpotLight() = default;

const char* P_FastSpotLight::getObjectType() const
{
    return "P_FastSpotLight";
}

P_FastSpotLight* P_FastSpotLight::duplicate() const
{
    return new P_FastSpotLight(*this);
}
