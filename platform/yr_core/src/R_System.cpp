#include "yr_core/R_System.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct R_System::State {
    std::string logPath;
    std::FILE* log = nullptr;
    bool logFailed = false;
    bool ceased = false;
    bool assertionCreatesException = false;

    std::vector<R_CPUDriver*> drivers;  // head first
    R_CPUDriver* activeDriver = nullptr;

    void closeLog()
    {
        if (log)
            std::fclose(log);
        log = nullptr;
        logFailed = false;
    }
};

namespace {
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
}

R_System* const Sys = &R_System::instance();

R_System& R_System::instance()
{
    static R_System system;
    return system;
}

R_System::R_System() : m_state(new State) {}

R_System::~R_System()
{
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
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(s.logPath).parent_path(), ignored);
        s.log = std::fopen(s.logPath.c_str(), "a");
        if (!s.log) {
            // Logging is diagnostics only: a log that cannot be opened must not stop the program.
            s.logFailed = true;
            return;
        }
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(s.log, format, args);
    va_end(args);
    std::fflush(s.log);
}

void R_System::ceaseVerbose(int cease)
{
    m_state->ceased = cease != 0;
}

void R_System::setLogFile(const char* path)
{
    m_state->closeLog();
    m_state->logPath = path ? path : "";
}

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

void R_System::linkCPUDriver(R_CPUDriver* driver)
{
    m_state->drivers.insert(m_state->drivers.begin(), driver);
}

void R_System::unlinkCPUDriver(R_CPUDriver* driver)
{
    auto& list = m_state->drivers;
    list.erase(std::remove(list.begin(), list.end(), driver), list.end());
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
    m_state->activeDriver = driver;
}

R_CPUDriver* R_System::getActiveCPUDriver() const
{
    return m_state->activeDriver;
}
