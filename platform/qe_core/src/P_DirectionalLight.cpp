/*
 * Builds a directional light from colour and brightness handed straight to the virtual light base,
 * reports its type name, and copies itself onto the heap for the caller.
 */
#include "qe_core/P_DirectionalLight.h"

P_DirectionalLight::P_DirectionalLight() = default;

P_DirectionalLight::P_DirectionalLight(float red, float green, float blue, float brightness)
    : P_VirtualLight(red, green, blue, brightness)
{
}

P_DirectionalLight::~P_DirectionalLight() = default;

const char* P_DirectionalLight::getObjectType() const
{
    return "P_DirectionalLight";
}

P_DirectionalLight* P_DirectionalLight::duplicate() const
{
    return new P_DirectionalLight(*this);
}
