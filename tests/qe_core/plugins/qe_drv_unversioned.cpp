// Test rendering plug-in from before interface versions: it exports no version at all. Were it
// attached, its driver would join the test plug-ins' drivers.

#include "RecordingDriver.h"

#include "qe_core/P_Device.h"

extern "C" int qeDriverAttach(void)
{
    return P_Device::attachPlugin([] { new RecordingDriver("Unversioned", "Adapter E", P_Driver::Direct3DOnboard); });
}

extern "C" void qeDriverDetach(void) {}
