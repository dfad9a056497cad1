#include "scene/keyframe/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace KF {
namespace {

// A few threads: a scene's largest meshes bound what more would give, and the program's other
// threads keep their cores.
constexpr unsigned MAX_THREADS = 4;

// Fewer calls than this stay on the caller. In Game 1's load, loops over a few meshes held 2 ms
// of the 61 ms of per-mesh work, and every shared loop costs wake-ups and a wait for its slowest
// call (a long one when a worker loses its core on a busy machine).
constexpr size_t MIN_SHARED = 8;

thread_local bool insideWork = false;

// The cores this process may run on (a narrowed affinity counts), at least one.
unsigned usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Loop {
    Loop(size_t n, const std::function<void(size_t)>& w) : count(n), work(w) {}

    size_t count;
    const std::function<void(size_t)>& work;
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    size_t failedIndex = SIZE_MAX;
    std::exception_ptr failure;

    void takeTurns()
    {
        const bool outer = insideWork;
        insideWork = true;
        for (size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (i < failedIndex) {
                    failedIndex = i;
                    failure = std::current_exception();
                }
            }
        }
        insideWork = outer;
    }
};

class Pool {
public:
    Pool()
    {
        for (unsigned t = 1; t < std::min(usableCores(), MAX_THREADS); ++t)
            m_workers.emplace_back([this] { serve(); });
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }

    bool hasWorkers() const { return !m_workers.empty(); }
    std::mutex& callers() { return m_callers; }

    // The caller holds callers().
    void run(Loop& loop)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_loop = &loop;
            ++m_round;
        }
        m_wake.notify_all();
        loop.takeTurns();
        // No worker may still hold the loop when it goes out of scope.
        std::unique_lock<std::mutex> lock(m_lock);
        m_loop = nullptr;
        m_idle.wait(lock, [this] { return m_busy == 0; });
    }

private:
    void serve()
    {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || (m_loop && m_round != seen); });
            if (m_stopping)
                return;
            seen = m_round;
            Loop& loop = *m_loop;
            ++m_busy;
            lock.unlock();
            loop.takeTurns();
            lock.lock();
            if (--m_busy == 0)
                m_idle.notify_all();
        }
    }

    std::vector<std::thread> m_workers;
    std::mutex m_callers;
    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    Loop* m_loop = nullptr;
    unsigned long m_round = 0;
    unsigned m_busy = 0;
    bool m_stopping = false;
};

Pool& pool()
{
    static Pool threads;
    return threads;
}

}  // namespace

void parallelFor(size_t count, const std::function<void(size_t)>& work)
{
    Loop loop(count, work);
    Pool& threads = pool();
    std::unique_lock<std::mutex> alone(threads.callers(), std::try_to_lock);
    if (count < MIN_SHARED || insideWork || !alone.owns_lock() || !threads.hasWorkers())
        loop.takeTurns();
    else
        threads.run(loop);
    if (loop.failure)
        std::rethrow_exception(loop.failure);
}

}  // namespace KF
