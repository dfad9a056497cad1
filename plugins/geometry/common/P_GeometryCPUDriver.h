#pragma once
// What every geometry driver does alike, whatever its processor: the two bounding tests and the
// frame and object light preparations (every driver fills the same records with the same
// values). The scalar, SSE and 3DNow! drivers derive from it and add their figures, their
// processor check and their pipelines.

#include "qe_core/P_CPUDriver.h"

class P_GeometryCPUDriver : public P_CPUDriver {
public:
    bool boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>& min, const M_Vector3Template<float>& max,
                          const M_Matrix4x3Template<float>& matrix, const M_Vector3Template<float>* normals,
                          const float* d, int planeCount) const override;
    bool boundingSphereCheck(unsigned& outcode, const M_Vector3Template<float>& centre, float radius,
                             const M_Vector3Template<float>* normals, const float* d, int planeCount) const override;
    void prepareFrameDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light) override;
    int prepareObjectDirectionalLight(DirectionalLightData* data, P_DirectionalLight* light, P_VirtualObject* object,
                                      int objectSpace) override;
    void prepareFramePointLight(PointLightData* data, P_PointLight* light) override;
    int prepareObjectPointLight(PointLightData* data, P_PointLight* light, P_VirtualObject* object,
                                int objectSpace) override;
    void prepareFrameSpotLight(SpotLightData* data, P_SpotLight* light) override;
    int prepareObjectSpotLight(SpotLightData* data, P_SpotLight* light, P_VirtualObject* object,
                               int objectSpace) override;
    void prepareFrameFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light) override;
    int prepareObjectFastSpotLight(FastSpotLightData* data, P_FastSpotLight* light, P_VirtualObject* object,
                                   int objectSpace) override;

protected:
    P_GeometryCPUDriver() = default;
};
