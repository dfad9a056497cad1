// Array kernels of the math drivers, each plug-in loaded through the runtime's loader and run on
// the same data in one run, beside plain loops of the same arithmetic on plain arrays
// (math_plain_loops.h): compiled with -O3 -march=native, the compiler's best, which the SSE
// driver has to match, and compiled with -O3 for the SSE2 every x86-64 has, the instruction set
// the SSE plug-in may use. The scalar reference and the 3DNow! driver (an emulation of the unit
// in portable C++) are there for information. After the table the program prints each driver's
// speed as a multiple of the scalar one and of each plain loop.
//
// The processor override lets every plug-in load here: the SSE kernels run natively on any
// x86-64 processor, whatever its vendor.

#include "math_plain_loops.h"

#include "yr_core/M_Array.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr int kElements = 64 * 1024;

using V3 = M_Vector3Template<float>;
using V4 = M_Vector4Template<float>;

// A vector array as one plain float array per component.
struct PlainVectors {
    std::vector<float> x = std::vector<float>(kElements), y = x, z = x, w = x;

    plain::Vec3Arrays three() { return {x.data(), y.data(), z.data()}; }
    plain::Vec4Arrays four() { return {x.data(), y.data(), z.data(), w.data()}; }
};

// The plain arrays of one run; the drivers' element kernels use the float arrays too.
struct PlainData {
    std::vector<float> a = std::vector<float>(kElements), b = a, out = a;
    PlainVectors v3a, v3b, v3out, v4, v4out;

    PlainData()
    {
        for (int k = 0; k < kElements; ++k) {
            const float f = float(k % 1000) * 0.01f + 0.5f;
            a[k] = f;
            b[k] = 2.0f - f;
            v3a.x[k] = f, v3a.y[k] = 1.0f - f, v3a.z[k] = 0.25f * f;
            v3b.x[k] = 0.5f, v3b.y[k] = f, v3b.z[k] = -f;
            v4.x[k] = f, v4.y[k] = -f, v4.z[k] = 0.5f, v4.w[k] = 1.0f;
        }
    }
};

// The same values laid out for the driver that is active while they are built.
struct Data {
    M_Vector3Array v3a{kElements}, v3b{kElements}, v3out{kElements};
    M_Vector4Array v4{kElements}, v4out{kElements};
    M_ScalarArray dots{kElements};
    PlainData flat;

    Data()
    {
        for (int k = 0; k < kElements; ++k) {
            v3a.set(k, V3(flat.v3a.x[k], flat.v3a.y[k], flat.v3a.z[k]));
            v3b.set(k, V3(flat.v3b.x[k], flat.v3b.y[k], flat.v3b.z[k]));
            v4.set(k, V4(flat.v4.x[k], flat.v4.y[k], flat.v4.z[k], flat.v4.w[k]));
        }
    }
};

const R_CPUDriver::M4x3 kTransform(0.8f, 0.6f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, -5.0f, 2.0f);
const R_CPUDriver::M4 kProjection({1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, 1.001f, 1}, {0, 0, -0.1f, 0});

// The matrix as the plain loops take it: its floats row after row.
template <class Matrix, size_t N>
std::array<float, N> flat(const Matrix& m)
{
    static_assert(sizeof(Matrix) == N * sizeof(float));
    std::array<float, N> floats;
    std::memcpy(floats.data(), &m, sizeof m);
    return floats;
}
const std::array<float, 12> kPlainTransform = flat<R_CPUDriver::M4x3, 12>(kTransform);
const std::array<float, 16> kPlainProjection = flat<R_CPUDriver::M4, 16>(kProjection);

struct Kernel {
    const char* name;
    std::function<void(const R_CPUDriver&, Data&)> run;
    std::function<void(const plain::Loops&, PlainData&)> plain;
};

const std::vector<Kernel>& kernels()
{
    // The estimate of normalize_lo_0 has no plain form: its yardstick is the exact loop.
    const auto plainNormalize = [](const plain::Loops& p, PlainData& x) { p.normalize_0(x.v3out.three(), x.v3a.three(), kElements); };
    static const std::vector<Kernel> list = {
        {"V3 x M4x3", [](const R_CPUDriver& d, Data& x) { d.multiply(x.v3out, x.v3a, kTransform); },
         [](const plain::Loops& p, PlainData& x) { p.transform3(x.v3out.three(), x.v3a.three(), kPlainTransform.data(), kElements); }},
        {"V4 x M4", [](const R_CPUDriver& d, Data& x) { d.multiply(x.v4out, x.v4, kProjection); },
         [](const plain::Loops& p, PlainData& x) { p.transform4(x.v4out.four(), x.v4.four(), kPlainProjection.data(), kElements); }},
        {"normalize_0 V3", [](const R_CPUDriver& d, Data& x) { d.normalize_0(x.v3out, x.v3a); }, plainNormalize},
        {"normalize_lo_0 V3", [](const R_CPUDriver& d, Data& x) { d.normalize_lo_0(x.v3out, x.v3a); }, plainNormalize},
        {"dotProduct V3", [](const R_CPUDriver& d, Data& x) { d.dotProduct(x.dots, x.v3a, x.v3b); },
         [](const plain::Loops& p, PlainData& x) { p.dotProduct(x.out.data(), x.v3a.three(), x.v3b.three(), kElements); }},
        {"add", [](const R_CPUDriver& d, Data& x) { d.add(x.flat.out.data(), x.flat.a.data(), x.flat.b.data(), kElements); },
         [](const plain::Loops& p, PlainData& x) { p.add(x.out.data(), x.a.data(), x.b.data(), kElements); }},
        {"multiply", [](const R_CPUDriver& d, Data& x) { d.multiply(x.flat.out.data(), x.flat.a.data(), x.flat.b.data(), kElements); },
         [](const plain::Loops& p, PlainData& x) { p.multiply(x.out.data(), x.a.data(), x.b.data(), kElements); }},
    };
    return list;
}

const char* shortName(const R_CPUDriver& d)
{
    switch (d.getID()) {
    case R_CPUDriver::IntelCeleron: return "scalar";
    case R_CPUDriver::IntelPentiumIII: return "SSE";
    case R_CPUDriver::AMDK63D: return "3DNow! emulated";
    }
    return d.getName();
}

void runKernel(benchmark::State& state, const R_CPUDriver* driver, const Kernel* kernel)
{
    R_CPUDriver* previous = Sys->getActiveCPUDriver();
    Sys->setActiveCPUDriver(const_cast<R_CPUDriver*>(driver));
    Data data;
    for (auto _ : state) {
        kernel->run(*driver, data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    Sys->setActiveCPUDriver(previous);
}

void runPlainLoop(benchmark::State& state, const Kernel* kernel, const plain::Loops* loops)
{
    PlainData data;
    for (auto _ : state) {
        kernel->plain(*loops, data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Keeps the time per iteration of every benchmark beside the usual console table: the median
// when repetitions are asked for, else the single run's.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !m_medians.count(run.run_name.str())))
                seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            if (median)
                m_medians.insert(run.run_name.str());
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> m_medians;
};

constexpr const char* kNativeName = "plain -O3 native";
constexpr const char* kSSE2Name = "plain -O3 SSE2";

std::string runName(const Kernel& kernel, const char* runner)
{
    return std::string(kernel.name) + "/" + runner;
}

// One line per kernel: each driver's speed as a multiple of the reference run's.
void printRatios(const CollectingReporter& reporter, const char* title, const char* reference,
                 const std::vector<const R_CPUDriver*>& drivers)
{
    std::printf("\n%s:\n%-20s", title, "kernel");
    for (const R_CPUDriver* d : drivers)
        if (std::string(shortName(*d)) != reference)
            std::printf("%18s", shortName(*d));
    std::printf("\n");
    for (const Kernel& kernel : kernels()) {
        std::printf("%-20s", kernel.name);
        const auto referenceTime = reporter.seconds.find(runName(kernel, reference));
        for (const R_CPUDriver* d : drivers) {
            if (std::string(shortName(*d)) == reference)
                continue;
            const auto measured = reporter.seconds.find(runName(kernel, shortName(*d)));
            if (referenceTime != reporter.seconds.end() && measured != reporter.seconds.end() && measured->second > 0)
                std::printf("%17.2fx", referenceTime->second / measured->second);
            else
                std::printf("%18s", "-");
        }
        std::printf("\n");
    }
}
}

int main(int argc, char** argv)
{
    setenv("YR_CPU_VENDOR", "1", 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
    setenv("YRDRIVERPATH", QZ_DIST_DIR "/yrdriver", 0);
    R_CPUDriverLoader::loadAll();

    const R_CPUDriver* scalar = nullptr;
    std::vector<const R_CPUDriver*> drivers;
    for (const R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d)) {
        drivers.push_back(d);
        if (d->getID() == R_CPUDriver::IntelCeleron)
            scalar = d;
    }
    if (!scalar) {
        std::fprintf(stderr, "math_bench: the scalar math plug-in was not found in %s\n",
                     R_CPUDriverLoader::defaultFolder().c_str());
        return 1;
    }
    for (const Kernel& kernel : kernels()) {
        for (const R_CPUDriver* d : drivers)
            benchmark::RegisterBenchmark(runName(kernel, shortName(*d)).c_str(), runKernel, d, &kernel);
        benchmark::RegisterBenchmark(runName(kernel, kNativeName).c_str(), runPlainLoop, &kernel, &plain::native);
        benchmark::RegisterBenchmark(runName(kernel, kSSE2Name).c_str(), runPlainLoop, &kernel, &plain::sse2);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printRatios(reporter, "Speed as a multiple of the scalar driver (scalar time / driver time)", shortName(*scalar),
                drivers);
    printRatios(reporter, "Speed as a multiple of the plain loop for this machine (its time / driver time)",
                kNativeName, drivers);
    printRatios(reporter, "Speed as a multiple of the plain loop for SSE2 (its time / driver time)", kSSE2Name, drivers);
    benchmark::Shutdown();
    R_CPUDriverLoader::unloadAll();
    return 0;
}
