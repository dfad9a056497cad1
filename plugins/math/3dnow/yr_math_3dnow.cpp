// The 3DNow! math plug-in: loads when the processor reports 3DNow!, refuses elsewhere.

#include "R_AMDK63D.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_PluginAbi.h"

namespace {
R_AMDK63D* instance = nullptr;
}

extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int yrDriverAttach(void)
{
    return R_attachDriver(instance);
}

extern "C" void yrDriverDetach(void)
{
    R_detachDriver(instance);
}
