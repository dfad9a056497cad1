#include "ProcessorSplit.h"

#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

CodeSampler* g_sampler = nullptr;  // the one the signal counts for

struct Search {
    const char* namePart;
    std::vector<std::pair<uintptr_t, uintptr_t>>* code;
};

int collectCode(dl_phdr_info* info, size_t, void* data)
{
    const auto& search = *static_cast<Search*>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, search.namePart))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            search.code->emplace_back(start, start + segment.p_memsz);
        }
    }
    return 0;
}

}  // namespace

ThreadTimes& ThreadTimes::operator+=(const ThreadTimes& t)
{
    user += t.user;
    system += t.system;
    return *this;
}

ThreadTimes ThreadTimes::operator-(const ThreadTimes& t) const
{
    return {user - t.user, system - t.system};
}

ThreadTimes ThreadTimes::operator/(double n) const
{
    return {user / n, system / n};
}

ThreadTimes threadTimes()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

CodeSampler::CodeSampler(const char* namePart)
{
    Search search{namePart, &m_code};
    dl_iterate_phdr(collectCode, &search);
}

CodeSampler::~CodeSampler()
{
    pause();
    if (m_event >= 0)
        close(m_event);
    if (g_sampler == this)
        g_sampler = nullptr;
}

void CodeSampler::resume(unsigned periodMicroseconds)
{
    if (m_event < 0 || periodMicroseconds != m_period) {
        if (m_event >= 0)
            close(m_event);
        // The thread's task clock, overflowing every period, each overflow a signal to the thread.
        perf_event_attr clock{};
        clock.size = sizeof clock;
        clock.type = PERF_TYPE_SOFTWARE;
        clock.config = PERF_COUNT_SW_TASK_CLOCK;
        clock.sample_period = uint64_t(periodMicroseconds) * 1000;
        clock.disabled = 1;
        clock.exclude_kernel = 1;
        clock.exclude_hv = 1;
        m_event = int(syscall(SYS_perf_event_open, &clock, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (m_event < 0)
            return;
        m_period = periodMicroseconds;
        struct sigaction action{};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, nullptr);
        const f_owner_ex owner{F_OWNER_TID, pid_t(syscall(SYS_gettid))};
        fcntl(m_event, F_SETOWN_EX, &owner);
        fcntl(m_event, F_SETSIG, SIGPROF);
        fcntl(m_event, F_SETFL, O_ASYNC);
    }
    g_sampler = this;
    ioctl(m_event, PERF_EVENT_IOC_ENABLE, 0);
}

void CodeSampler::pause()
{
    if (m_event >= 0)
        ioctl(m_event, PERF_EVENT_IOC_DISABLE, 0);
}

void CodeSampler::reset()
{
    m_samples = 0;
    m_inside = 0;
}

double CodeSampler::share() const
{
    const unsigned n = samples();
    return n ? double(m_inside.load()) / double(n) : 0.0;
}

void CodeSampler::onSignal(int, siginfo_t*, void* context)
{
    CodeSampler* sampler = g_sampler;
    if (!sampler)
        return;
    const auto at = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    sampler->m_samples.fetch_add(1, std::memory_order_relaxed);
    for (const Range& range : sampler->m_code)
        if (at >= range.first && at < range.second) {
            sampler->m_inside.fetch_add(1, std::memory_order_relaxed);
            return;
        }
}
