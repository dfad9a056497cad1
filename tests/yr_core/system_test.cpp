/*
 * Checks the process-wide Sys object against the host machine: processor identity, cache, memory
 * and speed figures, and what a failed assertion does. The processor tests steer it through
 * environment variables, which works because Sys reads them again at each query. ScopedEnv undoes
 * those changes at scope exit, and the assertion test resets the log file and assertion mode by
 * hand, since Sys outlives each test.
 */
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// Sets (or, with null, removes) an environment variable for one scope.
class ScopedEnv {
public:
    // Keeps the name pointer without copying it, so the name must outlive the object; string
    // literals do.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv or unsetenv runs, as either may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        // Tells a variable set to "" from an absent one; m_old is empty in both cases.
        m_had = std::getenv(name) != nullptr;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};
}

TEST(System, OverridesMakeANonIntelProcessorWithoutSse)
{
    ScopedEnv vendor("YR_CPU_VENDOR", "2");
    ScopedEnv caps("YR_CPU_CAPS", "0");
    EXPECT_EQ(Sys->getProcessorVendor(), 2u);
    EXPECT_EQ(Sys->getProcessorCaps() & R_System::CapsSSE, 0u);
    EXPECT_EQ(Sys->getProcessorCaps(), 0u);
    // Only vendor and capabilities are overridden, so 6 has to come out whatever family and model
    // the host has.
    EXPECT_EQ(Sys->getProcessorType(), 6u);
}

TEST(System, OverrideValuesAreReadAtEachQuery)
{
    struct Case {
        const char* text;
        bool taken;
        unsigned value;
    };
    // The whole text must be a number that fits: "0x45" gives 69, but "12abc" is rejected rather
    // than read as 12, and 99999999999 exceeds 32 bits.
    const Case cases[] = {{"0x45", true, 0x45}, {"64", true, 64}, {"0X4", true, 4},
                          {"sse", false, 0},    {"", false, 0},   {"0x", false, 0},
                          {"-1", false, 0},     {"12abc", false, 0}, {"99999999999", false, 0}};
    unsigned detected;
    {
        // Removes any value inherited from the caller's environment, so the baseline is the
        // detected one that rejected texts must fall back to.
        ScopedEnv none("YR_CPU_CAPS", nullptr);
        detected = Sys->getProcessorCaps();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedEnv caps("YR_CPU_CAPS", c.text);
        EXPECT_EQ(Sys->getProcessorCaps(), c.taken ? c.value : detected);
    }
}

TEST(System, ProcessorKinds)
{
    using S = R_System;
    struct Case {
        unsigned vendor, caps, family, model;
        const char* brand;
        unsigned kind;
    };
    // Neighbouring rows isolate one input. Intel family 6 model 5 gives 3 or 2 depending on the
    // brand alone, and AMD family 5 gives 7 for models 9 and 13 but 6 for model 8. The last row
    // passes a null brand.
    const Case cases[] = {
        {S::VendorIntel, 0x43, 6, 183, "13th Gen Intel(R) Core(TM) i7-13700K", 4},
        {S::VendorIntel, 0x43, 6, 85, "Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz", 5},
        {S::VendorIntel, 0x01, 6, 5, "Intel(R) Xeon(TM)", 3},
        {S::VendorIntel, 0x43, 6, 156, "Intel(R) Celeron(R) N5105 @ 2.00GHz", 1},
        {S::VendorIntel, 0x01, 6, 5, "", 2},
        {S::VendorAMD, 0x43, 25, 33, "AMD Ryzen 7 5800X 8-Core Processor", 8},
        {S::VendorAMD, 0x07, 6, 4, "AMD Athlon(tm) Processor", 8},
        {S::VendorAMD, 0x05, 5, 9, "AMD-K6(tm) 3D+ Processor", 7},
        {S::VendorAMD, 0x05, 5, 13, "AMD-K6(tm)-III+", 7},
        {S::VendorAMD, 0x05, 5, 8, "AMD-K6(tm) 3D processor", 6},
        {S::VendorAMD, 0x00, 25, 1, "AMD EPYC", 6},
        {S::VendorUnknown, 0x05, 6, 7, "VIA Samuel 2", 6},
        {S::VendorUnknown, 0x43, 7, 59, "ZHAOXIN KaiXian", 4},
        {S::VendorUnknown, 0x00, 5, 0, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand ? c.brand : "(none)");
        EXPECT_EQ(R_System::classifyProcessor(c.vendor, c.caps, c.family, c.model, c.brand), c.kind);
    }
}

TEST(System, MachineFiguresArePlausible)
{
    EXPECT_NE(std::string(Sys->getProcessorModel()), "");
    const unsigned l1Data = Sys->getL1DataCacheSize();
    EXPECT_LE(l1Data, Sys->getL1CacheSize());
    // Zero is accepted as a data cache size, so the lower bound applies only to a nonzero one.
    if (l1Data) {
        EXPECT_GE(l1Data, 4096u);
    }

    const uint64_t total = Sys->getTotalPhysicalMemory();
    EXPECT_GT(total, 64ull << 20);
    EXPECT_LE(Sys->getAvailablePhysicalMemory(), total);

    // Measured once, then kept.
    const double speed = Sys->getProcessorSpeed();
    EXPECT_GT(speed, 1e8);
    EXPECT_LT(speed, 1e11);
    // Exact comparison of doubles holds only because the second call returns the stored result.
    EXPECT_EQ(Sys->getProcessorSpeed(), speed);
}

// Unlinking a driver that was never linked breaks the driver list's invariant: one of the
// runtime's assertions.
TEST(System, AssertionsRaiseAnExceptionWhenAskedElseEndTheProcess)
{
    int notADriver = 0;
    R_CPUDriver* const stranger = reinterpret_cast<R_CPUDriver*>(&notADriver);
    // Runs in a child process, so this one survives with Sys unchanged. It must precede the switch
    // to exceptions, which would stop the process from ending. The pattern is a regular
    // expression, hence the escaped parentheses.
    EXPECT_DEATH(Sys->unlinkCPUDriver(stranger), "Assertion failed: m_state->linked\\(driver\\)");

    const std::string previousLog = Sys->getLogFile();
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "qz_assertion_test.log";
    // A leftover from an earlier run would upset the exact comparison of the log's contents.
    std::filesystem::remove(log);
    Sys->setLogFile(log.c_str());
    Sys->setAssertionCreatesException(true);
    // Stays in place if nothing is thrown, which makes the prefix check below fail.
    std::string message = "(nothing thrown)";
    try {
        Sys->unlinkCPUDriver(stranger);
    } catch (R_Exception* e) {
        message = e->getErrorMessage();
    }
    Sys->setAssertionCreatesException(false);
    Sys->setLogFile(previousLog.c_str());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the line number open.
    EXPECT_EQ(message.rfind("Assertion failed: m_state->linked(driver) (R_System.cpp, line ", 0), 0u) << message;
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    EXPECT_EQ(logged.str(), message + "\n");
    std::filesystem::remove(log);
}
