// The CPU geometry test's work: Game 1's CPU scene on the null driver through the whole engine
// (scene script, keyframes, LOD, particles, the geometry plug-in the program binds, the null
// driver's execute buffers), as vertices in the view volume per second, beside the geometry
// bench's plain stage loops chained over as many vertices (transformation, six-plane outcodes,
// one point light, projection, device vertices), measured in the same run. The ratio tells what
// the engine's scene work and dispatch cost on top of the bare geometry.

#include "GeometryPlainStages.h"
#include "RenderDevice.h"

#include "quarzel/BaseElement.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/GameTestFactories.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Statistics.h"
#include "yr_core/R_File.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

struct NullRig {
    P_Device* device = nullptr;
    P_Driver* driver = nullptr;
    std::unique_ptr<Element_GameScene1> game;

    NullRig()
    {
        File->changeDirectory(QZ_DIST_DIR);
        File->openArchive(QZ_DIST_DIR "/quarzel.qza");
        if (!openRenderDevice(QZ_DIST_DIR, device))
            return;
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == P_Driver::NullDriver)
                driver = d;
        driver->init();
        driver->setFullscreenMode(nullptr, 640, 480, 16, 2, 0, nullptr, 0);
        device->initMatchingCPUDriver();
        BaseElement::setDevice(device);
        BaseElement::setDriver(driver);
        BaseElement::setResolution(640, 480);
        BaseElement::setColorDepth(16);
        BaseElement::setTitleScreens(false);
        game.reset(newGameScene1());
        game->setTitleScreen(false);
        game->setCpuMode(true);
        game->setSwapAfterRender(false);
        game->init();
    }
    ~NullRig()
    {
        game.reset();
        driver->restoreDisplayMode();
        driver->deinit();
        closeRenderDevice(device);
    }
};

NullRig& rig()
{
    static NullRig r;
    return r;
}

void BM_GameSceneCpu(benchmark::State& state)
{
    NullRig& r = rig();
    int64_t vertices = 0;
    for (auto _ : state) {
        // The engine adds up; a run's restart sets the counters back to 0.
        const int32_t before = P_Statistics::m_verticesInViewVolume;
        if (r.game->step()) {
            r.game->restart();
            continue;
        }
        vertices += P_Statistics::m_verticesInViewVolume - before;
    }
    state.SetItemsProcessed(vertices);
    state.counters["vertices/frame"] = static_cast<double>(vertices) / static_cast<double>(state.iterations());
}

// The geometry bench's plain stage loops chained over as many vertices: the scalar plug-in's
// arithmetic of transformation with six-plane outcodes, one point light's diffuse and specular
// terms, projection and device vertices with both colour words and a coordinate pair.
void BM_PlainGeometryChain(benchmark::State& state)
{
    constexpr int kVertices = 20000;
    GeometryPlainStages stages(kVertices, GeometryPlainStages::benchView(), GeometryPlainStages::benchLight());
    for (auto _ : state) {
        stages.startColours();
        stages.transformAndOutcode();
        stages.pointLight();
        stages.conversion();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

}  // namespace

BENCHMARK(BM_GameSceneCpu)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainGeometryChain)->Unit(benchmark::kMillisecond);
