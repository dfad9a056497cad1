/*
 * Reduces a light's ranges, cone angles and placement to the values kept in its record. The frame
 * functions use only the light's own settings, while the object function also needs the placement
 * and the camera, and expects the record's brightness to be set beforehand.
 */
#include "LightPreparation.h"

#include <cmath>

namespace scalar_geometry {

namespace {
float square(float v)
{
    return v * v;
}
}

void prepareFrameColour(LightHeader& h, const G_FColor& colour, float brightness)
{
    h.colour = colour;
    h.brightness = brightness;
}

void prepareFramePoint(PointRecord& r, const LightRanges& ranges)
{
    r.falloff2 = square(ranges.falloff * ranges.scale);
    r.hotspot2 = square(ranges.hotspot * ranges.scale);
    const float difference = r.falloff2 - r.hotspot2;
    // Equal ranges give 0 instead of a division by zero. Falloff 5 and hotspot 3 at scale 2 give
    // 100, 36 and 1/64.
    r.reciprocal = difference != 0.0f ? 1.0f / difference : 0.0f;
}

void prepareFrameSpot(SpotRecord& r, const LightRanges& ranges, const ConeAngles& cone)
{
    // Cone angles are full openings in radians, hence the half. The narrower hotspot has the
    // larger cosine, which keeps the difference below positive.
    r.cosFalloff = std::cos(cone.falloff * 0.5f);
    r.cosHotspot = std::cos(cone.hotspot * 0.5f);
    r.noLight2 = square(ranges.noLight * ranges.scale);
    r.falloff2 = square(ranges.falloff * ranges.scale);
    r.hotspot2 = square(ranges.hotspot * ranges.scale);
    // Infinite for equal ranges or angles: the light operations use them only strictly between.
    r.rangeReciprocal = 1.0f / (r.falloff2 - r.hotspot2);
    r.coneReciprocal = 1.0f / (r.cosHotspot - r.cosFalloff);
}

Vec3 placeDirection(const Vec3& direction, const LightPlacement& placement)
{
    Vec3 d = transformAsDirection(direction, placement.lightToWorld);
    if (placement.worldToObject)
        d = transformAsDirection(d, *placement.worldToObject);
    // Normalised last, since either matrix may scale.
    const float length = std::sqrt(dot(d, d));
    return length == 0.0f ? Vec3() : d * (1.0f / length);
}

Vec3 placePosition(const LightPlacement& placement)
{
    const Vec3& world = placement.lightToWorld.translation;
    return placement.worldToObject ? transformAsPoint(world, *placement.worldToObject) : world;
}

bool prepareObjectFastSpot(FastSpotRecord& r, const Vec3& direction, const LightPlacement& placement,
                           const LightRanges& ranges, const ConeAngles& cone, const Vec3& cameraInObject)
{
    const Vec3 P = placePosition(placement);
    const float cf = std::cos(cone.falloff * 0.5f);
    const float ch = std::cos(cone.hotspot * 0.5f);
    const float n = ranges.noLight * ranges.scale;
    const float f2 = square(ranges.falloff * ranges.scale);
    const float h2 = square(ranges.hotspot * ranges.scale);
    r.lightVector = P;
    const float d2 = dot(P, P);
    // The object is lit as a whole, judged at its origin. A light at the origin always fails here,
    // so d2 is positive in the divisions and table lookups below.
    if (n * n >= d2 || d2 >= f2)
        return false;

    const Vec3 D = placeDirection(direction, placement);
    const float cosA = -dot(D, P) / (lengthN(d2) * lengthN(dot(D, D)));
    if (cosA < cf)
        return false;
    // Fades linearly in squared distance: h2 = 36, f2 = 100 and d2 = 68 give 0.5. The earlier
    // tests ensure f2 > h2 whenever the quotient is used, and likewise ch > cf in the cone step.
    float a = d2 <= h2 ? 1.0f : 1.0f - (d2 - h2) * (1.0f / (f2 - h2));
    if (cosA < ch)
        a = (cosA - cf) * (1.0f / (ch - cf)) * a;

    const Vec3 C = unitLUT(cameraInObject);
    // C is stretched to the light's distance so that both vectors weigh equally and their sum
    // bisects the angle.
    r.halfVector = (P + C * lengthN(d2)) * 0.5f;
    const float k = r.h.brightness * a;
    r.diffuseIntensity = clamp1(k);
    // lightVector stays unnormalised; this scale includes its inverse length, and uses k before
    // clamping.
    r.diffuseScale = rsqrtLUT(d2) * k;
    r.specularScale = rsqrtLUT(dot(r.halfVector, r.halfVector)) * a;
    return true;
}

}
