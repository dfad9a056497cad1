#pragma once
// Timers over one process-wide clock. Every timer, profiling scope and busy-wait of the program
// reads the same clock, so tests replace it (R_ManualClock) and drive time without sleeping.

#include <cstdint>

class R_Timer {
public:
    // Nanoseconds of a monotonic clock; only differences mean anything.
    using ClockSource = int64_t (*)();

    // Null restores the system's monotonic clock.
    static void setClockSource(ClockSource source);
    static int64_t now();

    R_Timer() { reset(); }  // runs from construction

    // Age 0 and the next sample counts from now.
    void reset();
    // Seconds the age advanced since the previous sample (or reset); also kept as the delta.
    float sample();
    float getDelta() const { return m_delta; }
    // Seconds since the last reset (as moved by setAge).
    float getAge() const;
    // Moves the reset point so that the age is now `age`. The next sample measures from the age
    // of the previous sample, so restoring an age read before a stall hides the stall from it.
    void setAge(float age);
    // A step of given length instead of a measured one: age and delta become exactly `seconds`,
    // however far the clock moves meanwhile, so that a fixed-step run steps alike every time.
    void setStep(float seconds);

private:
    double ageAt(int64_t time) const;

    int64_t m_start = 0;
    double m_sampledAge = 0;
    float m_delta = 0;
};

// A clock that moves only when told. It installs itself for its lifetime; one at a time.
class R_ManualClock {
public:
    R_ManualClock();
    ~R_ManualClock();
    R_ManualClock(const R_ManualClock&) = delete;
    R_ManualClock& operator=(const R_ManualClock&) = delete;

    void advance(double seconds);
};
