#pragma once
// Where a thread's processor time goes, for the frame benches: the thread's processor clock,
// and a sampler that interrupts the thread every so much of its processor time and sorts the
// interruptions by whose code they found it in: the geometry plug-in's, the GL implementation's
// or the engine's own. Nothing is added to the program: the sampler lives here and runs only
// while a bench has it started.

#include <atomic>
#include <csignal>
#include <cstdint>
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

// The shares of a thread's sampled processor time, summing to 1 (all 0 without samples).
struct CodeShares {
    double geometry = 0;
    double gl = 0;   // the GL implementation's libraries and the shaders it compiled
    double own = 0;  // everything else: the program, its libraries, the device layer, other plug-ins
};

class CodeSampler {
public:
    // The geometry plug-in's objects are those whose file name holds `geometryNamePart`.
    explicit CodeSampler(const char* geometryNamePart);
    ~CodeSampler();
    CodeSampler(const CodeSampler&) = delete;
    CodeSampler& operator=(const CodeSampler&) = delete;

    // Samples the calling thread every `periodMicroseconds` of its processor time until
    // pause; the counts go on from resume to resume until reset. One sampler at a time.
    void resume(unsigned periodMicroseconds = 100);
    void pause();
    // The counts to zero and the code of the objects loaded now read anew: call it after the
    // engine has loaded its plug-ins.
    void reset();

    // None when the system lets no thread sample itself.
    unsigned samples() const { return m_samples.load(); }
    CodeShares shares() const;
    // Whether the samples saw the thread's time in the kernel too (each then counts where the
    // thread entered it): the shares are of its whole processor time, else of its user time.
    bool coversKernel() const { return m_coversKernel; }

private:
    // SHARED: libraries both sides call (the C and C++ runtimes): the caller decides.
    enum Owner : uint8_t { GEOMETRY, GL, OWN, SHARED };
    struct Code {
        uintptr_t start, end;
        Owner owner;
    };
    static void onSignal(int, siginfo_t*, void* context);
    bool openClock(unsigned periodMicroseconds, bool withKernel);
    struct Unwinding;
    const Code* codeAt(uintptr_t address) const;
    Owner ownerOfCode(uintptr_t address) const;
    Owner callerOf(uintptr_t pc) const;

    const char* m_geometryName;
    std::vector<Code> m_code;  // sorted by start
    std::atomic<unsigned> m_samples{0};
    std::atomic<unsigned> m_counts[SHARED] = {};  // of GEOMETRY, GL and OWN
    int m_event = -1;
    unsigned m_period = 0;
    bool m_coversKernel = false;
};
