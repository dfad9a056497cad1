/*
 * Turns a replaceable nanosecond clock into ages and steps in seconds. Timers read one
 * process-wide source, which R_ManualClock swaps for a hand-driven count; each keeps a start time
 * and its age at the last sample().
 */
#include "yr_core/R_Timer.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace {
int64_t monotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<R_Timer::ClockSource> g_source{&monotonicNow};
std::atomic<int64_t> g_manualNow{0};

int64_t manualNow()
{
    return g_manualNow.load();
}

constexpr double kNanosecondsPerSecond = 1e9;
}

void R_Timer::setClockSource(ClockSource source)
{
    g_source.store(source ? source : &monotonicNow);
}

int64_t R_Timer::now()
{
    return g_source.load()();
}

void R_Timer::reset()
{
    m_start = now();
    m_sampledAge = 0;
}

double R_Timer::ageAt(int64_t time) const
{
    // The subtraction is done in integers, since converting large clock values to double first
    // could lose nanoseconds.
    return static_cast<double>(time - m_start) / kNanosecondsPerSecond;
}

float R_Timer::sample()
{
    const double age = ageAt(now());
    m_delta = static_cast<float>(age - m_sampledAge);
    m_sampledAge = age;
    return m_delta;
}

float R_Timer::getAge() const
{
    return static_cast<float>(ageAt(now()));
}

void R_Timer::setAge(float age)
{
    // m_sampledAge stays as it was, so the next sample() includes the jump; setStep() moves both.
    m_start = now() - std::llround(static_cast<double>(age) * kNanosecondsPerSecond);
}

void R_Timer::setStep(float seconds)
{
    setAge(seconds);
    m_sampledAge = seconds;
    m_delta = seconds;
}

R_ManualClock::R_ManualClock()
{
    // Starts where the real clock stands, so timers made before the swap keep sane ages.
    g_manualNow.store(monotonicNow());
    R_Timer::setClockSource(&manualNow);
}

R_ManualClock::~R_ManualClock()
{
    R_Timer::setClockSource(nullptr);
}

void R_ManualClock::advance(double seconds)
{
    // Advancing by 0.5 adds 500000000 nanoseconds.
    g_manualNow.fetch_add(std::llround(seconds * kNanosecondsPerSecond));
}
