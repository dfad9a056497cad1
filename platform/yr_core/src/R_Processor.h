#pragma once
// Processor and memory detection behind R_System (cpuid, /sys, /proc).

#include <cstdint>
#include <string>

struct R_ProcessorInfo {
    unsigned vendor = 0;  // R_System::Vendor
    unsigned caps = 0;    // R_System::Caps bits
    unsigned family = 0;  // with the extended family added
    unsigned model = 0;   // with the extended model added
    std::string brand;    // the processor's own name, "" when it gives none
    unsigned l1Data = 0;  // bytes; 0 when unknown
    unsigned l1Instruction = 0;
    unsigned l2 = 0;
};

R_ProcessorInfo R_detectProcessor();

// Clock in Hz, counted on the time-stamp counter over a short interval of the monotonic clock;
// from /proc/cpuinfo where there is no counter; 0 when neither answers.
double R_measureProcessorSpeed();

// Total and available physical memory in bytes.
uint64_t R_totalPhysicalMemory();
uint64_t R_availablePhysicalMemory();
