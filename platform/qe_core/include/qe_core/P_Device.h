#pragma once
// The engine device: made once at start-up, it loads the rendering and geometry plug-ins (the
// qe_*.so files of "qedriver" beside the program, or of $QEDRIVERPATH) and lists the drivers they
// registered. Registered drivers belong to the engine: the device deletes every one of them when
// it goes, before it unloads the plug-ins whose code they run.
//
// A plug-in exports its interface version (yr_core/R_PluginAbi.h) and two C functions, and
// builds its drivers in attach, never in a static initialiser:
//
//   extern "C" const unsigned yrPluginAbiVersion = R_PluginAbiVersion;
//   extern "C" int qeDriverAttach(void) { return P_Device::attachPlugin(createDrivers); }
//   extern "C" void qeDriverDetach(void) {}  // the device has deleted the drivers already
//
// where createDrivers constructs each driver, whose constructor registers it (linkDriver or
// linkCPUDriver).

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Driver.h"

#include "yr_core/R_PluginSet.h"

#include <string>

inline constexpr const char* P_PluginAttachSymbol = "qeDriverAttach";
inline constexpr const char* P_PluginDetachSymbol = "qeDriverDetach";

class P_Device {
public:
    // Loads the plug-ins of defaultFolder(). One device exists at a time (R_Exception otherwise).
    P_Device();
    explicit P_Device(const std::string& folder);
    // Deinitialises the initialised driver, deletes every registered driver and unloads the
    // plug-ins, the last loaded first.
    ~P_Device();
    P_Device(const P_Device&) = delete;
    P_Device& operator=(const P_Device&) = delete;

    // "qedriver" beside the program, or $QEDRIVERPATH when that folder does not exist.
    static std::string defaultFolder();

    // Rendering drivers in the order they registered; none at the end (or for a driver that is
    // not registered).
    P_Driver* getFirstDriver() const;
    P_Driver* getNextDriver(const P_Driver* current) const;
    // Geometry drivers, likewise.
    P_CPUDriver* getFirstCPUDriver() const;
    P_CPUDriver* getNextCPUDriver(const P_CPUDriver* current) const;

    // Binds the geometry driver whose id is the runtime's active math driver's as
    // P_CPUDriver::m_activeDriver. 0, with none bound, when there is no active math driver or no
    // geometry driver of its id.
    int initMatchingCPUDriver();
    // Drops what the batches of the driver used before left in the engine's scratch storage;
    // called between binding the geometry driver and initialising the rendering driver.
    void resetStaticBuffers();

    int getPluginCount() const { return m_plugins.getLoadedCount(); }

    // The body of a plug-in's attach: runs createDrivers and answers 1. When it throws, every
    // driver it registered is deleted again, the reason is logged and the answer is 0, so the
    // refused plug-in leaves nothing behind when it is closed.
    static int attachPlugin(void (*createDrivers)()) noexcept;

private:
    R_PluginSet m_plugins;
};
