#pragma once
// The per-frame and per-object constants of the light records, computed from what the engine's
// light and object give: colour, brightness, ranges scaled by the light's scale, cone cosines,
// and directions and positions brought into the lit object's space.

#include "LightRecords.h"

#include "qe_core/P_CPUDriver.h"

#include "yr_core/M_Matrix.h"

class P_DirectionalLight;
class P_FastSpotLight;
class P_PointLight;
class P_SpotLight;
class P_VirtualObject;

namespace geometry_common {

// The CPU driver's frame and object preparations: the engine's light (and object) in, the
// engine's record out. An object preparation returns 1, or 0 for a fast spot light that does not
// reach the object; objectSpace 0 keeps the record in world space.
void prepareFrame(P_CPUDriver::DirectionalLightData* data, P_DirectionalLight* light);
void prepareFrame(P_CPUDriver::PointLightData* data, P_PointLight* light);
void prepareFrame(P_CPUDriver::SpotLightData* data, P_SpotLight* light);
void prepareFrame(P_CPUDriver::FastSpotLightData* data, P_FastSpotLight* light);
int prepareObject(P_CPUDriver::DirectionalLightData* data, P_DirectionalLight* light, P_VirtualObject* object,
                  int objectSpace);
int prepareObject(P_CPUDriver::PointLightData* data, P_PointLight* light, P_VirtualObject* object, int objectSpace);
int prepareObject(P_CPUDriver::SpotLightData* data, P_SpotLight* light, P_VirtualObject* object, int objectSpace);
int prepareObject(P_CPUDriver::FastSpotLightData* data, P_FastSpotLight* light, P_VirtualObject* object,
                  int objectSpace, const Vec3& cameraInObject);

// The pieces the preparations are made of.

struct LightRanges {
    float falloff;
    float hotspot;
    float noLight;  // spot lights
    float scale;    // the light's scale factor, applied to every range
};

struct ConeAngles {
    float falloff;  // full cone angles, radians
    float hotspot;
};

void prepareFrameColour(LightHeader& h, const G_FColor& colour, float brightness);
void prepareFramePoint(PointRecord& r, const LightRanges& ranges);
void prepareFrameSpot(SpotRecord& r, const LightRanges& ranges, const ConeAngles& cone);

// Where the light's matrices and the object's world-to-object matrix lead: worldToObject is null
// when the record stays in world space.
struct LightPlacement {
    const Matrix& lightToWorld;
    const Matrix* worldToObject;
};

// A direction in the light's own space rotated into world or object space and normalised
// exactly; the zero vector stays zero.
Vec3 placeDirection(const Vec3& direction, const LightPlacement& placement);
// The light's world position, in object space when asked.
Vec3 placePosition(const LightPlacement& placement);

// The whole effect of a fast spot light on one object, taken at the object's origin. False when
// the light does not reach the object (the record then holds the light vector only).
bool prepareObjectFastSpot(FastSpotRecord& r, const Vec3& direction, const LightPlacement& placement,
                           const LightRanges& ranges, const ConeAngles& cone, const Vec3& cameraInObject);

}
