#pragma once
// Loading of the math plug-ins (yr_math_*.so) and the entry points each of them exports.
//
// Every math plug-in exports its interface version (yr_core/R_PluginAbi.h) and two C functions:
//
//   extern "C" int yrDriverAttach(void);   // construct the plug-in's one driver (which links
//                                          // itself into the runtime's list); non-zero when
//                                          // attached, 0 when the driver refused
//   extern "C" void yrDriverDetach(void);  // destroy it (which unlinks it)
//
// and implements them with R_attachDriver / R_detachDriver on one module-level pointer:
//
//   namespace { R_IntelCeleron* instance = nullptr; }
//   extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;
//   extern "C" int yrDriverAttach(void) { return R_attachDriver(instance); }
//   extern "C" void yrDriverDetach(void) { R_detachDriver(instance); }
//
// A plug-in never builds its driver from a static initialiser: an exception there would end
// the process inside dlopen. Nothing but the attach result crosses the C boundary.

#include "yr_core/R_Allocation.h"
#include "yr_core/R_System.h"

#include <string>

inline constexpr const char* R_CPUDriverAttachSymbol = "yrDriverAttach";
inline constexpr const char* R_CPUDriverDetachSymbol = "yrDriverDetach";

// Destroys the plug-in's driver, if any; its destructor unlinks it from the runtime's list.
template <class Driver>
void R_detachDriver(Driver*& instance) noexcept
{
    delete instance;
    instance = nullptr;
}

// Replaces the plug-in's driver with a new one. A processor check that fails
// (R_CPUException_NoCaps) or any other failure leaves no driver and answers 0; the reason goes
// to the log.
template <class Driver>
int R_attachDriver(Driver*& instance) noexcept
{
    R_detachDriver(instance);
    try {
        instance = newOrThrow<Driver>();
        return 1;
    } catch (R_Exception* e) {
        Sys->verbose("Math driver not attached: %s\n", e->getErrorMessage());
    } catch (...) {
        Sys->verbose("Math driver not attached: unexpected failure\n");
    }
    return 0;
}

// The math plug-ins loaded into the process. Like the shared objects themselves, the set is
// process-wide: loading a plug-in that is already loaded attaches nothing again.
class R_CPUDriverLoader {
public:
    // The folder "yrdriver" beside the program, or $YRDRIVERPATH when that folder does not
    // exist (empty when neither is there).
    static std::string defaultFolder();

    // Loads every yr_math_*.so of the folder in name order; returns how many are attached.
    static int loadFolder(const std::string& folder);
    static int loadAll() { return loadFolder(defaultFolder()); }

    // One plug-in: true when it is attached (now or already). A file that is no plug-in, or
    // whose driver refuses, is logged, closed again and answered false.
    static bool load(const std::string& path);

    // Detaches (unlinking the driver) and closes every plug-in, the last loaded first.
    static void unloadAll();

    static int getLoadedCount();
};

// The math library's initialiser: the program keeps one from before its start-up to after its
// shut-down (in main, not as a static: it loads shared objects). It loads the math plug-ins of
// the default folder and, when it goes, detaches and closes every math plug-in, so no driver
// outlives the program's use of it.
class M_MathInit {
public:
    M_MathInit();
    ~M_MathInit();
    M_MathInit(const M_MathInit&) = delete;
    M_MathInit& operator=(const M_MathInit&) = delete;
};
