// Vertices per second of the multi-pass pipelines' stages over one 100 K-vertex batch:
// outcodes and transformation, point lighting (attenuation, diffuse and specular), conversion
// into device vertices (both colour words included); and frames per second of the CPU test's
// scene (400 frames of 0.05 s on the null rendering driver; for SSE also with every object
// through the multi-pass pipeline). Every driver is the plug-in's own, bound to its math plug-in
// as the program binds them, on a presented processor with MMX, 3DNow! and SSE. The scalar
// stages run beside a plain loop doing exactly the stage's arithmetic (the plug-in's own
// single-precision helpers, in its order) on plain arrays, so that the ratio tells what the store
// layout and the stage's dispatch cost. SSE over scalar is the ratio of a BM_SSE_ line to its
// scalar line, 3DNow! over scalar that of a BM_K63D_ line. No processor here has 3DNow!: that
// plug-in computes on the emulated unit, so its figures measure the emulation, not a K6.

#include "CpuTestScene.h"
#include "GeometryPlainStages.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_PipelineContainer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int kVertices = 100000;

using Vec3 = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

CpuTestScene& scene()
{
    static CpuTestScene s;
    return s;
}

// The geometry driver of this id, bound to its math plug-in (whose layout the planes take).
P_CPUDriver& bound(R_CPUDriver::CPUID id)
{
    P_CPUDriver* driver = scene().bind(id);
    if (!driver)
        std::abort();
    return *driver;
}

struct Fixture {
    R_CPUDriver::CPUID id;
    P_CPUDriver& driver = bound(id);
    std::unique_ptr<P_PipelineContainer> container{driver.createPipelineContainer()};
    P_MultiPassPipeline& mp = *container->getMultiPassPipeline();
    std::vector<P_VertexBuffer::Vertex> vertices = std::vector<P_VertexBuffer::Vertex>(kVertices);
    std::vector<P_VertexBuffer::UV> uv = std::vector<P_VertexBuffer::UV>(kVertices);
    std::vector<int> out = std::vector<int>(kVertices);
    P_Material material;
    P_CPUDriver::PointLightData light = GeometryPlainStages::benchLight();

    explicit Fixture(R_CPUDriver::CPUID driverId) : id(driverId)
    {
        for (int i = 0; i < kVertices; ++i) {
            const float a = float(i) * 0.001f;
            vertices[size_t(i)].position = Vec3(std::sin(a) * 10.0f, std::cos(a * 0.7f) * 10.0f, 20.0f + std::sin(a * 0.3f));
            vertices[size_t(i)].normal = Vec3(std::sin(a), std::cos(a), 0.0f);
            uv[size_t(i)] = P_VertexBuffer::UV(a, 1.0f - a);
        }
        P_MaterialInfo& info = material.getMaterialInfo();
        info.passCount = 1;
        info.passes[0].usage = P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_SPECULAR;
        info.passes[0].diffuse = P_MaterialInfo::Variable(P_MaterialInfo::SRC_DIFFUSE);
        info.passes[0].specular = P_MaterialInfo::Variable(P_MaterialInfo::SRC_SPECULAR);
        info.passes[0].texCoordCount = 1;
    }

    // The driver bound again with the benches' view (the scene's frames leave theirs).
    void bind()
    {
        bound(id);
        const GeometryPlainStages::View view = GeometryPlainStages::benchView();
        for (M_Vector3Array* n : {&driver.getObjectPlaneNormal(), &driver.getViewPlaneNormal()})
            n->setSize(6);
        for (M_ScalarArray* s : {&driver.getObjectPlaneD(), &driver.getViewPlaneD()})
            s->setSize(6);
        for (int j = 0; j < 6; ++j) {
            driver.getObjectPlaneNormal().set(j, view.planeNormals[j]);
            driver.getViewPlaneNormal().set(j, view.planeNormals[j]);
            driver.getObjectPlaneD().set(j, view.planeD[j]);
            driver.getViewPlaneD().set(j, view.planeD[j]);
        }
        driver.setCameraInObjectSpace(Matrix());
        driver.setObjectToViewMatrix(view.objectToView);
        driver.setCenterPoint({view.screen.centreX, view.screen.centreY});
        driver.setDepthConstants(view.screen.zg, view.screen.zh);
    }

    // A fresh batch of every vertex, in object space.
    void fill()
    {
        mp.startObject(0, kVertices);
        mp.startMaterial(true, G_FColor(20, 20, 20, 255), 1, 0x1 | 0x4 | 0x8 | 0x10, 0);
        mp.startBatch();
        mp.appendVertices(out.data(), vertices.data(), uv.data(), kVertices);
    }
};

Fixture& fixture()
{
    static Fixture f(R_CPUDriver::IntelCeleron);
    f.bind();
    return f;
}

Fixture& sseFixture()
{
    static Fixture f(R_CPUDriver::IntelPentiumIII);
    f.bind();
    return f;
}

Fixture& k6Fixture()
{
    static Fixture f(R_CPUDriver::AMDK63D);
    f.bind();
    return f;
}

void perVertex(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void transformAndOutcode(benchmark::State& state, Fixture& f)
{
    f.fill();
    unsigned andCode, orCode;
    for (auto _ : state) {
        f.mp.calculateOutcode(andCode, orCode, f.driver.getObjectPlaneNormal(), f.driver.getObjectPlaneD(),
                              f.vertices.data(), kVertices);
        state.PauseTiming();
        f.fill();
        state.ResumeTiming();
        f.mp.rotation();
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void BM_TransformAndOutcode(benchmark::State& state)
{
    transformAndOutcode(state, fixture());
}

void BM_SSE_TransformAndOutcode(benchmark::State& state)
{
    transformAndOutcode(state, sseFixture());
}

void BM_K63D_TransformAndOutcode(benchmark::State& state)
{
    transformAndOutcode(state, k6Fixture());
}

// The plain loops over the same vertices, view and light.
GeometryPlainStages& plainStages()
{
    static GeometryPlainStages stages(kVertices, GeometryPlainStages::benchView(), GeometryPlainStages::benchLight());
    return stages;
}

void BM_TransformAndOutcode_PlainLoop(benchmark::State& state)
{
    GeometryPlainStages& stages = plainStages();
    for (auto _ : state) {
        stages.transformAndOutcode();
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void pointLight(benchmark::State& state, Fixture& f)
{
    f.fill();
    for (auto _ : state) {
        f.mp.lightPoint(&f.light, 0x1 | 0x2 | 0x4);
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void BM_PointLight(benchmark::State& state)
{
    pointLight(state, fixture());
}

void BM_SSE_PointLight(benchmark::State& state)
{
    pointLight(state, sseFixture());
}

void BM_K63D_PointLight(benchmark::State& state)
{
    pointLight(state, k6Fixture());
}

void BM_PointLight_PlainLoop(benchmark::State& state)
{
    GeometryPlainStages& stages = plainStages();
    for (auto _ : state) {
        stages.pointLight();
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void conversion(benchmark::State& state, Fixture& f)
{
    f.fill();
    f.mp.rotation();
    std::vector<float> device(size_t(kVertices) * 10);
    for (auto _ : state) {
        float* streams[1] = {device.data()};
        f.mp.convertToVertexBuffer(streams, &f.material, 4);
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void BM_Conversion(benchmark::State& state)
{
    conversion(state, fixture());
}

void BM_SSE_Conversion(benchmark::State& state)
{
    conversion(state, sseFixture());
}

void BM_K63D_Conversion(benchmark::State& state)
{
    conversion(state, k6Fixture());
}

void BM_Conversion_PlainLoop(benchmark::State& state)
{
    GeometryPlainStages& stages = plainStages();
    stages.transformAndOutcode();
    stages.startColours();
    for (auto _ : state) {
        stages.conversion();
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

// The CPU test's scene through the plug-in of this id, routed as the engine routes its objects or
// every object through the multi-pass pipeline.
void sceneFrames(benchmark::State& state, R_CPUDriver::CPUID id, bool multiPass = false)
{
    bound(id);
    P_CPUDriver::forceMultiPass = multiPass;
    scene().run(1);  // the plug-in's pipelines made
    CpuTestScene::Totals totals;
    for (auto _ : state)
        totals = scene().run();
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * CpuTestScene::FRAMES, benchmark::Counter::kIsRate);
    state.counters["objects/frame"] = double(totals.objectsInView) / CpuTestScene::FRAMES;
    state.counters["drawn/frame"] = double(totals.polygonsRendered) / CpuTestScene::FRAMES;
    P_CPUDriver::forceMultiPass = false;
}

void BM_CpuTestScene(benchmark::State& state) { sceneFrames(state, R_CPUDriver::IntelCeleron); }
void BM_SSE_CpuTestScene(benchmark::State& state) { sceneFrames(state, R_CPUDriver::IntelPentiumIII); }
void BM_K63D_CpuTestScene(benchmark::State& state) { sceneFrames(state, R_CPUDriver::AMDK63D); }
void BM_SSE_CpuTestScene_MultiPass(benchmark::State& state) { sceneFrames(state, R_CPUDriver::IntelPentiumIII, true); }
}

BENCHMARK(BM_TransformAndOutcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformAndOutcode_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLight_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conversion_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSE_TransformAndOutcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSE_PointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSE_Conversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_K63D_TransformAndOutcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_K63D_PointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_K63D_Conversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuTestScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSE_CpuTestScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_K63D_CpuTestScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSE_CpuTestScene_MultiPass)->Unit(benchmark::kMillisecond);
