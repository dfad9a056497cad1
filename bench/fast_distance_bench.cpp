// The runtime's table-driven distance against the same distance through std::sqrt, over point
// pairs spread across the range the scene code measures (1e-3 to 1e4 units).
#include "yr_core/M_Vector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
using V3 = M_Vector3Template<float>;

struct Pair {
    V3 a, b;
};

const std::vector<Pair>& pairs()
{
    // Built on the first call and then shared; the fixed seed gives both benchmarks the same pairs
    // on every run.
    static const std::vector<Pair> list = [] {
        std::vector<Pair> result;
        unsigned seed = 12345;
        auto next = [&seed] {
            // Unsigned wraparound is well defined here. The shift in the next line drops the low
            // eight bits, which repeat soonest in such a generator.
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < 4096; ++i) {
            // The exponent is uniform, so each decade is equally likely: next() of 0 gives 0.001,
            // 0.5 about 3.16, 1 gives 10000.
            const float scale = std::pow(10.0f, -3.0f + 7.0f * next());
            result.push_back({{next(), next(), next()}, {next() * scale, next() * scale, next() * scale}});
        }
        return result;
    }();
    return list;
}

float sqrtDistance(const V3& a, const V3& b)
{
    const V3 d = b - a;
    return std::sqrt(V3::dot(d, d));
}

// The function is a template argument, so the compiler can inline it instead of calling through a
// pointer.
template <float (*Distance)(const V3&, const V3&)>
void run(benchmark::State& state)
{
    const auto& list = pairs();
    for (auto _ : state) {
        float sum = 0;
        for (const Pair& p : list)
            sum += Distance(p.a, p.b);
        // Without this use of the sum the optimiser could drop the loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

float fastDistance(const V3& a, const V3& b)
{
    return V3::distance(a, b);
}

void BM_FastDistance(benchmark::State& state)
{
    run<fastDistance>(state);
}
BENCHMARK(BM_FastDistance);

void BM_ReferenceSqrtDistance(benchmark::State& state)
{
    run<sqrtDistance>(state);
}
BENCHMARK(BM_ReferenceSqrtDistance);
}
