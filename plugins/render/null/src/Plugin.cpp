// The plug-in's entry points: attach registers the one null driver.
#include <qe_drv_null/P_Null.h>

#include <qe_core/P_Device.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_PluginAbi.h>

extern "C" __attribute__((visibility("default"))) const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" __attribute__((visibility("default"))) int qeDriverAttach(void)
{
    return P_Device::attachPlugin(
        [] { newOrThrow<P_Null>("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver); });
}

// The engine device deletes the driver before it unloads the plug-in.
extern "C" __attribute__((visibility("default"))) void qeDriverDetach(void) {}
