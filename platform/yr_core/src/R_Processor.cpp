/*
 * Finds out the processor's identity, features, cache sizes and clock, and the machine's memory.
 * On x86 detectCpuid asks the cpuid instruction first and turns to the kernel's files for what it
 * leaves open; other targets use those files alone. Cache sources all deliver CacheRecord lists,
 * which summarise adds up into R_ProcessorInfo. A source that cannot answer yields zeros or empty
 * text instead of an error, which is what lets the next one be tried.
 */
#include "R_Processor.h"

#include "yr_core/R_System.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include <sys/sysinfo.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Defined for x86 targets only; elsewhere neither the cpuid code nor the time-stamp counter is
// compiled in.
#define QZ_HAVE_CPUID 1
#endif

namespace {
struct CacheRecord {
    unsigned level;
    enum Type { Data, Instruction, Unified } type;
    unsigned bytes;
};

// "model name   : text" style lines of /proc/cpuinfo and /proc/meminfo.
std::string procField(const char* file, std::string_view key)
{
    // The key is compared as a prefix and the first matching line with a colon wins, so a short
    // key such as "model" would also accept "model name". A file that cannot be opened gives an
    // empty string, like a missing field.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const size_t colon = line.find(':', key.size());
        if (colon == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

std::string trimmed(std::string text)
{
    const size_t start = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// The cache levels as the kernel lists them for the first processor.
std::vector<CacheRecord> sysCaches()
{
    std::vector<CacheRecord> records;
    // The index folders are numbered without gaps, so the first one that cannot be read ends the
    // list.
    for (int index = 0;; ++index) {
        const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream levelFile(folder + "level"), typeFile(folder + "type"), sizeFile(folder + "size");
        unsigned level = 0, size = 0;
        std::string type;
        char unit = 0;
        if (!(levelFile >> level) || !(typeFile >> type) || !(sizeFile >> size))
            break;
        sizeFile >> unit;
        // "32K" reads as 32 and then 'K', giving 32768 bytes. With no suffix, unit stays 0 and the
        // number is taken as bytes.
        const unsigned bytes = size * (unit == 'K' ? 1024u : unit == 'M' ? 1024u * 1024u : 1u);
        const auto kind = type == "Data" ? CacheRecord::Data
                          : type == "Instruction" ? CacheRecord::Instruction
                                                  : CacheRecord::Unified;
        records.push_back({level, kind, bytes});
    }
    return records;
}

void summarise(const std::vector<CacheRecord>& records, R_ProcessorInfo& info)
{
    // Sizes are added, so info must arrive with zeros here. A unified cache counts as data at
    // level 1 and as the level 2 size; level 3 and beyond are dropped.
    for (const CacheRecord& r : records) {
        if (r.level == 1 && r.type != CacheRecord::Instruction)
            info.l1Data += r.bytes;
        if (r.level == 1 && r.type == CacheRecord::Instruction)
            info.l1Instruction += r.bytes;
        if (r.level == 2 && r.type != CacheRecord::Instruction)
            info.l2 += r.bytes;
    }
}

#ifdef QZ_HAVE_CPUID
// The order of the four members matters: detectCpuid copies the whole struct as 16 bytes of brand
// text.
struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

Registers cpuid(unsigned leaf, unsigned subleaf = 0)
{
    Registers r;
    // An unsupported leaf reads as all zeros, so feature bits test as absent and maximum-leaf
    // comparisons fail.
    if (!__get_cpuid_count(leaf, subleaf, &r.a, &r.b, &r.c, &r.d))
        r = {};
    return r;
}

// The deterministic cache parameters (leaf 4 on Intel, 0x8000001D on AMD), one record per
// subleaf until the type field reads "no more caches".
std::vector<CacheRecord> cpuidCaches(unsigned leaf)
{
    std::vector<CacheRecord> records;
    // The bound ends the loop even if a processor never reports the closing type 0.
    for (unsigned sub = 0; sub < 16; ++sub) {
        const Registers r = cpuid(leaf, sub);
        const unsigned type = r.a & 0x1F;
        if (type == 0 || type > 3)
            break;
        // The fields hold each count minus one. Raw values 7, 0, 63 and 63 mean 8 ways, 1
        // partition, 64-byte lines and 64 sets, so 8 * 1 * 64 * 64 = 32768 bytes.
        const unsigned ways = (r.b >> 22) + 1, partitions = ((r.b >> 12) & 0x3FF) + 1;
        const unsigned lineSize = (r.b & 0xFFF) + 1, sets = r.c + 1;
        const auto kind = type == 1 ? CacheRecord::Data : type == 2 ? CacheRecord::Instruction : CacheRecord::Unified;
        records.push_back({(r.a >> 5) & 7, kind, ways * partitions * lineSize * sets});
    }
    return records;
}

void detectCpuid(R_ProcessorInfo& info)
{
    const Registers id = cpuid(0);
    const unsigned maxLeaf = id.a;
    char vendor[13] = {};
    // The vendor text comes in the register order b, d, c; the thirteenth byte stays zero and ends
    // the string.
    std::memcpy(vendor, &id.b, 4);
    std::memcpy(vendor + 4, &id.d, 4);
    std::memcpy(vendor + 8, &id.c, 4);
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        info.vendor = R_System::VendorIntel;
    else if (std::strcmp(vendor, "AuthenticAMD") == 0)
        info.vendor = R_System::VendorAMD;

    if (maxLeaf >= 1) {
        const Registers f = cpuid(1);
        const unsigned baseFamily = (f.a >> 8) & 0xF, baseModel = (f.a >> 4) & 0xF;
        // The extended family counts only when the base field is full: base 15 with extended 8
        // gives 23, while base 6 stays 6.
        info.family = baseFamily == 0xF ? baseFamily + ((f.a >> 20) & 0xFF) : baseFamily;
        // The extended model supplies the upper four bits: in family 6, base 14 with extended 9
        // gives 14 + 144 = 158.
        info.model = baseFamily == 0x6 || baseFamily == 0xF ? baseModel + (((f.a >> 16) & 0xF) << 4) : baseModel;
        if (f.d & (1u << 23))
            info.caps |= R_System::CapsMMX;
        // SSE brings the integer MMX extensions with it.
        if (f.d & (1u << 25))
            info.caps |= R_System::CapsSSE | R_System::CapsMMX2;
    }

    const unsigned maxExtended = cpuid(0x80000000).a;
    if (maxExtended >= 0x80000001 && info.vendor == R_System::VendorAMD) {
        const Registers e = cpuid(0x80000001);
        if (e.d & (1u << 22))
            info.caps |= R_System::CapsMMX2;
        if (e.d & (1u << 31))
            info.caps |= R_System::Caps3DNow;
    }
    if (maxExtended >= 0x80000004) {
        // Three leaves of 16 bytes fill 48 characters, and the last byte remains as the
        // terminator. Padding blanks are trimmed afterwards.
        char brand[49] = {};
        for (unsigned i = 0; i < 3; ++i) {
            const Registers r = cpuid(0x80000002 + i);
            std::memcpy(brand + 16 * i, &r, 16);
        }
        info.brand = trimmed(brand);
    }

    std::vector<CacheRecord> caches;
    if (info.vendor == R_System::VendorIntel && maxLeaf >= 4)
        caches = cpuidCaches(4);
    else if (info.vendor == R_System::VendorAMD && maxExtended >= 0x8000001D)
        caches = cpuidCaches(0x8000001D);
    // The kernel's list is the fallback for other vendors and for processors without the cache
    // leaf.
    if (caches.empty())
        caches = sysCaches();
    if (caches.empty() && info.vendor == R_System::VendorAMD && maxExtended >= 0x80000006) {
        // The older AMD leaves give the sizes in KiB directly.
        const Registers l1 = cpuid(0x80000005), l2 = cpuid(0x80000006);
        // The level 1 sizes sit in the top 8 bits and the level 2 size in the top 16: a field of
        // 64 gives 65536 bytes.
        caches = {{1, CacheRecord::Data, (l1.c >> 24) * 1024u},
                  {1, CacheRecord::Instruction, (l1.d >> 24) * 1024u},
                  {2, CacheRecord::Unified, (l2.c >> 16) * 1024u}};
    }
    summarise(caches, info);
}
#endif
}

R_ProcessorInfo R_detectProcessor()
{
    R_ProcessorInfo info;
#ifdef QZ_HAVE_CPUID
    detectCpuid(info);
#else
    summarise(sysCaches(), info);
#endif
    if (info.brand.empty())
        info.brand = procField("/proc/cpuinfo", "model name");
    return info;
}

double R_measureProcessorSpeed()
{
#ifdef QZ_HAVE_CPUID
    // Long enough that the clock's granularity and the reads themselves stay far below 0.1 %.
    using Clock = std::chrono::steady_clock;
    constexpr auto interval = std::chrono::milliseconds(20);
    const auto start = Clock::now();
    const uint64_t startCount = __rdtsc();
    auto end = start;
    while (end - start < interval)
        end = Clock::now();
    // The counter is read right after the last clock reading, mirroring the start, so both cover
    // nearly the same span: 60,000,000 ticks in 0.02 s make 3e9 Hz. A counter that did not advance
    // falls through to /proc/cpuinfo.
    const uint64_t endCount = __rdtsc();
    const double seconds = std::chrono::duration<double>(end - start).count();
    if (endCount > startCount)
        return static_cast<double>(endCount - startCount) / seconds;
#endif
    const std::string mhz = procField("/proc/cpuinfo", "cpu MHz");
    return mhz.empty() ? 0.0 : std::strtod(mhz.c_str(), nullptr) * 1e6;
}

uint64_t R_totalPhysicalMemory()
{
    struct sysinfo si {};
    if (sysinfo(&si) != 0)
        return 0;
    // Memory is counted in units of mem_unit bytes; widening first keeps the product from
    // overflowing where the field is 32 bits wide.
    return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

uint64_t R_availablePhysicalMemory()
{
    // MemAvailable counts reclaimable caches too, which free memory alone does not.
    const std::string available = procField("/proc/meminfo", "MemAvailable");
    // The field is in kB; strtoull stops at the blank before the unit.
    if (!available.empty())
        return std::strtoull(available.c_str(), nullptr, 10) * 1024u;
    struct sysinfo si {};
    if (sysinfo(&si) != 0)
        return 0;
    return (static_cast<uint64_t>(si.freeram) + si.bufferram) * si.mem_unit;
}
