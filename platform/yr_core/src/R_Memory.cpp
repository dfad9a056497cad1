/*
 * Counted heap for the program: allocate writes the requested size ahead of the payload and adds
 * it to the counters, and release steps back to that header to learn what to subtract before
 * freeing. A block from allocate must therefore go back through release, never straight to free.
 * The counters are atomics, so threads can allocate and release at once.
 * R_REALLOCATE_implementation builds on the same pair, and R_STR is a separate formatting helper
 * with one shared buffer.
 */
#include "yr_core/R_Memory.h"

#include "yr_core/R_Allocation.h"
#include "yr_core/R_System.h"
#include "R_Format.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Each block carries its size in front so that release and the report need no lookup table;
// the header keeps the payload aligned as malloc's own blocks are.
constexpr size_t kHeader = alignof(std::max_align_t);

std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_blocks{0};
std::atomic<size_t> g_peak{0};

void account(size_t size)
{
    const size_t now = g_bytes.fetch_add(size) + size;
    g_blocks.fetch_add(1);
    size_t peak = g_peak.load();
    // A failed exchange reloads peak with the current value, so the loop ends once this thread has
    // stored its figure or another has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void unaccount(size_t size)
{
    g_bytes.fetch_sub(size);
    g_blocks.fetch_sub(1);
}

unsigned char* headerOf(void* block)
{
    return static_cast<unsigned char*>(block) - kHeader;
}
}

void* R_Memory::allocate(size_t size)
{
    // Without this test a size near SIZE_MAX would wrap when the header is added, and malloc would
    // return a tiny block.
    if (size > SIZE_MAX - kHeader)
        throwOutOfMemory();
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!raw)
        throwOutOfMemory();
    std::memcpy(raw, &size, sizeof size);
    account(size);
    return raw + kHeader;
}

void R_Memory::release(void* block)
{
    if (!block)
        return;
    unsigned char* raw = headerOf(block);
    size_t size;
    std::memcpy(&size, raw, sizeof size);
    unaccount(size);
    std::free(raw);
}

void R_Memory::copy(void* destination, const void* source, size_t size)
{
    if (size)
        std::memmove(destination, source, size);
}

size_t R_Memory::bytesInUse()
{
    return g_bytes.load();
}

void R_Memory::dump()
{
    Sys->verbose("Memory: %zu blocks, %zu bytes in use, peak %zu bytes\n", g_blocks.load(),
                 g_bytes.load(), g_peak.load());
}

void* R_REALLOCATE_implementation(void* block, size_t oldSize, size_t newSize)
{
    // The old block is released only after the copy. If allocate throws, it is still intact and
    // still the caller's.
    void* grown = R_Memory::allocate(newSize);
    if (block) {
        R_Memory::copy(grown, block, std::min(oldSize, newSize));
        R_Memory::release(block);
    }
    return grown;
}

const char* R_STR(const char* format, ...)
{
    // The text lives until the next call, which overwrites it, so two results cannot be used in
    // one expression.
    static std::string text;
    va_list args;
    va_start(args, format);
    text = R_formatV(format, args);
    va_end(args);
    return text.c_str();
}
