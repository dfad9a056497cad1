/*
 * Times named scopes and frames into one registry for the whole process. An R_Profile object takes
 * the time when built and adds the elapsed seconds to its name's entry when destroyed, so nothing
 * shows up for a scope still open. startFrame and endFrame work as a pair beside that, and request
 * and dump read the results.
 */
#include "yr_core/R_Profile.h"

#include "yr_core/R_System.h"
#include "yr_core/R_Timer.h"

#include <map>
#include <new>

namespace {
struct Registry {
    // The transparent comparison lets find take a plain C string without building a std::string.
    std::map<std::string, R_PINFO, std::less<>> entries;
    bool frameOpen = false;
    int64_t frameStart = 0;
    unsigned frames = 0;
    double lastFrame = 0;
};

// Never destroyed, so that scopes closing during exit still find it.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

double secondsBetween(int64_t start, int64_t end)
{
    return static_cast<double>(end - start) / 1e9;
}
}

R_Profile::R_Profile(const char* name) : m_name(name), m_start(R_Timer::now()) {}

R_Profile::~R_Profile()
{
    const double duration = secondsBetween(m_start, R_Timer::now());
    auto& entries = registry().entries;
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        auto it = entries.find(m_name);
        if (it == entries.end())
            it = entries.emplace(m_name, R_PINFO{m_name}).first;
        R_PINFO& entry = it->second;
        entry.last = duration;
        entry.total += duration;
        ++entry.count;
    } catch (const std::bad_alloc&) {
        // Without memory for a new entry the measurement is lost; the caller sees no entry.
    }
}

void R_Profile::startFrame()
{
    Registry& r = registry();
    r.frameOpen = true;
    r.frameStart = R_Timer::now();
}

void R_Profile::endFrame()
{
    Registry& r = registry();
    // An end without a start counts no frame and leaves the last duration alone.
    if (!r.frameOpen)
        return;
    r.frameOpen = false;
    r.lastFrame = secondsBetween(r.frameStart, R_Timer::now());
    ++r.frames;
}

unsigned R_Profile::getFrameCount()
{
    return registry().frames;
}

double R_Profile::getLastFrameDuration()
{
    return registry().lastFrame;
}

const R_PINFO* R_Profile::request(const char* name)
{
    const auto& entries = registry().entries;
    const auto it = entries.find(name);
    // Map nodes do not move, so the pointer holds until this entry is cleared or the profile is
    // reset.
    return it == entries.end() ? nullptr : &it->second;
}

void R_Profile::clearEntry(const char* name)
{
    auto& entries = registry().entries;
    if (const auto it = entries.find(name); it != entries.end())
        entries.erase(it);
}

void R_Profile::reset()
{
    // This also forgets an open frame, so the endFrame that follows does nothing.
    registry() = Registry{};
}

void R_Profile::dump()
{
    const Registry& r = registry();
    Sys->verbose("Profile: %u frames, last %.6f s\n", r.frames, r.lastFrame);
    for (const auto& [name, entry] : r.entries)
        Sys->verbose("  %-24s %8u x, last %.6f s, mean %.6f s\n", name.c_str(), entry.count, entry.last,
                     entry.total / entry.count);
}
