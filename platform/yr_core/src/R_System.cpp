/*
 * Keeps the process-wide services behind one object built on first use: a diagnostics log,
 * assertion failure, processor facts and the list of CPU drivers. Their data lives in a State that
 * the object owns. The log opens at the first message, while detection and the speed measurement
 * run once each when first asked for. Vendor and caps pass through environment overrides before
 * the processor type is derived from them, so an override changes the type too. Failed assertions
 * and rejected overrides both report through the log.
 */
#include "yr_core/R_System.h"

#include "yr_core/R_Exception.h"

#include "R_Processor.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct R_System::State {
    std::string logPath;
    std::FILE* log = nullptr;
    bool logFailed = false;
    bool ceased = false;
    bool assertionCreatesException = false;

    // The once flags make concurrent first callers wait for a single run; after that processor and
    // speed are only read.
    std::once_flag processorDetected;
    R_ProcessorInfo processor;
    std::once_flag speedMeasured;
    double speed = 0;
    std::string rejectedOverride;  // the last bad override logged, so it is logged once

    const R_ProcessorInfo& detected()
    {
        std::call_once(processorDetected, [this] { processor = R_detectProcessor(); });
        return processor;
    }

    // The pointers are borrowed: unlinking erases an entry and does not delete the driver.
    // activeDriver is null or one of these entries.
    std::vector<R_CPUDriver*> drivers;  // head first
    R_CPUDriver* activeDriver = nullptr;
    bool linked(const R_CPUDriver* driver) const;

    // Clearing logFailed lets verbose() try again after setLogFile() has given another path.
    void closeLog()
    {
        if (log)
            std::fclose(log);
        log = nullptr;
        logFailed = false;
    }
};

namespace {
// XDG_DATA_HOME wins, then HOME, then the temporary folder. A variable that is set but empty
// counts as unset.
std::string defaultLogPath()
{
    std::filesystem::path folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folder = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".local/share";
    else
        folder = std::filesystem::temp_directory_path();
    return (folder / "Korvanta Corporation" / "yr_core.log").string();
}

// Accepts the whole text or nothing, and leaves value untouched on failure. "0x1F" gives 31; "010"
// gives 10, because without the prefix the base is fixed at 10 and a leading zero does not mean
// octal.
bool parseOverride(const char* text, unsigned& value)
{
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    // strtoul would skip a leading space and accept a sign, turning "-1" into a huge number, so
    // these are refused first. An empty text, or "0x" with nothing after it, stops here too.
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ')
        return false;
    char* end = nullptr;
    // strtoul leaves errno unchanged on success, so an old ERANGE would make a good value look
    // like an overflow.
    errno = 0;
    const unsigned long parsed = std::strtoul(digits, &end, hex ? 16 : 10);
    // Where unsigned long has 64 bits, 0x100000000 parses without ERANGE; the explicit limit
    // rejects it before the narrowing cast.
    if (*end != '\0' || errno == ERANGE || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<unsigned>(parsed);
    return true;
}
}

R_System* const Sys = &R_System::instance();

R_System& R_System::instance()
{
    // Built at the first call, so static initializers in other files can use instance() even
    // before Sys has been set.
    static R_System system;
    return system;
}

R_System::R_System() : m_state(new State) {}

// The system is complete before this constructor ends, so a static object of this type is
// destroyed before the system is.
R_BrastelInit::R_BrastelInit()
{
    R_System::instance();
}

R_System::~R_System()
{
    // Deleting State does not close the file, so that has to happen first.
    m_state->closeLog();
    delete m_state;
}

void R_System::verbose(const char* format, ...)
{
    State& s = *m_state;
    if (s.ceased || s.logFailed)
        return;
    if (!s.log) {
        if (s.logPath.empty())
            s.logPath = defaultLogPath();
        // The error can be dropped because a folder that could not be made shows up as a failed
        // fopen below.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(s.logPath).parent_path(), ignored);
        s.log = std::fopen(s.logPath.c_str(), "a");
        if (!s.log) {
            // Logging is diagnostics only: a log that cannot be opened must not stop the program.
            s.logFailed = true;
            return;
        }
        // A line reaches the file as soon as it ends (a crash keeps every finished line), not
        // each fragment of it: material validation writes a line in up to four pieces.
        std::setvbuf(s.log, nullptr, _IOLBF, BUFSIZ);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(s.log, format, args);
    va_end(args);
}

void R_System::ceaseVerbose(int cease)
{
    m_state->ceased = cease != 0;
}

// Stores the path without opening it; the next verbose() does that. Null selects the default path
// again.
void R_System::setLogFile(const char* path)
{
    m_state->closeLog();
    m_state->logPath = path ? path : "";
}

// The pointer refers to the stored string, so it must not be kept across a call to setLogFile().
const char* R_System::getLogFile() const
{
    if (m_state->logPath.empty())
        m_state->logPath = defaultLogPath();
    return m_state->logPath.c_str();
}

void R_System::setAssertionCreatesException(bool on)
{
    m_state->assertionCreatesException = on;
}

bool R_System::getAssertionCreatesException() const
{
    return m_state->assertionCreatesException;
}

// Logs before choosing how to end, because neither ending carries on with the caller's next
// statement: R_throw if exceptions are enabled, otherwise stderr and abort. Only the part of file
// after the last '/' is reported.
void R_System::assertionFailed(const char* condition, const char* file, int line)
{
    const char* slash = std::strrchr(file, '/');
    R_Exception failure;
    failure.setError("Assertion failed: %s (%s, line %d)", condition, slash ? slash + 1 : file, line);
    verbose("%s\n", failure.getErrorMessage());
    if (m_state->assertionCreatesException)
        R_throw(failure);
    std::fprintf(stderr, "%s\n", failure.getErrorMessage());
    std::abort();
}

// Read at each query, so that tests can switch them with setenv. A value that is not a number is
// ignored (with one log line) rather than taken as 0.
static unsigned overridden(std::string& rejected, const char* name, unsigned detected)
{
    const char* text = std::getenv(name);
    if (!text)
        return detected;
    unsigned value;
    if (parseOverride(text, value))
        return value;
    const std::string entry = std::string(name) + "=" + text;
    if (entry != rejected) {
        rejected = entry;
        R_System::instance().verbose("%s=\"%s\" is not a decimal or 0x hexadecimal number; ignored\n", name, text);
    }
    return detected;
}

unsigned R_System::getProcessorVendor() const
{
    return overridden(m_state->rejectedOverride, "YR_CPU_VENDOR",
                      m_state->detected().vendor);
}

unsigned R_System::getProcessorCaps() const
{
    return overridden(m_state->rejectedOverride, "YR_CPU_CAPS",
                      m_state->detected().caps);
}

// Works from its arguments alone and returns a type from 1 to 8. For example, VendorAMD without
// SSE or MMX2 gives 7 for family 5, model 13, and 6 for family 5, model 8.
unsigned R_System::classifyProcessor(unsigned vendor, unsigned caps, unsigned family, unsigned model,
                                     const char* brand)
{
    const bool sse = caps & CapsSSE;
    switch (vendor) {
    case VendorIntel:
        // The brand is checked before the capabilities, so a Celeron is type 1 with or without
        // SSE. A null brand skips both name checks.
        if (brand && std::strstr(brand, "Celeron"))
            return 1;
        if (brand && std::strstr(brand, "Xeon"))
            return sse ? 5 : 3;
        return sse ? 4 : 2;
    case VendorAMD:
        if (caps & (CapsSSE | CapsMMX2))
            return 8;
        return family == 5 && (model == 9 || model == 13) ? 7 : 6;
    default:
        // For other vendors 3DNow! decides first, giving 6 even when SSE is present.
        if (caps & Caps3DNow)
            return 6;
        return sse ? 4 : 2;
    }
}

unsigned R_System::getProcessorType() const
{
    const R_ProcessorInfo& p = m_state->detected();
    // Vendor and caps can be overridden, but family, model and brand stay as detected, so an
    // overridden vendor is classified with the real processor's family and model.
    return classifyProcessor(getProcessorVendor(), getProcessorCaps(), p.family, p.model, p.brand.c_str());
}

const char* R_System::getProcessorModel() const
{
    const std::string& brand = m_state->detected().brand;
    return brand.empty() ? "Unknown processor" : brand.c_str();
}

double R_System::getProcessorSpeed() const
{
    std::call_once(m_state->speedMeasured, [this] { m_state->speed = R_measureProcessorSpeed(); });
    return m_state->speed;
}

unsigned R_System::getL1DataCacheSize() const
{
    return m_state->detected().l1Data;
}

unsigned R_System::getL1CacheSize() const
{
    const R_ProcessorInfo& p = m_state->detected();
    return p.l1Data + p.l1Instruction;
}

unsigned R_System::getL2CacheSize() const
{
    return m_state->detected().l2;
}

uint64_t R_System::getTotalPhysicalMemory() const
{
    return R_totalPhysicalMemory();
}

uint64_t R_System::getAvailablePhysicalMemory() const
{
    return R_availablePhysicalMemory();
}

bool R_System::State::linked(const R_CPUDriver* driver) const
{
    return std::find(drivers.begin(), drivers.end(), driver) != drivers.end();
}

void R_System::linkCPUDriver(R_CPUDriver* driver)
{
    R_ASSERT(driver && !m_state->linked(driver));
    // The newest driver becomes the head: linking A and then B enumerates B, A.
    m_state->drivers.insert(m_state->drivers.begin(), driver);
}

void R_System::unlinkCPUDriver(R_CPUDriver* driver)
{
    R_ASSERT(m_state->linked(driver));
    auto& list = m_state->drivers;
    list.erase(std::remove(list.begin(), list.end(), driver), list.end());
    // Otherwise getActiveCPUDriver() would keep returning a driver that has left the list.
    if (m_state->activeDriver == driver)
        m_state->activeDriver = nullptr;
}

unsigned R_System::getCPUDriverCount() const
{
    return static_cast<unsigned>(m_state->drivers.size());
}

R_CPUDriver* R_System::getFirstCPUDriver() const
{
    return m_state->drivers.empty() ? nullptr : m_state->drivers.front();
}

// Looks current up afresh, so no iterator has to survive linking or unlinking between calls. Null
// means either that current was the last driver or that it is not linked.
R_CPUDriver* R_System::getNextCPUDriver(const R_CPUDriver* current) const
{
    const auto& list = m_state->drivers;
    auto it = std::find(list.begin(), list.end(), current);
    if (it == list.end() || ++it == list.end())
        return nullptr;
    return *it;
}

void R_System::setActiveCPUDriver(R_CPUDriver* driver)
{
    R_ASSERT(!driver || m_state->linked(driver));
    m_state->activeDriver = driver;
}

R_CPUDriver* R_System::getActiveCPUDriver() const
{
    return m_state->activeDriver;
}
