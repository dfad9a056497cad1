#pragma once
// The geometry driver: the engine's transformation and clipping pipelines for one processor
// family, each living in a geometry plug-in. A plug-in's driver registers itself under the id of
// the math driver it works with (R_CPUDriver::CPUID), and the engine device binds the one whose
// id matches the runtime's active math driver (P_Device::initMatchingCPUDriver).

#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_DLList.h"

#include <string>

class P_CPUDriver {
public:
    P_CPUDriver(const P_CPUDriver&) = delete;
    P_CPUDriver& operator=(const P_CPUDriver&) = delete;
    // Unregisters the driver, and unbinds it when it is the active one.
    virtual ~P_CPUDriver();

    const char* getName() const { return m_name.c_str(); }  // for display only
    R_CPUDriver::CPUID getID() const { return m_id; }

    // The geometry driver bound to the active math driver; none before the first binding.
    static P_CPUDriver* m_activeDriver;

protected:
    P_CPUDriver() = default;
    // Registers the driver with the engine, which owns it from then on. The name is copied.
    void linkCPUDriver(const char* name, R_CPUDriver::CPUID id);

private:
    friend class P_Device;
    // Registered drivers, oldest first.
    static R_DLList<P_CPUDriver*>& registry();

    std::string m_name;
    R_CPUDriver::CPUID m_id = R_CPUDriver::CPUID{};
    P_CPUDriver** m_entry = nullptr;  // the driver's place in the engine's list while registered
};
