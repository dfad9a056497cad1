// Particle steps of the smoke system with 2,000 live particles against a plain loop doing the
// same work on flat arrays: the motion with gravity and speed-dependent drag, the size and
// rotation curves and the frame of every particle, the emission count from the rate curve's
// integral and the emission of new particles at random places, the frame's picture and the
// bounding radius. Compare the two items-per-second
// figures (goal: the system at 0.8 of the plain loop or better). Textures need a driver: the null
// driver's objects stand in.
#include "ParticleContent.h"

#include <qe_drv_null/P_Null.h>
#include <scene/particles/PS_ParticleSystem.h>
#include <yr_core/M_LUTInverseSqrt.h>
#include <yr_core/R_MemoryFile.h>
#include <yr_core/R_Random.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float DT = 0.02f;
constexpr int LIVE = 2000;

// The smoke system with a pool of 2,000 kept full (the oldest make way).
RpsFile busySmoke()
{
    RpsFile file = smokeParticles();
    file.particleCount = LIVE;
    file.emissions[0].second.rate = RpsCurve::range(900.0f, 1000.0f);
    return file;
}

void BM_ParticleSystemStep(benchmark::State& state)
{
    static P_Null driver("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver);
    if (!driver.isModeSet()) {
        driver.init();
        driver.setWindowMode(nullptr, 640, 480, nullptr);
    }
    const std::vector<uint8_t> bytes = writeRPS(busySmoke());
    R_MemoryFile file(bytes.data(), bytes.size(), false, "smoke.rps");
    PS_ParticleSystem system;
    system.load(file, PS_ParticleSystem::DEFAULT_GRAVITY);
    for (int i = 0; i < 250; ++i)
        system.step(DT);
    for (auto _ : state)
        system.step(DT);
    state.counters["live"] = system.getLiveCount();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleSystemStep);

// The same work written plainly: structure-of-arrays, swap-removal, one emitter.
struct PlainSmoke {
    std::vector<float> px, py, pz, vx, vy, vz, age, life, size, rotation, sizeScale;
    std::vector<int> frame, animation;
    std::vector<const void*> material;
    const void* pictures[3] = {&px, &py, &pz};  // one frame per animation
    float radius = 0.0f;
    float carry = 0.5f;
    float emitterAge = 0.0f;
    const float sizeCurve[5] = {0.6f, 1.6f, 2.6f, 3.2f, 3.2f};

    static float unit() { return static_cast<float>(R_Random::rand()) / 32767.0f; }
    static float signedUnit() { return static_cast<float>(R_Random::rand()) / 16383.0f - 1.0f; }

    void kill(size_t i)
    {
        for (std::vector<float>* v : {&px, &py, &pz, &vx, &vy, &vz, &age, &life, &size, &rotation, &sizeScale}) {
            (*v)[i] = v->back();
            v->pop_back();
        }
        frame[i] = frame.back();
        frame.pop_back();
        animation[i] = animation.back();
        animation.pop_back();
        material[i] = material.back();
        material.pop_back();
    }

    void step(float dt)
    {
        const float fall = dt * -0.06f * 9.81f;
        float largest = 0.0f;
        for (size_t i = age.size(); i-- > 0;) {
            age[i] += dt;
            if (age[i] >= life[i]) {
                kill(i);
                continue;
            }
            const float wy = vy[i] - fall * 0.5f;
            const float speed = M_fastSqrt(vx[i] * vx[i] + wy * wy + vz[i] * vz[i]);
            const float k = 0.35f * speed * dt;
            const float d[3] = {-k * vx[i] * 0.5f, (-k * wy - fall) * 0.5f, -k * vz[i] * 0.5f};
            float* v[3] = {&vx[i], &vy[i], &vz[i]};
            float* p[3] = {&px[i], &py[i], &pz[i]};
            for (int c = 0; c < 3; ++c) {
                *p[c] += *v[c] * 0.5f * dt;
                const float n = *v[c] + d[c];
                *v[c] = (*v[c] > 0 && n < 0) || (*v[c] < 0 && n > 0) ? 0.0f : n;
                *p[c] += *v[c] * 0.5f * dt;
            }
            const float t = age[i] / life[i] * 4.0f;
            const int cell = std::min(static_cast<int>(t), 3);
            const float f = t - static_cast<float>(cell);
            size[i] = ((1 - f) * sizeCurve[cell] + f * sizeCurve[cell + 1]) * sizeScale[i];
            rotation[i] = f * 0.017453292f;
            frame[i] = static_cast<int>(age[i] * 0.0f) % 1;
            material[i] = pictures[animation[i]];
            largest = std::max(largest, px[i] * px[i] + py[i] * py[i] + pz[i] * pz[i] + size[i] * size[i]);
        }
        radius = std::sqrt(largest);
        emitterAge += dt;
        const float x = (900.0f + unit() * 100.0f) * dt + carry;
        const int n = static_cast<int>(x);
        carry = x - static_cast<float>(n);
        for (int e = 0; e < n; ++e) {
            if (age.size() >= LIVE)
                kill(0);
            float dx, dy, dz;
            do
                dx = signedUnit(), dy = signedUnit(), dz = signedUnit();
            while (dx == 0 && dy == 0 && dz == 0);
            const float inverse = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
            const float radius = signedUnit() < 0 ? 0.2f + unit() * 0.4f : unit() * 0.2f;
            px.push_back(dx * inverse * radius), py.push_back(dy * inverse * radius), pz.push_back(dz * inverse * radius);
            const float speed = 0.3f + unit() * 0.5f;
            vx.push_back(dx * inverse * speed + signedUnit() * 0.3f);
            vy.push_back(dy * inverse * speed + signedUnit() * 0.2f + 1.6f);
            vz.push_back(dz * inverse * speed + signedUnit() * 0.3f);
            age.push_back(0.0f), life.push_back(2.5f + unit() * 1.5f), size.push_back(0.6f);
            rotation.push_back(0.0f), sizeScale.push_back(0.8f + unit() * 0.4f), frame.push_back(0);
            animation.push_back(R_Random::rand() % 3), material.push_back(pictures[animation.back()]);
        }
    }
};

void BM_PlainLoopStep(benchmark::State& state)
{
    PlainSmoke smoke;
    for (int i = 0; i < 250; ++i)
        smoke.step(DT);
    for (auto _ : state)
        smoke.step(DT);
    state.counters["live"] = static_cast<double>(smoke.age.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopStep);

}  // namespace
