// Test rendering plug-in built against interfaces of another version. Were it attached, its
// driver would join the test plug-ins' drivers.

#include "RecordingDriver.h"

#include "qe_core/P_Device.h"

#include "yr_core/R_PluginAbi.h"

extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion + 1;

extern "C" int qeDriverAttach(void)
{
    return P_Device::attachPlugin([] { new RecordingDriver("Stale", "Adapter D", P_Driver::Direct3DOnboard); });
}

extern "C" void qeDriverDetach(void) {}
