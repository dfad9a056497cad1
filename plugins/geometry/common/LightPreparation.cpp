/*
 * Fills the light records that the per-vertex formulas read, in two stages. The frame stage stores
 * colour, brightness and, for point and spot lights, squared ranges and cone cosines. The object
 * stage then places the light in object or world space. The fast spot works out its ranges, cone
 * and attenuation in the object stage, using the brightness left by the frame stage, so the frame
 * stage has to run first.
 */
#include "LightPreparation.h"

#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_FastSpotLight.h"

#include <cmath>

namespace geometry_common {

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
    // Ranges are scaled and then squared so that a vertex can be tested by its squared distance,
    // without a root: falloff 3 at scale 2 gives 36.
    r.falloff2 = square(ranges.falloff * ranges.scale);
    r.hotspot2 = square(ranges.hotspot * ranges.scale);
    const float difference = r.falloff2 - r.hotspot2;
    r.reciprocal = difference != 0.0f ? 1.0f / difference : 0.0f;
}

void prepareFrameSpot(SpotRecord& r, const LightRanges& ranges, const ConeAngles& cone)
{
    // The angles span the whole cone while the vertex test measures from its axis, hence the half:
    // a 120 degree cone, given in radians, has the edge cosine 0.5.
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
    // The matrices may scale, so the length is restored last. A zero direction stays zero instead
    // of being divided by 0.
    const float length = std::sqrt(dot(d, d));
    return length == 0.0f ? Vec3() : d * (1.0f / length);
}

Vec3 placePosition(const LightPlacement& placement)
{
    const Vec3& world = placement.lightToWorld.translation;
    return placement.worldToObject ? transformAsPoint(world, *placement.worldToObject) : world;
}

// Lights the whole object as if it were one vertex at the origin of its space, so P is both the
// light's position and the offset to it. On false only lightVector has been updated, and the
// intensity and scales keep their former values.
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
    // Both limits are exclusive, and a squared limit is at least 0, so d2 is above 0 for the
    // divisions that follow.
    if (n * n >= d2 || d2 >= f2)
        return false;

    const Vec3 D = placeDirection(direction, placement);
    // P points to the light and D away from it, so the sign is turned to make the cosine 1 on the
    // cone's axis.
    const float cosA = -dot(D, P) / (lengthN(d2) * lengthN(dot(D, D)));
    if (cosA < cf)
        return false;
    // The reciprocal is taken only when d2 lies strictly between h2 and f2, so the difference is
    // not 0 here.
    float a = d2 <= h2 ? 1.0f : 1.0f - (d2 - h2) * (1.0f / (f2 - h2));
    if (cosA < ch)
        a = (cosA - cf) * (1.0f / (ch - cf)) * a;

    // Seen from the origin, the camera's position is also the direction to it, so no subtraction
    // is needed.
    const Vec3 C = unitLUT(cameraInObject);
    r.halfVector = (P + C * lengthN(d2)) * 0.5f;
    const float k = r.h.brightness * a;
    r.diffuseIntensity = clamp1(k);
    r.diffuseScale = rsqrtLUT(d2) * k;
    // Brightness is left out here because lightFastSpot multiplies it in after the exponent;
    // diffuseScale contains it already through k.
    r.specularScale = rsqrtLUT(dot(r.halfVector, r.halfVector)) * a;
    return true;
}

namespace {
LightRanges rangesOf(P_PointLight& light)
{
    // A point light gives no inner dark range, and prepareFramePoint does not read that field.
    return {light.getFalloffRange(), light.getHotspotRange(), 0.0f, light.getScaleFactor()};
}

LightRanges rangesOf(P_SpotLight& light)
{
    return {light.getFalloffRange(), light.getHotspotRange(), light.getNoLightRange(), light.getScaleFactor()};
}

ConeAngles coneOf(const P_SpotLight& light)
{
    return {light.getFalloffAngle(), light.getHotspotAngle()};
}

// getObjectToWorldMatrix and getWorldToObjectMatrix bring stale matrices up to date first.
LightPlacement placementOf(P_VirtualObject& light, P_VirtualObject* object, int objectSpace)
{
    // The object is dereferenced only when objectSpace is set; otherwise the null matrix keeps the
    // light in world space.
    return {light.getObjectToWorldMatrix(), objectSpace ? &object->getWorldToObjectMatrix() : nullptr};
}

template <class Record, class Data>
void prepareColour(Data* data, const P_VirtualLight& light)
{
    // The record is loaded whole, changed and stored back, so fields set by other stages survive.
    Record r = loadRecord<Record>(*data);
    prepareFrameColour(r.h, light.getColor(), light.getBrightness());
    storeRecord(*data, r);
}
}

void prepareFrame(P_CPUDriver::DirectionalLightData* data, P_DirectionalLight* light)
{
    prepareColour<DirectionalRecord>(data, *light);
}

void prepareFrame(P_CPUDriver::PointLightData* data, P_PointLight* light)
{
    PointRecord r = loadRecord<PointRecord>(*data);
    prepareFrameColour(r.h, light->getColor(), light->getBrightness());
    prepareFramePoint(r, rangesOf(*light));
    storeRecord(*data, r);
}

void prepareFrame(P_CPUDriver::SpotLightData* data, P_SpotLight* light)
{
    SpotRecord r = loadRecord<SpotRecord>(*data);
    prepareFrameColour(r.h, light->getColor(), light->getBrightness());
    prepareFrameSpot(r, rangesOf(*light), coneOf(*light));
    storeRecord(*data, r);
}

void prepareFrame(P_CPUDriver::FastSpotLightData* data, P_FastSpotLight* light)
{
    prepareColour<FastSpotRecord>(data, *light);
}

int prepareObject(P_CPUDriver::DirectionalLightData* data, P_DirectionalLight* light, P_VirtualObject* object,
                  int objectSpace)
{
    DirectionalRecord r = loadRecord<DirectionalRecord>(*data);
    const M_Vector3Template<float>& d = light->getDirection();
    // Negated to point towards the light, since lightDirectional takes its dot product with the
    // normal directly. Spot directions stay as they are because the cone cosine turns the sign
    // itself.
    r.direction = placeDirection(Vec3(-d.x, -d.y, -d.z), placementOf(*light, object, objectSpace));
    storeRecord(*data, r);
    return 1;
}

int prepareObject(P_CPUDriver::PointLightData* data, P_PointLight* light, P_VirtualObject* object, int objectSpace)
{
    PointRecord r = loadRecord<PointRecord>(*data);
    r.position = placePosition(placementOf(*light, object, objectSpace));
    storeRecord(*data, r);
    return 1;
}

int prepareObject(P_CPUDriver::SpotLightData* data, P_SpotLight* light, P_VirtualObject* object, int objectSpace)
{
    SpotRecord r = loadRecord<SpotRecord>(*data);
    const LightPlacement placement = placementOf(*light, object, objectSpace);
    r.direction = placeDirection(light->getDirection(), placement);
    r.position = placePosition(placement);
    storeRecord(*data, r);
    return 1;
}

int prepareObject(P_CPUDriver::FastSpotLightData* data, P_FastSpotLight* light, P_VirtualObject* object,
                  int objectSpace, const Vec3& cameraInObject)
{
    FastSpotRecord r = loadRecord<FastSpotRecord>(*data);
    const bool reaches = prepareObjectFastSpot(r, light->getDirection(), placementOf(*light, object, objectSpace),
                                               rangesOf(*light), coneOf(*light), cameraInObject);
    // Stored even when the light misses the object; the result 0 is what tells the caller that the
    // intensities were not renewed.
    storeRecord(*data, r);
    return reaches ? 1 : 0;
}

}
