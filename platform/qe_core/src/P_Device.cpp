/*
 * Owns the engine's plug-ins and the lifetime of the drivers they register. Constructing the one
 * device loads the plug-in folder; plug-ins report their drivers through attachPlugin, and the
 * registries are then walked with the first and next methods. Destruction runs in strict order:
 * material infos, driver shutdown, drivers, plug-in code.
 */
#include "qe_core/P_Device.h"

#include "qe_core/P_Material.h"
#include "qe_core/P_StaticBuffers.h"

#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

namespace {
const R_PluginSet::Kind kEnginePlugins = {"Engine plug-in", "qe_", "qedriver", "QEDRIVERPATH",
                                          P_PluginAttachSymbol, P_PluginDetachSymbol};

P_Device* theDevice = nullptr;

// Deletes the newest entries of a driver registry until `count` remain.
template <class Driver>
void deleteNewest(R_DLList<Driver*>& registry, unsigned count)
{
    // The loop ends only because a driver's destructor takes its own entry out of the registry, as
    // P_CPUDriver's does.
    while (registry.count() > count)
        delete *registry.last();
}
}

P_Device::P_Device() : P_Device(defaultFolder()) {}

P_Device::P_Device(const std::string& folder) : m_plugins(kEnginePlugins)
{
    // The check comes before theDevice is set, so a refused second device leaves the first one
    // registered.
    if (theDevice) {
        R_raise("The engine device exists already");
    }
    theDevice = this;
    m_plugins.loadFolder(folder);
}

P_Device::~P_Device()
{
    // Device material infos are made by the drivers' code: they must go while it is still loaded.
    P_Material::releaseDeviceMaterialInfos();
    // Shutdown comes before the drivers are deleted. A failure is only logged, because the
    // teardown below still has to run.
    if (P_Driver::m_initializedDriver) {
        try {
            orOutOfMemory([] { P_Driver::m_initializedDriver->deinit(); });
        } catch (R_Exception* e) {
            Sys->verbose("P_Device: the driver did not deinitialise: %s\n", e->getErrorMessage());
        }
    }
    deleteNewest(P_Driver::registry(), 0);
    deleteNewest(P_CPUDriver::registry(), 0);
    // The drivers' destructors are plug-in code, so unloading has to wait until the last driver is
    // deleted.
    m_plugins.unloadAll();
    theDevice = nullptr;
}

std::string P_Device::defaultFolder()
{
    return R_PluginSet(kEnginePlugins).defaultFolder();
}

P_Driver* P_Device::getFirstDriver() const
{
    P_Driver** entry = P_Driver::registry().first();
    return entry ? *entry : nullptr;
}

P_Driver* P_Device::getNextDriver(const P_Driver* current) const
{
    // A null driver, or one without a registry entry, ends the walk.
    P_Driver** entry = current && current->m_entry ? P_Driver::registry().next(current->m_entry) : nullptr;
    return entry ? *entry : nullptr;
}

P_CPUDriver* P_Device::getFirstCPUDriver() const
{
    P_CPUDriver** entry = P_CPUDriver::registry().first();
    return entry ? *entry : nullptr;
}

P_CPUDriver* P_Device::getNextCPUDriver(const P_CPUDriver* current) const
{
    P_CPUDriver** entry = current && current->m_entry ? P_CPUDriver::registry().next(current->m_entry) : nullptr;
    return entry ? *entry : nullptr;
}

// The first registered geometry driver whose ID equals that of the active math driver wins.
// Without a match the active driver becomes null, so an earlier choice does not survive, and 0 is
// returned.
int P_Device::initMatchingCPUDriver()
{
    P_CPUDriver* match = nullptr;
    if (const R_CPUDriver* math = Sys->getActiveCPUDriver()) {
        for (P_CPUDriver* driver = getFirstCPUDriver(); driver && !match; driver = getNextCPUDriver(driver))
            if (driver->getID() == math->getID())
                match = driver;
        if (!match)
            Sys->verbose("P_Device: no geometry driver for the math driver %s (id %d)\n", math->getName(),
                         static_cast<int>(math->getID()));
    }
    P_CPUDriver::m_activeDriver = match;
    return match ? 1 : 0;
}

void P_Device::resetStaticBuffers()
{
    P_StaticBuffers::reset();
}

int P_Device::attachPlugin(void (*createDrivers)()) noexcept
{
    // The counts mark where to roll back to. If 2 drivers are registered and the plug-in adds 2
    // more before it raises, the registry is cut from 4 back to 2.
    const unsigned drivers = P_Driver::registry().count();
    const unsigned cpuDrivers = P_CPUDriver::registry().count();
    try {
        orOutOfMemory(createDrivers);
        return 1;
    } catch (R_Exception* e) {
        Sys->verbose("Engine plug-in not attached: %s\n", e->getErrorMessage());
    } catch (...) {
        Sys->verbose("Engine plug-in not attached: unexpected failure\n");
    }
    deleteNewest(P_Driver::registry(), drivers);
    deleteNewest(P_CPUDriver::registry(), cpuDrivers);
    return 0;
}
