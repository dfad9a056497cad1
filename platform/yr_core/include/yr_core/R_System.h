#pragma once
// Process-wide runtime services: the log, processor and memory queries, and the list of math
// drivers that the math plug-ins register while they are loaded.

#include <cstdint>

class R_CPUDriver;

class R_System {
public:
    enum Vendor : unsigned { VendorUnknown = 0, VendorIntel = 1, VendorAMD = 2 };
    enum Caps : unsigned { CapsMMX = 0x1, CapsMMX2 = 0x2, Caps3DNow = 0x4, CapsSSE = 0x40 };

    static R_System& instance();

    // Log: printf-style text appended to the log file, by default "yr_core.log" in the user's
    // data folder ($XDG_DATA_HOME or ~/.local/share, then "Korvanta Corporation").
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ceaseVerbose(int cease);  // non-zero stops logging, 0 resumes
    void setLogFile(const char* path);
    const char* getLogFile() const;

    // Assertions (R_ASSERT): a failed one is logged, then raises an R_Exception carrying its
    // text when setAssertionCreatesException(true) was called, else ends the process.
    void setAssertionCreatesException(bool on);
    bool getAssertionCreatesException() const;
    [[noreturn]] void assertionFailed(const char* condition, const char* file, int line);

    // Processor. YR_CPU_VENDOR and YR_CPU_CAPS (decimal or 0x hex) override vendor and caps.
    unsigned getProcessorVendor() const;
    unsigned getProcessorCaps() const;
    // 1 Celeron, 2 Pentium II, 3 Pentium II Xeon, 4 Pentium III, 5 Pentium III Xeon,
    // 6 K6-2, 7 K6-III, 8 K7.
    unsigned getProcessorType() const;
    const char* getProcessorModel() const;
    // The kind (as getProcessorType) of a processor with these vendor and caps, cpuid family and
    // model, and brand text. Today's processors map onto the nearest kind of their line:
    // Intel: a "Celeron" brand 1; a "Xeon" brand 5 with SSE, else 3; other SSE processors 4,
    //   older ones 2.
    // AMD: SSE or the extended MMX (every Athlon and later, every Ryzen and EPYC) 8; family 5
    //   models 9 and 13 (K6-III and III+) 7; any other 6.
    // Other vendors: 3DNow! 6; SSE 4; else 2.
    static unsigned classifyProcessor(unsigned vendor, unsigned caps, unsigned family, unsigned model,
                                      const char* brand);
    double getProcessorSpeed() const;  // Hz, measured once (about 20 ms) and then kept
    unsigned getL1DataCacheSize() const;  // bytes; 0 when unknown
    unsigned getL1CacheSize() const;      // data + instruction, bytes; 0 when unknown
    unsigned getL2CacheSize() const;      // bytes; 0 when unknown

    uint64_t getTotalPhysicalMemory() const;      // bytes
    uint64_t getAvailablePhysicalMemory() const;  // bytes

    // Math driver list. A driver links itself at the head when it is constructed and must be
    // unlinked before its plug-in is unloaded; unlinking the active driver clears it.
    void linkCPUDriver(R_CPUDriver* driver);
    void unlinkCPUDriver(R_CPUDriver* driver);
    unsigned getCPUDriverCount() const;
    R_CPUDriver* getFirstCPUDriver() const;
    R_CPUDriver* getNextCPUDriver(const R_CPUDriver* current) const;  // none at the end
    void setActiveCPUDriver(R_CPUDriver* driver);
    R_CPUDriver* getActiveCPUDriver() const;

    R_System(const R_System&) = delete;
    R_System& operator=(const R_System&) = delete;

private:
    R_System();
    ~R_System();
    struct State;
    State* m_state;
};

extern R_System* const Sys;

// The runtime's initialiser: the program keeps one from before its start-up to after its
// shut-down. Constructing it brings the runtime up whatever the order of static initialisation.
class R_BrastelInit {
public:
    R_BrastelInit();
    R_BrastelInit(const R_BrastelInit&) = delete;
    R_BrastelInit& operator=(const R_BrastelInit&) = delete;
};

#define R_ASSERT(condition) ((condition) ? void(0) : Sys->assertionFailed(#condition, __FILE__, __LINE__))
