// Frames of a lit scene (a cube of two materials, a ground grid crossing the near plane, a
// ceiling grid facing away, a directional and a point light) through P_Scene::render on the
// null rendering driver and the scalar geometry plug-in, each pipeline forced in turn. The
// reference draws the same meshes straight through a mesh renderer whose pipelines live as long
// as the run: the ratio tells what a scene render adds around the geometry.

#include "MeshFixtures.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr unsigned WIDTH = 640, HEIGHT = 480;

std::unique_ptr<P_Material> shaded(const G_FColor& colour)
{
    auto material = std::make_unique<P_Material>();
    material->init(0, 0, 0);
    material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    material->setColor(colour);
    return material;
}

struct SceneFixture {
    std::unique_ptr<P_Device> device;
    P_Driver* driver = nullptr;
    std::unique_ptr<P_Material> red = shaded(G_FColor(150, 30, 30, 255));
    std::unique_ptr<P_Material> pink = shaded(G_FColor(160, 20, 60, 255));
    std::unique_ptr<P_Material> green = shaded(G_FColor(30, 120, 30, 255));
    std::unique_ptr<P_Mesh> cube = makeCube(0.75f, red.get());
    std::unique_ptr<P_Mesh> ground = makeGrid(40.0f, 40, green.get());
    std::unique_ptr<P_Mesh> ceiling = makeGrid(40.0f, 8, green.get());
    P_DirectionalLight sun{255, 255, 255, 0.3f};
    P_PointLight lamp{100, 100, 80, 0.5f};
    P_Scene scene;
    P_Camera camera;

    SceneFixture()
    {
        if (!R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/yr_math_scalar.so"))
            throw std::runtime_error("the scalar math plug-in does not load");
        for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
            if (d->getID() == R_CPUDriver::IntelCeleron)
                Sys->setActiveCPUDriver(d);
        device = std::make_unique<P_Device>(std::string(QZ_DIST_DIR) + "/qedriver");
        if (device->initMatchingCPUDriver() != 1)
            throw std::runtime_error("no scalar geometry driver");
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == P_Driver::NullDriver)
                driver = d;
        if (!driver)
            throw std::runtime_error("no null rendering driver");
        driver->init();
        driver->setFullscreenMode(nullptr, WIDTH, HEIGHT, 16, 2, 0, driver->DRV_getZBufferFormat(), 0);

        camera.setFrontPlane(0.5f);
        camera.setBackPlane(100.0f);
        bool second = false;
        for (P_PolygonBuffer::Polygon* p = cube->getSourceData()->getPolygonBuffer().getFirst(); p; p = p->next) {
            if (second)
                p->material = pink.get();
            second = !second;
        }
        cube->setPosition(0.0f, 0.0f, 4.5f);
        ground->setPosition(0.0f, -1.2f, 0.0f);
        ceiling->setPosition(0.0f, 1.6f, 0.0f);
        sun.setDirection({-0.3f, -1.0f, 0.5f});
        lamp.setPosition(2.0f, 2.0f, 1.0f);
        lamp.setHotspotRange(3.0f);
        lamp.setFalloffRange(12.0f);
        for (P_BaseObject* object : objects())
            object->addTo(&scene);
        // Materials are validated by the first frame, not inside the measured ones.
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    ~SceneFixture()
    {
        for (P_BaseObject* object : objects())
            object->remove();
        P_Material::releaseDeviceMaterialInfos();
        driver->restoreDisplayMode();
        driver->deinit();
    }
    std::vector<P_BaseObject*> objects() { return {cube.get(), ground.get(), ceiling.get(), &sun, &lamp, &camera}; }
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
        f.scene.render(&f.camera, P_Scene::CLEAR_ALL, 1, 1);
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
    const std::unique_ptr<P_ExecuteBuffer> buffer(f.driver->DRV_createExecuteBuffer());
    buffer->allocate();
    P_MeshRenderer renderer(geometry, *pipelines, f.driver);
    renderer.setView(f.camera.getObjectToWorldMatrix(), f.camera.getProjection(WIDTH, HEIGHT),
                     f.camera.getFrontPlane(), f.camera.getBackPlane());
    renderer.setLights({&f.sun, &f.lamp});
    for (auto _ : state) {
        f.driver->DRV_beginScene();
        for (P_Mesh* mesh : {f.cube.get(), f.ground.get(), f.ceiling.get()})
            renderer.draw(*mesh, *buffer);
        f.driver->DRV_endScene();
    }
    buffer->deallocate();
    P_CPUDriver::forceMultiPass = false;
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SceneFrame_SinglePass(benchmark::State& state) { frames(state, false); }
void BM_SceneFrame_MultiPass(benchmark::State& state) { frames(state, true); }
void BM_MeshesOnly_SinglePass(benchmark::State& state) { meshFrames(state, false); }
void BM_MeshesOnly_MultiPass(benchmark::State& state) { meshFrames(state, true); }

}  // namespace

BENCHMARK(BM_SceneFrame_SinglePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshesOnly_SinglePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_MultiPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshesOnly_MultiPass)->Unit(benchmark::kMicrosecond);
