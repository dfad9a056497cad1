// The SSE math plug-in: loads on an Intel processor with MMX and SSE, refuses elsewhere.

#include "R_IntelPentiumIII.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_PluginAbi.h"

namespace {
R_IntelPentiumIII* instance = nullptr;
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
