/*
 * Links a driver after its optional processor check, so a check that raises leaves the list
 * untouched.
 */
#include "yr_core/R_CPUDriver.h"

#include "yr_core/R_System.h"

R_CPUDriver::R_CPUDriver(ProcessorCheck processorCheck)
{
    if (processorCheck)
        processorCheck();
    Sys->linkCPUDriver(this);
}

R_CPUDriver::~R_CPUDriver()
{
    Sys->unlinkCPUDriver(this);
}
