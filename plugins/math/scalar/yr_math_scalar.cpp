// The scalar math plug-in: the reference driver, which loads on every processor.

#include "R_IntelCeleron.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_PluginAbi.h"

namespace {
R_IntelCeleron* instance = nullptr;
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
