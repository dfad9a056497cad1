// Test rendering plug-in that fails half-way through building its drivers.

#include "RecordingDriver.h"

#include "qe_core/P_Device.h"

#include "yr_core/R_PluginAbi.h"

extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int qeDriverAttach(void)
{
    return P_Device::attachPlugin([] {
        new RecordingDriver("Doomed", "Adapter C", P_Driver::Direct3DOnboard);
        R_raise("no display device");
    });
}

extern "C" void qeDriverDetach(void) {}
