// One frame of the shadow trees (reset, feed from every caster tree, lit mesh) on seeded box
// scenes of 500 to 8k triangles, the caster trees built once outside the timing. The counter
// per_nlogn is the frame time divided by n log2 n: it should stay within 2x across the sizes.
// Every size is lit from the same place relative to its floor and seen from the same eye.
// At 2k triangles the brute-force clipper of the tests runs on the same frame for comparison.
#include "MeshBSP.h"
#include "ShadowBSP.h"
#include "ShadowReferences.h"
#include "ShadowScenes.h"

#include "qe_core/P_Mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {
struct Frame {
    std::unique_ptr<P_Mesh> scene;
    std::unique_ptr<MeshBSP> casters;
    ShadowBSP::Matrix light;
};

// The world grows with the scene so that the boxes stand as densely at every size.
const Frame& frameOf(int triangles)
{
    static std::map<int, Frame> frames;
    auto [at, fresh] = frames.try_emplace(triangles);
    if (fresh) {
        const float half = 60.0f * std::sqrt(float(triangles) / 500.0f);
        at->second.scene = ShadowScenes::makeBoxes(20260u + uint32_t(triangles), triangles, half);
        at->second.casters = std::make_unique<MeshBSP>(*at->second.scene);
        at->second.light = ShadowScenes::placeLight(ShadowScenes::Placement::Above, half);
    }
    return at->second;
}

void setCounters(benchmark::State& state, int triangles)
{
    const double n = triangles;
    state.counters["per_nlogn"] =
        benchmark::Counter(n * std::log2(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_ShadowFrame(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    const Frame& frame = frameOf(triangles);
    ShadowBSP shadows(frame.light);
    const ShadowBSP::Vector eye(0, 200, -300);
    auto runFrame = [&] {
        shadows.reset(frame.light);
        frame.casters->feed(shadows);
        auto mesh = shadows.buildLitMesh(nullptr, eye);
        benchmark::DoNotOptimize(mesh.get());
    };
    // The pools grow to the frame's size once, in the first frame, as in the demo's first frame.
    runFrame();
    for (auto _ : state)
        runFrame();
    const size_t lit = shadows.getLitList().size();
    state.counters["lit_fragments"] = double(lit);
    setCounters(state, triangles);
}
// The median of five runs: other work on the machine only ever slows a run down.
BENCHMARK(BM_ShadowFrame)
    ->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_BruteForceFrame(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    const Frame& frame = frameOf(triangles);
    const ShadowBSP light(frame.light);
    std::vector<ShadowReferences::Polygon> polygons;
    frame.casters->visitInFeedOrder(light, [&](const Ngon& g) {
        polygons.push_back({std::vector<ShadowReferences::Vec>(g.vertices, g.vertices + g.vertexCount),
                            ShadowReferences::Vec(g.plane.normal)});
    });
    const ShadowReferences::Light reference(frame.light);
    for (auto _ : state) {
        auto pieces = ShadowReferences::clipLitPieces(polygons, reference);
        benchmark::DoNotOptimize(pieces.data());
    }
    setCounters(state, triangles);
}
BENCHMARK(BM_BruteForceFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);
}
