/*
 * Gives the virtual, point and spot lights, each derived from the one before, their construction,
 * type name and copying. Colour and brightness pass down the constructor chain to the base, and
 * duplicate returns a new object of the caller's own class that the caller owns.
 */
#include "qe_core/P_SpotLight.h"

#include "yr_core/R_Exception.h"

#include <cmath>

P_VirtualLight::P_VirtualLight() = default;

P_VirtualLight::P_VirtualLight(float red, float green, float blue, float brightness)
    : m_color(red, green, blue, 255.0f), m_brightness(brightness)
{
}

P_VirtualLight::~P_VirtualLight() = default;

const char* P_VirtualLight::getObjectType() const
{
    return "P_VirtualLight";
}

P_VirtualLight* P_VirtualLight::duplicate() const
{
    return new P_VirtualLight(*this);
}

P_PointLight::P_PointLight() = default;

P_PointLight::P_PointLight(float red, float green, float blue, float brightness)
    : P_VirtualLight(red, green, blue, brightness)
{
}

P_PointLight::~P_PointLight() = default;

const char* P_PointLight::getObjectType() const
{
    return "P_PointLight";
}

P_PointLight* P_PointLight::duplicate() const
{
    return new P_PointLight(*this);
}

P_SpotLight::P_SpotLight() = default;

P_SpotLight::P_SpotLight(float red, float green, float blue, float brightness)
    : P_PointLight(red, green, blue, brightness)
{
}

P_SpotLight::~P_SpotLight() = default;

const char* P_SpotLight::getObjectType() const
{
    return "P_SpotLight";
}

P_SpotLight* P_SpotLight::duplicate() const
{
    return new P_SpotLight(*this);
}

// Stores the direction at unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
void P_SpotLight::setDirection(const M_Vector3Template<float>& direction)
{
    const float length = std::sqrt(M_Vector3Template<float>::dot(direction, direction));
    // Written as a negation so that a NaN length is refused too; m_direction then keeps its old
    // value.
    if (!(length > 0.0f)) {
        R_raise("A spot light needs a direction, not a zero vector");
    }
    m_direction = direction * (1.0f / length);
}
