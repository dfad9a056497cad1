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
#include "DeviceOutput.h"
#include "ReferenceMath.h"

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
    P_CPUDriver::PointLightData light{};

    explicit Fixture(R_CPUDriver::CPUID driverId) : id(driverId)
    {
        for (int i = 0; i < kVertices; ++i) {
            const float a = float(i) * 0.001f;
            vertices[size_t(i)].position = Vec3(std::sin(a) * 10.0f, std::cos(a * 0.7f) * 10.0f, 20.0f + std::sin(a * 0.3f));
            vertices[size_t(i)].normal = Vec3(std::sin(a), std::cos(a), 0.0f);
            uv[size_t(i)] = P_VertexBuffer::UV(a, 1.0f - a);
        }
        for (float* c : {light.color, light.materialColor})
            c[0] = c[1] = c[2] = c[3] = 255.0f;
        light.brightness = 1.0f;
        light.exponent = 16.0f;
        light.position[2] = 5.0f;
        light.falloffSquared = 1e6f;
        light.hotspotSquared = 100.0f;
        light.falloffReciprocal = 1.0f / (1e6f - 100.0f);
        P_MaterialInfo& info = material.getMaterialInfo();
        info.passCount = 1;
        info.passes[0].usage = P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_SPECULAR;
        info.passes[0].diffuse = P_MaterialInfo::Variable(P_MaterialInfo::SRC_DIFFUSE);
        info.passes[0].specular = P_MaterialInfo::Variable(P_MaterialInfo::SRC_SPECULAR);
        info.passes[0].texCoordCount = 1;
    }

    // The driver bound again with this bench's view (the scene's frames leave theirs).
    void bind()
    {
        bound(id);
        const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, -320}, {1, 0, -320}, {0, 1, -240}, {0, -1, -240}};
        const float d[6] = {1, -1000, 0, 0, 0, 0};
        for (M_Vector3Array* n : {&driver.getObjectPlaneNormal(), &driver.getViewPlaneNormal()})
            n->setSize(6);
        for (M_ScalarArray* s : {&driver.getObjectPlaneD(), &driver.getViewPlaneD()})
            s->setSize(6);
        for (int j = 0; j < 6; ++j) {
            driver.getObjectPlaneNormal().set(j, normals[j]);
            driver.getViewPlaneNormal().set(j, normals[j]);
            driver.getObjectPlaneD().set(j, d[j]);
            driver.getViewPlaneD().set(j, d[j]);
        }
        driver.setCameraInObjectSpace(Matrix());
        driver.setObjectToViewMatrix(Matrix(500, 0, 0, 0, 500, 0, 0, 0, 1, 0, 0, 0));
        driver.setCenterPoint({320, 240});
        driver.setDepthConstants(1.001f, 1.001f);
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

void BM_TransformAndOutcode_PlainLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<Vec3> positions(kVertices), view(kVertices);
    std::vector<unsigned> codes(kVertices);
    for (int i = 0; i < kVertices; ++i)
        positions[size_t(i)] = f.vertices[size_t(i)].position;
    const Matrix& m = f.driver.getObjectToViewMatrix();
    Vec3 n[6];
    float d[6];
    for (int j = 0; j < 6; ++j) {
        n[j] = f.driver.getObjectPlaneNormal().get(j);
        d[j] = f.driver.getObjectPlaneD().get(j);
    }
    for (auto _ : state) {
        unsigned andCode = 0xFFFFFFFFu, orCode = 0;
        for (int i = 0; i < kVertices; ++i) {
            const Vec3 p = positions[size_t(i)];
            unsigned code = 0;
            for (int j = 0; j < 6; ++j) {
                const float distance = float(double(n[j].x) * p.x + double(n[j].z) * p.z + double(n[j].y) * p.y + double(d[j]));
                if (geometry_common::signClear(distance))
                    code |= 1u << j;
            }
            codes[size_t(i)] = code;
            andCode &= code;
            orCode |= code;
            view[size_t(i)] = geometry_common::transformAsPoint(p, m);
        }
        benchmark::DoNotOptimize(andCode);
        benchmark::DoNotOptimize(orCode);
        benchmark::DoNotOptimize(codes.data());
        benchmark::DoNotOptimize(view.data());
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
    using namespace geometry_common;
    Fixture& f = fixture();
    const P_CPUDriver::PointLightData& light = f.light;
    std::vector<Vec3> positions(kVertices), normals(kVertices), diffuse(kVertices), specular(kVertices);
    for (int i = 0; i < kVertices; ++i) {
        positions[size_t(i)] = f.vertices[size_t(i)].position;
        normals[size_t(i)] = f.vertices[size_t(i)].normal;
    }
    const Vec3 q(light.position[0], light.position[1], light.position[2]);
    const Vec3 colour(light.color[0], light.color[1], light.color[2]);
    const Vec3 materialColour(light.materialColor[0], light.materialColor[1], light.materialColor[2]);
    const Vec3 camera = f.driver.getCameraInObjectSpace().translation;
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const Vec3 p = positions[size_t(i)], n = normals[size_t(i)];
            const Vec3 D = q - p;
            const float d2 = dot(D, D);
            if (d2 >= light.falloffSquared)
                continue;
            const float a = d2 <= light.hotspotSquared ? 1.0f : 1.0f - (d2 - light.hotspotSquared) * light.falloffReciprocal;
            const float t = dot(D, n);
            if (t > 0.0f) {
                const float k = clamp1(rsqrtLUT(d2) * t * light.brightness * a);
                Vec3& o = diffuse[size_t(i)];
                o.x += k * colour.x;
                o.y += k * colour.y;
                o.z += k * colour.z;
            }
            const Vec3 H = (unitLUT(camera - p) * lengthN(d2) + D) * 0.5f;
            const float h = dot(H, n);
            if (h > 0.0f) {
                const float k = clamp1(specularFactor(h * rsqrtLUT(dot(H, H)), light.exponent, a) * light.brightness);
                Vec3& o = specular[size_t(i)];
                o.x += k * materialColour.x;
                o.y += k * materialColour.y;
                o.z += k * materialColour.z;
            }
        }
        benchmark::DoNotOptimize(diffuse.data());
        benchmark::DoNotOptimize(specular.data());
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

// The device word of a colour variable that sets the colour (held to [0, 255]) and an alpha
// variable without terms.
float clamp255(float v)
{
    return v > 255.0f ? 255.0f : (v >= 0.0f ? v : 0.0f);
}

uint32_t wordOf(const Vec3& c)
{
    return P_DeviceVertex::colorWord(clamp255(c.x), clamp255(c.y), clamp255(c.z), 0.0f);
}

void BM_Conversion_PlainLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    f.fill();
    f.mp.rotation();
    std::vector<Vec3> view(kVertices), diffuse(kVertices, Vec3(20, 20, 20)), specular(kVertices);
    for (int i = 0; i < kVertices; ++i)
        view[size_t(i)] =
            geometry_common::transformAsPoint(f.vertices[size_t(i)].position, f.driver.getObjectToViewMatrix());
    const geometry_common::ScreenMapping screen = geometry_common::screenMappingOf(f.driver);
    std::vector<float> device(size_t(kVertices) * 10);
    for (auto _ : state) {
        float* o = device.data();
        for (int i = 0; i < kVertices; ++i, o += 10) {
            screen.project(view[size_t(i)], o);
            P_DeviceVertex::setColorWord(o, P_DeviceVertex::DIFFUSE, wordOf(diffuse[size_t(i)]));
            P_DeviceVertex::setColorWord(o, P_DeviceVertex::SPECULAR, wordOf(specular[size_t(i)]));
            o[P_DeviceVertex::u(0)] = f.uv[size_t(i)].u;
            o[P_DeviceVertex::v(0)] = f.uv[size_t(i)].v;
        }
        benchmark::DoNotOptimize(device.data());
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
