#include "ProcessorSplit.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <link.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace {

std::atomic<CodeSampler*> g_sampler{nullptr};  // the one the signal counts for

bool nameHolds(const char* name, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (std::strstr(name, part))
            return true;
    return false;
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

CodeSampler::CodeSampler(const char* geometryNamePart) : m_geometryName(geometryNamePart)
{
    reset();
}

CodeSampler::~CodeSampler()
{
    pause();
    if (m_event >= 0)
        close(m_event);
    CodeSampler* self = this;
    g_sampler.compare_exchange_strong(self, nullptr);
}

bool CodeSampler::openClock(unsigned periodMicroseconds, bool withKernel)
{
    // The thread's task clock, overflowing every period, each overflow a signal to the thread.
    // An overflow in the kernel is signalled on the way back: the sample is where the thread
    // entered the kernel, which is whose the kernel's work was.
    perf_event_attr clock{};
    clock.size = sizeof clock;
    clock.type = PERF_TYPE_SOFTWARE;
    clock.config = PERF_COUNT_SW_TASK_CLOCK;
    clock.sample_period = uint64_t(periodMicroseconds) * 1000;
    clock.disabled = 1;
    clock.exclude_kernel = withKernel ? 0 : 1;
    clock.exclude_hv = 1;
    m_event = int(syscall(SYS_perf_event_open, &clock, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    m_coversKernel = withKernel && m_event >= 0;
    return m_event >= 0;
}

void CodeSampler::resume(unsigned periodMicroseconds)
{
    if (m_event < 0 || periodMicroseconds != m_period) {
        if (m_event >= 0)
            close(m_event);
        // Unprivileged, a thread may not sample its time in the kernel: then its user time only.
        if (!openClock(periodMicroseconds, true) && !openClock(periodMicroseconds, false))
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
    pause();
    g_sampler = nullptr;  // a signal still pending counts for nobody while the code is read
    m_samples = 0;
    for (std::atomic<unsigned>& count : m_counts)
        count = 0;
    m_code.clear();
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& sampler = *static_cast<CodeSampler*>(data);
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            const Owner owner =
                std::strstr(name, sampler.m_geometryName) ? GEOMETRY
                : nameHolds(name, {"/dri/", "libgallium", "libEGL", "libGL", "libOpenGL", "libglapi", "libLLVM", "libgbm",
                                   "libdrm"})
                    ? GL
                : nameHolds(name, {"libc.so", "libm.so", "libstdc++", "libgcc_s", "ld-linux", "libpthread", "linux-vdso",
                                   "libz.so", "libzstd"})
                    ? SHARED
                    : OWN;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
                    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                    sampler.m_code.push_back({start, start + segment.p_memsz, owner});
                }
            }
            return 0;
        },
        this);
    std::sort(m_code.begin(), m_code.end(), [](const Code& a, const Code& b) { return a.start < b.start; });
    // Binds the unwinder now: the signal finds it resolved.
    _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);
}

CodeShares CodeSampler::shares() const
{
    const unsigned n = samples();
    if (!n)
        return {};
    return {double(m_counts[GEOMETRY].load()) / n, double(m_counts[GL].load()) / n, double(m_counts[OWN].load()) / n};
}

const CodeSampler::Code* CodeSampler::codeAt(uintptr_t address) const
{
    auto after = std::upper_bound(m_code.begin(), m_code.end(), address,
                                  [](uintptr_t a, const Code& code) { return a < code.start; });
    if (after == m_code.begin())
        return nullptr;
    const Code& code = *--after;
    return address < code.end ? &code : nullptr;
}

struct CodeSampler::Unwinding {
    const CodeSampler& sampler;
    uintptr_t interrupted;
    bool pastSignal = false;
    int depth = 0;
    Owner caller = OWN;
};

// The owner of the first caller outside the shared libraries, unwound by the objects' unwind
// tables from the signal through the interrupted function. A caller not found (the stack not
// unwound that far) is the engine's own: shared code counts against the engine unless the
// stack shows otherwise.
CodeSampler::Owner CodeSampler::callerOf(uintptr_t pc) const
{
    Unwinding unwinding{*this, pc};
    _Unwind_Backtrace(
        [](_Unwind_Context* context, void* data) {
            auto& u = *static_cast<Unwinding*>(data);
            const uintptr_t at = _Unwind_GetIP(context);
            if (++u.depth > 64)
                return _URC_END_OF_STACK;
            if (!u.pastSignal) {
                u.pastSignal = at == u.interrupted;
                return _URC_NO_REASON;
            }
            const Owner owner = u.sampler.ownerOfCode(at - 1);  // a return address: its call is before it
            if (owner == SHARED)
                return _URC_NO_REASON;
            u.caller = owner;
            return _URC_END_OF_STACK;
        },
        &unwinding);
    return unwinding.caller;
}

CodeSampler::Owner CodeSampler::ownerOfCode(uintptr_t address) const
{
    const Code* code = codeAt(address);
    // The engine compiles no code: code outside every loaded object is the shaders GL compiled.
    return code ? code->owner : GL;
}

void CodeSampler::onSignal(int, siginfo_t*, void* context)
{
    CodeSampler* sampler = g_sampler.load(std::memory_order_relaxed);
    if (!sampler)
        return;
    const greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    const auto pc = uintptr_t(registers[REG_RIP]);
    Owner owner = sampler->ownerOfCode(pc);
    if (owner == SHARED)
        owner = sampler->callerOf(pc);
    sampler->m_counts[owner].fetch_add(1, std::memory_order_relaxed);
    sampler->m_samples.fetch_add(1, std::memory_order_relaxed);
}
