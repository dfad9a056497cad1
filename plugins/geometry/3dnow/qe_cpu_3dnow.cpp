// The 3DNow! geometry plug-in: one driver, built when the engine attaches the plug-in; on a
// processor without 3DNow! it refuses to attach and registers nothing.

#include "P_AMDK63DCPUDriver.h"

#include "qe_core/P_Device.h"

#include "yr_core/R_PluginAbi.h"

extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int qeDriverAttach(void)
{
    // The engine owns the driver from its registration on.
    return P_Device::attachPlugin([] { new P_AMDK63DCPUDriver; });
}

// The engine device deletes its drivers before it unloads the plug-in.
extern "C" void qeDriverDetach(void) {}
