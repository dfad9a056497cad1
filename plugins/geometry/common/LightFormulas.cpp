/*
 * Adds the diffuse and specular terms of four kinds of light to a vertex's colour sums. Point and
 * spot lights first reject vertices out of reach, then turn distance and cone angle into an
 * attenuation and share one tail. The directional light has no attenuation, and the fast spot uses
 * factors worked out once per object. Specular reads the header fields prepareMaterialLight fills,
 * so that call has to come first.
 */
#include "LightFormulas.h"

namespace geometry_common {

namespace {
constexpr float inverse255 = 0.003921569f;

bool wantsSpecular(unsigned flags)
{
    return (flags & (LIGHT_SPECULAR | LIGHT_NORMALS)) == (LIGHT_SPECULAR | LIGHT_NORMALS);
}

void addScaled(Vec3& target, float k, const G_FColor& colour)
{
    target.x += k * colour.r;
    target.y += k * colour.g;
    target.z += k * colour.b;
}

// Diffuse and specular of a light at offset D (vertex to light, squared length d2) with the
// attenuation a: the common tail of the point and spot lights.
void addPositionalTerms(const LightHeader& h, const Vec3& D, float d2, float a, unsigned flags, const Vec3& camera,
                        const LitVertex& v)
{
    if (flags & LIGHT_DIFFUSE) {
        if (flags & LIGHT_NORMALS) {
            // D is not of unit length, so its inverse length turns t into a cosine: D (0, 0, 2) on
            // normal (0, 0, 1) gives t = 2, times 1/2 gives 1.
            const float t = dot(D, v.normal);
            if (t > 0.0f)
                addScaled(v.diffuse, clamp1(rsqrtLUT(d2) * t * h.brightness * a), h.colour);
        } else {
            addScaled(v.diffuse, clamp1(a * h.brightness), h.colour);
        }
    }
    if (wantsSpecular(flags)) {
        const Vec3 toCamera = unitLUT(camera - v.position);
        // The unit camera direction is stretched to D's length so that the sum bisects the two.
        // The factor 0.5 cancels when c divides by the length of H.
        const Vec3 H = (toCamera * lengthN(d2) + D) * 0.5f;
        const float t = dot(H, v.normal);
        if (t > 0.0f) {
            const float c = t * rsqrtLUT(dot(H, H));
            addScaled(v.specular, clamp1(specularFactor(c, h.exponent, a) * h.brightness), h.materialColour);
        }
    }
}
}

void prepareMaterialLight(LightHeader& header, const G_FColor& specularColour, float specularPower, unsigned flags)
{
    if (!(flags & LIGHT_SPECULAR))
        return;
    header.exponent = specularPower;
    const G_FColor& c = header.colour;
    // Dividing by 255 keeps the product of two channels on the 0..255 scale: 255 times 128 gives
    // about 128.
    header.materialColour = G_FColor(c.r * specularColour.r * inverse255, c.g * specularColour.g * inverse255,
                                     c.b * specularColour.b * inverse255, specularColour.a * c.a * inverse255);
}

void lightDirectional(const DirectionalRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v)
{
    const LightHeader& h = light.h;
    if (flags & LIGHT_DIFFUSE) {
        // Without normals the light counts as striking head-on, so brightness alone sets the
        // factor.
        const float d = (flags & LIGHT_NORMALS) ? dot(light.direction, v.normal) : 1.0f;
        if (d > 0.0f)
            addScaled(v.diffuse, clamp1(d * h.brightness), h.colour);
    }
    if (wantsSpecular(flags)) {
        const Vec3 H = (unitLUT(camera - v.position) + light.direction) * 0.5f;
        const float t = dot(H, v.normal);
        if (t > 0.0f) {
            const float c = t * rsqrtLUT(dot(H, H));
            addScaled(v.specular, clamp1(specularFactor(c, h.exponent) * h.brightness), h.materialColour);
        }
    }
}

void lightPoint(const PointRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v)
{
    const Vec3 D = light.position - v.position;
    const float d2 = dot(D, D);
    if (d2 >= light.falloff2)
        return;
    // Falls linearly in squared distance: hotspot2 1, falloff2 4 and reciprocal 1/3 give 0.5 at d2
    // = 2.5.
    const float a = d2 <= light.hotspot2 ? 1.0f : 1.0f - (d2 - light.hotspot2) * light.reciprocal;
    addPositionalTerms(light.h, D, d2, a, flags, camera, v);
}

void lightSpot(const SpotRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v)
{
    const Vec3 D = light.position - v.position;
    const float d2 = dot(D, D);
    // noLight2 is prepared as a square, so passing this test means d2 is above 0 and can serve as
    // a divisor below.
    if (!(light.noLight2 < d2 && d2 < light.falloff2))
        return;
    const float cosA = -dot(D, light.direction) / (lengthN(d2) * lengthN(dot(light.direction, light.direction)));
    if (!(cosA > light.cosFalloff))
        return;
    float a = d2 <= light.hotspot2 ? 1.0f : 1.0f - (d2 - light.hotspot2) * light.rangeReciprocal;
    // Between the cone's edges the distance attenuation shrinks further: cosFalloff 0.5,
    // cosHotspot 0.9 and cosA 0.7 give 0.2 times 2.5, a factor of 0.5.
    if (cosA < light.cosHotspot)
        a = (cosA - light.cosFalloff) * light.coneReciprocal * a;
    addPositionalTerms(light.h, D, d2, a, flags, camera, v);
}

void lightFastSpot(const FastSpotRecord& light, unsigned flags, const LitVertex& v)
{
    const LightHeader& h = light.h;
    if (flags & LIGHT_DIFFUSE) {
        if (flags & LIGHT_NORMALS) {
            const float t = dot(light.lightVector, v.normal);
            if (t > 0.0f)
                addScaled(v.diffuse, clamp1(t * light.diffuseScale), h.colour);
        } else {
            // Already limited to 1 by the object preparation.
            addScaled(v.diffuse, light.diffuseIntensity, h.colour);
        }
    }
    if (wantsSpecular(flags)) {
        // specularScale already holds the attenuation and the inverse length of halfVector, but
        // not the brightness, which is applied after the exponent.
        const float t = dot(light.halfVector, v.normal);
        if (t > 0.0f)
            addScaled(v.specular, clamp1(specularFactor(t * light.specularScale, h.exponent) * h.brightness),
                      h.materialColour);
    }
}

}
