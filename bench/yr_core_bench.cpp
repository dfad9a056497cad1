// CRC-32 throughput of the runtime against a plain bitwise reference in the same run.
#include "yr_core/R_Crc32.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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
}
