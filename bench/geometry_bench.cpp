// Vertices per second of the scalar multi-pass pipeline's stages over one 100 K-vertex batch:
// outcodes and transformation, point lighting, conversion into device vertices (colour words
// included). Each stage runs beside a plain loop doing the same arithmetic on plain arrays,
// measured in the same run, so that the ratio tells what the store layout and the stage's
// exact recipe cost; the SIMD plug-ins are compared with these figures.

#include "P_CeleronCPUDriver.h"
#include "P_CeleronMultiPassPipeline.h"

#include "qe_core/P_Material.h"
#include "qe_core/P_PipelineContainer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int kVertices = 100000;

using Vec3 = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

struct Fixture {
    std::unique_ptr<P_CeleronCPUDriver> driver = std::make_unique<P_CeleronCPUDriver>();
    std::unique_ptr<P_PipelineContainer> container{driver->createPipelineContainer()};
    P_CeleronMultiPassPipeline& mp = static_cast<P_CeleronMultiPassPipeline&>(*container->getMultiPassPipeline());
    std::vector<P_VertexBuffer::Vertex> vertices = std::vector<P_VertexBuffer::Vertex>(kVertices);
    std::vector<P_VertexBuffer::UV> uv = std::vector<P_VertexBuffer::UV>(kVertices);
    std::vector<int> out = std::vector<int>(kVertices);
    P_Material material;
    P_CPUDriver::PointLightData light{};

    Fixture()
    {
        for (int i = 0; i < kVertices; ++i) {
            const float a = float(i) * 0.001f;
            vertices[size_t(i)].position = Vec3(std::sin(a) * 10.0f, std::cos(a * 0.7f) * 10.0f, 20.0f + std::sin(a * 0.3f));
            vertices[size_t(i)].normal = Vec3(std::sin(a), std::cos(a), 0.0f);
            uv[size_t(i)] = P_VertexBuffer::UV(a, 1.0f - a);
        }
        const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, -320}, {1, 0, -320}, {0, 1, -240}, {0, -1, -240}};
        const float d[6] = {1, -1000, 0, 0, 0, 0};
        for (M_Vector3Array* n : {&driver->getObjectPlaneNormal(), &driver->getViewPlaneNormal()})
            n->setSize(6);
        for (M_ScalarArray* s : {&driver->getObjectPlaneD(), &driver->getViewPlaneD()})
            s->setSize(6);
        for (int j = 0; j < 6; ++j) {
            driver->getObjectPlaneNormal().set(j, normals[j]);
            driver->getViewPlaneNormal().set(j, normals[j]);
            driver->getObjectPlaneD().set(j, d[j]);
            driver->getViewPlaneD().set(j, d[j]);
        }
        driver->setObjectToViewMatrix(Matrix(500, 0, 0, 0, 500, 0, 0, 0, 1, 0, 0, 0));
        driver->setCenterPoint({320, 240});
        driver->setDepthConstants(1.001f, 1.001f);
        for (float* c : {light.color, light.materialColor})
            c[0] = c[1] = c[2] = c[3] = 255.0f;
        light.brightness = 1.0f;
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
    static Fixture f;
    return f;
}

void perVertex(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_TransformAndOutcode(benchmark::State& state)
{
    Fixture& f = fixture();
    f.fill();
    unsigned andCode, orCode;
    for (auto _ : state) {
        f.mp.calculateOutcode(andCode, orCode, f.driver->getObjectPlaneNormal(), f.driver->getObjectPlaneD(),
                              f.vertices.data(), kVertices);
        state.PauseTiming();
        f.fill();
        state.ResumeTiming();
        f.mp.rotation();
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void BM_TransformAndOutcode_PlainLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<Vec3> view(kVertices);
    std::vector<unsigned> codes(kVertices);
    const Matrix& m = f.driver->getObjectToViewMatrix();
    Vec3 n[6];
    float d[6];
    for (int j = 0; j < 6; ++j) {
        n[j] = f.driver->getObjectPlaneNormal().get(j);
        d[j] = f.driver->getObjectPlaneD().get(j);
    }
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const Vec3& p = f.vertices[size_t(i)].position;
            unsigned code = 0;
            for (int j = 0; j < 6; ++j)
                if (n[j].x * p.x + n[j].y * p.y + n[j].z * p.z + d[j] >= 0.0f)
                    code |= 1u << j;
            codes[size_t(i)] = code;
            view[size_t(i)] = transformPoint(p, m);
        }
        benchmark::DoNotOptimize(codes.data());
        benchmark::DoNotOptimize(view.data());
    }
    perVertex(state);
}

void BM_PointLight(benchmark::State& state)
{
    Fixture& f = fixture();
    f.fill();
    for (auto _ : state) {
        f.mp.lightPoint(&f.light, 0x1 | 0x2 | 0x4);
        benchmark::ClobberMemory();
    }
    perVertex(state);
}

void BM_PointLight_PlainLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<Vec3> diffuse(kVertices);
    const Vec3 q(f.light.position[0], f.light.position[1], f.light.position[2]);
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const Vec3 D = q - f.vertices[size_t(i)].position;
            const float d2 = Vec3::dot(D, D);
            const float t = Vec3::dot(D, f.vertices[size_t(i)].normal);
            if (t > 0.0f && d2 < f.light.falloffSquared)
                diffuse[size_t(i)] = diffuse[size_t(i)] + Vec3(255, 255, 255) * std::min(1.0f, t / std::sqrt(d2));
        }
        benchmark::DoNotOptimize(diffuse.data());
    }
    perVertex(state);
}

void BM_Conversion(benchmark::State& state)
{
    Fixture& f = fixture();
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

void BM_Conversion_PlainLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<float> device(size_t(kVertices) * 10);
    for (auto _ : state) {
        float* o = device.data();
        for (int i = 0; i < kVertices; ++i, o += 10) {
            const Vec3& p = f.vertices[size_t(i)].position;
            const float w = 1.0f / p.z;
            o[0] = std::clamp(w * p.x + 320.0f, 0.0f, 640.0f);
            o[1] = std::clamp(240.0f - w * p.y, 0.0f, 480.0f);
            o[2] = 1.001f - w * 1.001f;
            o[3] = w;
            const uint32_t word = 0xFF141414u;
            std::memcpy(&o[4], &word, 4);
            std::memcpy(&o[5], &word, 4);
            o[6] = f.uv[size_t(i)].u;
            o[7] = f.uv[size_t(i)].v;
        }
        benchmark::DoNotOptimize(device.data());
    }
    perVertex(state);
}
}

BENCHMARK(BM_TransformAndOutcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformAndOutcode_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLight_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conversion_PlainLoop)->Unit(benchmark::kMillisecond);
