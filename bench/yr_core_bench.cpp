// CRC-32 throughput of the runtime against a plain bitwise reference in the same run; script
// reading of large hostile shapes against a 10 KB script of the same shape (time per byte: the
// reader must stay linear, so the large cases should be within 2x of the small ones).
#include "yr_core/R_Crc32.h"
#include "yr_core/R_Script.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
uint32_t bitwiseCrc32(const unsigned char* data, size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

std::vector<unsigned char> sample()
{
    std::vector<unsigned char> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 131u + 7u);
    return bytes;
}

void BM_RuntimeCrc32(benchmark::State& state)
{
    const auto bytes = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(R_crc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RuntimeCrc32);

void BM_ReferenceBitwiseCrc32(benchmark::State& state)
{
    const auto bytes = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(bitwiseCrc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReferenceBitwiseCrc32);

// One block of distinct keys, about `bytes` long.
std::string keyScript(size_t bytes)
{
    std::string text = "[keys]\n{\n";
    char line[64];
    for (unsigned i = 0; text.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "Key%07u = %u\n", i, i);
        text += line;
    }
    return text + "}\n";
}

// Same-named sibling blocks of one key each, about `bytes` long.
std::string siblingScript(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "[item]\n{\n    Value = 7\n}\n";
    return text;
}

void BM_ScriptKeys(benchmark::State& state)
{
    const std::string text = keyScript(static_cast<size_t>(state.range(0)));
    unsigned value = 0;
    const R_Script::Variables table[] = {{"Key0000000", &value, nullptr, R_Script::t_unsigned}, {}};
    for (auto _ : state) {
        R_Script script(text.data(), text.size(), "keys.txt");
        script.parse(table, "keys", 0, true);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScriptKeys)->Arg(10 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The way the scene loaders read: every sibling by (name, index), locked and parsed.
void BM_ScriptSiblingWalk(benchmark::State& state)
{
    const std::string text = siblingScript(static_cast<size_t>(state.range(0)));
    unsigned value = 0;
    const R_Script::Variables table[] = {{"Value", &value, nullptr, R_Script::t_unsigned}, {}};
    unsigned blocks = 0;
    for (auto _ : state) {
        R_Script script(text.data(), text.size(), "items.txt");
        blocks = script.count("item");
        for (unsigned i = 0; i < blocks; ++i) {
            script.lock("item", i);
            script.unlock();
            script.parse(table, "item", i, true);
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_ScriptSiblingWalk)->Arg(10 << 10)->Arg(100000 * 25)->Unit(benchmark::kMillisecond);
}
