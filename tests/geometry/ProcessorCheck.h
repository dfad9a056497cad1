#pragma once
// The processor check of a geometry driver: on each presented processor (YR_CPU_VENDOR,
// YR_CPU_CAPS) whether its constructor accepts it or refuses with the no-capabilities message,
// and whether the plug-ins of the program folder then register a geometry driver of its id.

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Device.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

struct PresentedProcessor {
    const char* what;
    const char* vendor;
    const char* caps;
    bool accepted;
};

template <class Driver>
void expectProcessorCheck(std::initializer_list<PresentedProcessor> processors, R_CPUDriver::CPUID id,
                          const char* name)
{
    for (const PresentedProcessor& c : processors) {
        setenv("YR_CPU_VENDOR", c.vendor, 1);
        setenv("YR_CPU_CAPS", c.caps, 1);
        bool constructed = false;
        try {
            Driver driver;
            constructed = true;
        } catch (R_Exception* e) {
            EXPECT_STREQ(e->getErrorMessage(), "Processor has no capabilities to use these optimizations") << c.what;
        }
        EXPECT_EQ(constructed, c.accepted) << c.what;

        P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
        const P_CPUDriver* found = nullptr;
        for (P_CPUDriver* d = device.getFirstCPUDriver(); d; d = device.getNextCPUDriver(d))
            if (d->getID() == id)
                found = d;
        EXPECT_EQ(found != nullptr, c.accepted) << c.what;
        if (found) {
            EXPECT_STREQ(found->getName(), name);
        }
    }
    // The processor the geometry harness presents.
    setenv("YR_CPU_VENDOR", "1", 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
}
