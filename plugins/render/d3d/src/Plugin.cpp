// The plug-in's entry points: attach registers one driver per usable Direct3D device.
#include <qe_drv_d3d/P_D3D.h>

#include <qe_core/P_Device.h>

#include <yr_core/R_PluginAbi.h>

extern "C" __attribute__((visibility("default"))) const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" __attribute__((visibility("default"))) int qeDriverAttach(void)
{
    return P_Device::attachPlugin(P_D3D::createDrivers);
}

// The engine device deletes the drivers before it unloads the plug-in.
extern "C" __attribute__((visibility("default"))) void qeDriverDetach(void) {}
