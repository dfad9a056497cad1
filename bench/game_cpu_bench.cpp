// The CPU geometry test's work: Game 1's CPU scene on the null driver through the whole engine
// (scene script, keyframes, LOD, particles, the scalar geometry plug-in, the null driver's
// execute buffers), as vertices in the view volume per second, beside a plain loop chaining the
// geometry stages' arithmetic (transformation, six-plane outcodes, projection, one light,
// device vertices) over as many vertices, measured in the same run. The ratio tells what the
// engine's scene work and dispatch cost on top of the bare geometry.

#include "RenderDevice.h"

#include "quarzel/BaseElement.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/GameTestFactories.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Statistics.h"
#include "yr_core/R_File.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

// The bare arithmetic of a vertex's way through the geometry: object to view, outcodes against
// six planes, projection, a directional light's diffuse term, a 32-byte device vertex.
struct DeviceVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

void BM_PlainGeometryChain(benchmark::State& state)
{
    constexpr int kVertices = 20000;
    std::vector<float> positions(kVertices * 3), normals(kVertices * 3), uv(kVertices * 2);
    for (int i = 0; i < kVertices; ++i) {
        const float a = static_cast<float>(i) * 0.001f;
        positions[size_t(i) * 3] = std::sin(a) * 10.0f;
        positions[size_t(i) * 3 + 1] = std::cos(a * 0.7f) * 10.0f;
        positions[size_t(i) * 3 + 2] = 20.0f + std::sin(a * 0.3f);
        normals[size_t(i) * 3] = std::sin(a);
        normals[size_t(i) * 3 + 1] = std::cos(a);
        uv[size_t(i) * 2] = a;
        uv[size_t(i) * 2 + 1] = 1.0f - a;
    }
    std::vector<DeviceVertex> out(kVertices);
    std::vector<uint32_t> outcodes(kVertices);
    const float m[12] = {0.9f, 0.1f, 0.0f, -0.1f, 0.9f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, -0.2f, 3.0f};
    const float planes[6][4] = {{0, 0, -1, 0.25f}, {0, 0, 1, -560}, {-1, 0, -1, 0}, {1, 0, -1, 0},
                                {0, -1, -0.75f, 0}, {0, 1, -0.75f, 0}};
    const float light[3] = {0.3f, 0.8f, -0.5f};
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const float* p = &positions[size_t(i) * 3];
            const float x = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9];
            const float y = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10];
            const float z = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11];
            uint32_t code = 0;
            for (int j = 0; j < 6; ++j)
                code |= (planes[j][0] * x + planes[j][1] * y + planes[j][2] * z + planes[j][3] > 0.0f) ? 1u << j : 0u;
            outcodes[size_t(i)] = code;
            const float rhw = 1.0f / z;
            const float* n = &normals[size_t(i) * 3];
            const float lit = std::fmax(0.0f, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
            const auto c = static_cast<uint32_t>(lit * 255.0f);
            out[size_t(i)] = {320.0f + x * 320.0f * rhw, 240.0f - y * 320.0f * rhw, 1.001f - 1.001f * rhw, rhw,
                              0xFF000000u | c << 16 | c << 8 | c, 0xFF000000u, uv[size_t(i) * 2], uv[size_t(i) * 2 + 1]};
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(outcodes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

}  // namespace

BENCHMARK(BM_GameSceneCpu)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainGeometryChain)->Unit(benchmark::kMillisecond);
