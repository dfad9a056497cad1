// Test geometry plug-in: drivers for the scalar and the 3DNow! math drivers.

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Device.h"

namespace {
class TestCPUDriver : public P_CPUDriver {
public:
    TestCPUDriver(const char* name, R_CPUDriver::CPUID id) { linkCPUDriver(name, id); }
};
}

extern "C" int qeDriverAttach(void)
{
    return P_Device::attachPlugin([] {
        new TestCPUDriver("Test 3DNow! geometry", R_CPUDriver::AMDK63D);
        new TestCPUDriver("Test scalar geometry", R_CPUDriver::IntelCeleron);
    });
}

extern "C" void qeDriverDetach(void) {}
