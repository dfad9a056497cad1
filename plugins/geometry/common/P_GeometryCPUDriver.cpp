/*
 * Forwards the driver's virtual bounding tests and light preparations to free functions in
 * geometry_common, adding no state or arithmetic of its own. The overload of prepareFrame or
 * prepareObject is picked by the record and light types, so each light kind reaches its own
 * formulas. Results are handed back unchanged.
 */
#include "P_GeometryCPUDriver.h"

#include "BoundingChecks.h"
#include "LightPreparation.h"

using namespace geometry_common;

bool P_GeometryCPUDriver::boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min,
                                           const M_Vector3Template<float>& max,
                                           const M_Matrix4x3Template<float>& matrix,
                                           const M_Vector3Template<float>* normals, const float* d,
                                           int planeCount) const
{
    // The qualification is required: inside this member the plain name finds the member itself,
    // which hides the namespace function in spite of the using directive.
    return geometry_common::boundingBoxCheck(outcode, min, max, matrix, normals, d, planeCount);
}

bool P_GeometryCPUDriver::boundingSphereCheck(unsigned& outcode, const M_Vector3Template<float>& centre, float radius,
                                              const M_Vector3Template<float>* normals, const float* d,
                                              int planeCount) const
{
    // Qualified for the same reason as the box test.
    return geometry_common::boundingSphereCheck(outcode, centre, radius, normals, d, planeCount);
}

void P_GeometryCPUDriver::prepareFramePointLight(PointLightData* data, P_PointLight* light)
{
    prepareFrame(data, light);
}

int P_GeometryCPUDriver::prepareObjectPointLight(PointLightData* data, P_PointLight* light, P_VirtualObject* object,
                                                 int objectSpace)
{
    return prepareObject(data, light, object, objectSpace);
}

void P_GeometryCPUDriver::prepareFrameSpotLight(SpotLightData* data, P_SpotLight* light)
{
    prepareFrame(data, light);
}

int P_GeometryCPUDriver::prepareObjectSpotLight(SpotLightData* data, P_SpotLight* light, P_VirtualObject* object,
                                                int objectSpace)
{
    return prepareObject(data, light, object, objectSpace);
}

void P_GeometryCPUDriver::prepareFrameDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light)
{
    prepareFrame(data, light);
}

int P_GeometryCPUDriver::prepareObjectDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light,
                                                       P_VirtualObject* object, int objectSpace)
{
    return prepareObject(data, light, object, objectSpace);
}

void P_GeometryCPUDriver::prepareFrameFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light)
{
    prepareFrame(data, light);
}

// The only preparation here that needs the camera, since this light's half vector is worked out
// once per object. The driver's object-space camera must therefore already belong to this object.
// On a 0 result the record holds no usable intensities, so callers have to test it before
// lighting.
int P_GeometryCPUDriver::prepareObjectFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light,
                                                    P_VirtualObject* object, int objectSpace)
{
    return prepareObject(data, light, object, objectSpace, getCameraInObjectSpace().translation);
}
