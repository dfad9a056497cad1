// Frames of the scene-render tests' lit scene through P_Scene::render on the null rendering
// driver and the scalar geometry plug-in, each pipeline forced in turn. The reference draws the
// same meshes straight through a mesh renderer whose pipelines live as long as the run: the
// ratio tells what a scene render adds around the geometry. The scene's frames are also drawn
// as the engine routes them with each geometry plug-in bound to its math plug-in (the SSE and
// 3DNow! pairs on a presented processor with both): SSE or 3DNow! over scalar is the ratio of
// those lines. The 3DNow! pair computes on the emulated unit: its figure measures the emulation.

#include "LitScene.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PipelineContainer.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr unsigned WIDTH = 640, HEIGHT = 480;

// Makes the math plug-in of this id the active one and binds the geometry plug-in of its id.
void bind(P_Device& device, R_CPUDriver::CPUID id)
{
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == id)
            Sys->setActiveCPUDriver(d);
    if (device.initMatchingCPUDriver() != 1 || P_CPUDriver::m_activeDriver->getID() != id)
        throw std::runtime_error("no geometry driver of the math driver's id");
}

std::unique_ptr<P_Device> loadPlugins()
{
    setenv("YR_CPU_VENDOR", "1", 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
    for (const char* math : {QZ_DIST_DIR "/yrdriver/yr_math_scalar.so", QZ_DIST_DIR "/yrdriver/yr_math_sse.so",
                             QZ_DIST_DIR "/yrdriver/yr_math_3dnow.so"})
        if (!R_CPUDriverLoader::load(math))
            throw std::runtime_error(std::string(math) + " does not load");
    auto device = std::make_unique<P_Device>(std::string(QZ_DIST_DIR) + "/qedriver");
    bind(*device, R_CPUDriver::IntelCeleron);
    return device;
}

P_Driver& startNullDriver(P_Device& device)
{
    for (P_Driver* d = device.getFirstDriver(); d; d = device.getNextDriver(d))
        if (d->getID() == P_Driver::NullDriver) {
            d->init();
            d->setFullscreenMode(nullptr, WIDTH, HEIGHT, 16, 2, 0, d->DRV_getZBufferFormat(), 0);
            return *d;
        }
    throw std::runtime_error("no null rendering driver");
}

struct SceneFixture {
    std::unique_ptr<P_Device> device = loadPlugins();
    P_Driver& driver = startNullDriver(*device);
    std::unique_ptr<LitScene> lit = std::make_unique<LitScene>(G_Color(0, 0, 96, 255));

    SceneFixture()
    {
        lit->turnCube(0.7f);
        // Materials are validated by the first frame, not inside the measured ones.
        lit->scene.render(&lit->camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    ~SceneFixture()
    {
        lit.reset();
        P_Material::releaseDeviceMaterialInfos();
        driver.restoreDisplayMode();
        driver.deinit();
    }
};

SceneFixture& fixture()
{
    static SceneFixture f;
    return f;
}

void frames(benchmark::State& state, bool multiPass)
{
    SceneFixture& f = fixture();
    P_CPUDriver::forceMultiPass = multiPass;
    for (auto _ : state)
        f.lit->scene.render(&f.lit->camera, P_Scene::CLEAR_ALL, 1, 1);
    P_CPUDriver::forceMultiPass = false;
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The meshes alone, through pipelines made once.
void meshFrames(benchmark::State& state, bool multiPass)
{
    SceneFixture& f = fixture();
    P_CPUDriver::forceMultiPass = multiPass;
    P_CPUDriver& geometry = *P_CPUDriver::m_activeDriver;
    const std::unique_ptr<P_PipelineContainer> pipelines(geometry.createPipelineContainer());
    const std::unique_ptr<P_ExecuteBuffer> buffer(f.driver.DRV_createExecuteBuffer());
    buffer->allocate();
    P_MeshRenderer renderer(geometry, *pipelines, &f.driver);
    LitScene& s = *f.lit;
    renderer.setView(s.camera.getObjectToWorldMatrix(), s.camera.getProjection(WIDTH, HEIGHT), s.camera.getFrontPlane(),
                     s.camera.getBackPlane());
    renderer.setLights({&s.sun, &s.lamp});
    for (auto _ : state) {
        f.driver.DRV_beginScene();
        for (P_Mesh* mesh : {s.cube.get(), s.ground.get(), s.ceiling.get()})
            renderer.draw(*mesh, *buffer);
        f.driver.DRV_endScene();
    }
    buffer->deallocate();
    P_CPUDriver::forceMultiPass = false;
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Routed as the engine routes them, through the plug-in of this id.
void routedFrames(benchmark::State& state, R_CPUDriver::CPUID id)
{
    SceneFixture& f = fixture();
    bind(*f.device, id);
    f.lit->scene.render(&f.lit->camera, P_Scene::CLEAR_ALL, 1, 1);  // the plug-in's pipelines made
    for (auto _ : state)
        f.lit->scene.render(&f.lit->camera, P_Scene::CLEAR_ALL, 1, 1);
    bind(*f.device, R_CPUDriver::IntelCeleron);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SceneFrame_SinglePass(benchmark::State& state) { frames(state, false); }
void BM_SceneFrame_MultiPass(benchmark::State& state) { frames(state, true); }
void BM_MeshesOnly_SinglePass(benchmark::State& state) { meshFrames(state, false); }
void BM_MeshesOnly_MultiPass(benchmark::State& state) { meshFrames(state, true); }
void BM_SceneFrame_Routed_Scalar(benchmark::State& state) { routedFrames(state, R_CPUDriver::IntelCeleron); }
void BM_SceneFrame_Routed_SSE(benchmark::State& state) { routedFrames(state, R_CPUDriver::IntelPentiumIII); }
void BM_SceneFrame_Routed_K63D(benchmark::State& state) { routedFrames(state, R_CPUDriver::AMDK63D); }

}  // namespace

BENCHMARK(BM_SceneFrame_SinglePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshesOnly_SinglePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_MultiPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshesOnly_MultiPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_Routed_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_Routed_SSE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_Routed_K63D)->Unit(benchmark::kMicrosecond);
