// Test geometry plug-in: drivers for the scalar and the 3DNow! math drivers. They only take part
// in loading and pairing, so their geometry operations answer the neutral values.

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Device.h"

#include "yr_core/R_PluginAbi.h"

namespace {
// One class serves both drivers, which differ only in the name and CPU id given to the
// constructor.
class TestCPUDriver : public P_CPUDriver {
public:
    TestCPUDriver(const char* name, R_CPUDriver::CPUID id)
    {
        // qeDriverAttach drops the pointer it gets from new, so the object has to link itself
        // here.
        linkCPUDriver(name, id);
        initialize();
    }

    int getSIMDSize() const override { return 1; }
    int getStructureGranularity() const override { return 1; }
    int getMemoryAlignment() const override { return 16; }
    int getSinglePassVertexLimit() const override { return 0; }
    // Of the setup calls this one alone keeps its argument, in a member inherited from the base
    // class.
    void setObjectToViewMatrix(const M_Matrix4x3Template<float>& matrix) override { m_objectToViewMatrix = matrix; }
    bool boundingBoxCheck(unsigned& outcode, const M_Vector3Template<float>&, const M_Vector3Template<float>&,
                          const M_Matrix4x3Template<float>&, const M_Vector3Template<float>*, const float*,
                          int) const override
    {
        // The outcode is written even though no plane is tested, so the caller does not read an
        // unset value; zero leaves every bit clear.
        outcode = 0;
        return true;
    }
    bool boundingSphereCheck(unsigned& outcode, const M_Vector3Template<float>&, float,
                             const M_Vector3Template<float>*, const float*, int) const override
    {
        outcode = 0;
        return true;
    }
    void prepareFrameDirectionalLight(DirectionalLightData*, P_DirectionalLight*) override {}
    int prepareObjectDirectionalLight(DirectionalLightData*, P_DirectionalLight*, P_VirtualObject*, int) override
    {
        // The light data is left as the caller passed it; only the return value is supplied.
        return 1;
    }
    void prepareFramePointLight(PointLightData*, P_PointLight*) override {}
    int prepareObjectPointLight(PointLightData*, P_PointLight*, P_VirtualObject*, int) override { return 1; }
    void prepareFrameSpotLight(SpotLightData*, P_SpotLight*) override {}
    int prepareObjectSpotLight(SpotLightData*, P_SpotLight*, P_VirtualObject*, int) override { return 1; }
    void prepareFrameFastSpotLight(FastSpotLightData*, P_FastSpotLight*) override {}
    int prepareObjectFastSpotLight(FastSpotLightData*, P_FastSpotLight*, P_VirtualObject*, int) override
    {
        return 1;
    }
    // There is no pipeline behind these drivers, so whoever asks for a container gets null.
    P_PipelineContainer* createPipelineContainer() override { return nullptr; }
};
}

// C linkage keeps the symbol name unmangled, so it can be looked up by name in the built library;
// it also gives the constant external linkage, which a plain const at this level would lack.
extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int qeDriverAttach(void)
{
    // Both drivers are built inside the callback, and the result of attachPlugin is passed on
    // unchanged.
    return P_Device::attachPlugin([] {
        new TestCPUDriver("Test 3DNow! geometry", R_CPUDriver::AMDK63D);
        new TestCPUDriver("Test scalar geometry", R_CPUDriver::IntelCeleron);
    });
}

// This file stores no driver pointers, so there is nothing for it to release here.
extern "C" void qeDriverDetach(void) {}
