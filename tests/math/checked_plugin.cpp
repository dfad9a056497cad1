// Test plug-in: the reference routines behind a processor check that wants SSE.

#include "R_IntelCeleron.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_PluginAbi.h"

namespace {
void requireSSE()
{
    if (!(Sys->getProcessorCaps() & R_System::CapsSSE))
        R_throw(R_CPUException_NoCaps());
}

class CheckedDriver : public R_IntelCeleron {
public:
    // The check goes to the base constructor, so its exception would leave the object
    // unconstructed.
    CheckedDriver() : R_IntelCeleron(requireSSE) {}
    const char* getName() const override { return "Checked test driver"; }
};

// Shared by the attach and detach entry points, which pass it on to the loader's helpers.
CheckedDriver* instance = nullptr;
}

// extern also gives this const external linkage, which a plain namespace-scope const lacks.
extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;

extern "C" int yrDriverAttach(void)
{
    return R_attachDriver(instance);
}

extern "C" void yrDriverDetach(void)
{
    R_detachDriver(instance);
}
