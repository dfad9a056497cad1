#pragma once
// Where a thread's processor time goes, for the frame benches: the thread's processor clock,
// and a sampler that interrupts the thread every so much of its processor time and counts the
// interruptions that found it in given shared objects' code. Nothing is added to the program:
// the sampler lives here and runs only while a bench has it started.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <utility>
#include <vector>

// Processor seconds of a thread: in its own code and in the kernel for it.
struct ThreadTimes {
    double user = 0, system = 0;
    double total() const { return user + system; }
    ThreadTimes& operator+=(const ThreadTimes& t);
    ThreadTimes operator-(const ThreadTimes& t) const;
    ThreadTimes operator/(double n) const;
};
// The calling thread's so far.
ThreadTimes threadTimes();

class CodeSampler {
public:
    // The code of the shared objects whose file name holds `namePart`, as loaded now (the
    // engine loads its plug-ins when its device is made: make the sampler after that).
    explicit CodeSampler(const char* namePart);
    ~CodeSampler();
    CodeSampler(const CodeSampler&) = delete;
    CodeSampler& operator=(const CodeSampler&) = delete;

    // Samples the calling thread every `periodMicroseconds` of its processor time until
    // pause; the counts go on from resume to resume until reset. One sampler at a time.
    void resume(unsigned periodMicroseconds = 100);
    void pause();
    void reset();

    // None when the system lets no thread sample itself.
    unsigned samples() const { return m_samples.load(); }
    // The share of the samples that found the thread in the objects' code (0 without samples).
    // The samples see user code only: this is a share of the thread's user time.
    double share() const;

private:
    static void onSignal(int, siginfo_t*, void* context);
    using Range = std::pair<uintptr_t, uintptr_t>;
    std::vector<Range> m_code;
    std::atomic<unsigned> m_samples{0}, m_inside{0};
    int m_event = -1;
    unsigned m_period = 0;
};
