// Test rendering plug-in: two recording drivers, an on-board and an external one.

#include "RecordingDriver.h"

#include "qe_core/P_Device.h"

#include "yr_core/R_PluginAbi.h"

extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int qeDriverAttach(void)
{
    return P_Device::attachPlugin([] {
        new RecordingDriver("Test Onboard", "Adapter A", P_Driver::Direct3DOnboard);
        new RecordingDriver("Test External", "Adapter B", P_Driver::Direct3DExternal);
    });
}

extern "C" void qeDriverDetach(void) {}
