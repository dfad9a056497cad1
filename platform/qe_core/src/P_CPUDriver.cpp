#include "qe_core/P_CPUDriver.h"

P_CPUDriver* P_CPUDriver::m_activeDriver = nullptr;

R_DLList<P_CPUDriver*>& P_CPUDriver::registry()
{
    // Never destroyed: a driver may outlive the static objects of this library.
    static auto* drivers = new R_DLList<P_CPUDriver*>;
    return *drivers;
}

P_CPUDriver::~P_CPUDriver()
{
    if (m_activeDriver == this)
        m_activeDriver = nullptr;
    if (m_entry)
        registry().remove(m_entry);
}

void P_CPUDriver::linkCPUDriver(const char* name, R_CPUDriver::CPUID id)
{
    m_name = name ? name : "";
    m_id = id;
    if (!m_entry)
        m_entry = registry().append(this);
}
