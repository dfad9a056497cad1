#pragma once
// The reference geometry driver: plain single-precision code for every x86 processor, paired
// with the scalar math driver (id 4, "Intel Celeron"). Its container holds the scalar
// single-pass and multi-pass pipelines.

#include "qe_core/P_CPUDriver.h"

class P_CeleronCPUDriver : public P_CPUDriver {
public:
    P_CeleronCPUDriver();
    ~P_CeleronCPUDriver() override;

    int getSIMDSize() const override;
    int getStructureGranularity() const override;
    int getMemoryAlignment() const override;
    int getSinglePassVertexLimit() const override;
    void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) override;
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
    P_PipelineContainer* createPipelineContainer() override;
};
