// Array kernels of the math drivers, each plug-in loaded through the runtime's loader and run on
// the same data in one run: the scalar reference is the yardstick, the SSE driver the figure
// that counts, the 3DNow! driver (an emulation of the unit in portable C++) for information.
// After the table the program prints each driver's speed as a multiple of the scalar one.
//
// The processor override lets every plug-in load here: the SSE kernels run natively on any
// x86-64 processor, whatever its vendor.

#include "yr_core/M_Array.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

// The data of one run, laid out for the driver that is active while it is built.
struct Data {
    M_Vector3Array v3a{kElements}, v3b{kElements}, v3out{kElements};
    M_Vector4Array v4{kElements}, v4out{kElements};
    M_ScalarArray dots{kElements};
    std::vector<float> a = std::vector<float>(kElements), b = std::vector<float>(kElements),
                       out = std::vector<float>(kElements);

    Data()
    {
        for (int k = 0; k < kElements; ++k) {
            const float f = float(k % 1000) * 0.01f + 0.5f;
            v3a.set(k, V3(f, 1.0f - f, 0.25f * f));
            v3b.set(k, V3(0.5f, f, -f));
            v4.set(k, V4(f, -f, 0.5f, 1.0f));
            a[k] = f;
            b[k] = 2.0f - f;
        }
    }
};

const R_CPUDriver::M4x3 kTransform(0.8f, 0.6f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, -5.0f, 2.0f);
const R_CPUDriver::M4 kProjection({1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, 1.001f, 1}, {0, 0, -0.1f, 0});

struct Kernel {
    const char* name;
    std::function<void(const R_CPUDriver&, Data&)> run;
};

const std::vector<Kernel>& kernels()
{
    static const std::vector<Kernel> list = {
        {"V3 x M4x3", [](const R_CPUDriver& d, Data& x) { d.multiply(x.v3out, x.v3a, kTransform); }},
        {"V4 x M4", [](const R_CPUDriver& d, Data& x) { d.multiply(x.v4out, x.v4, kProjection); }},
        {"normalize_0 V3", [](const R_CPUDriver& d, Data& x) { d.normalize_0(x.v3out, x.v3a); }},
        {"normalize_lo_0 V3", [](const R_CPUDriver& d, Data& x) { d.normalize_lo_0(x.v3out, x.v3a); }},
        {"dotProduct V3", [](const R_CPUDriver& d, Data& x) { d.dotProduct(x.dots, x.v3a, x.v3b); }},
        {"add", [](const R_CPUDriver& d, Data& x) { d.add(x.out.data(), x.a.data(), x.b.data(), kElements); }},
        {"multiply", [](const R_CPUDriver& d, Data& x) { d.multiply(x.out.data(), x.a.data(), x.b.data(), kElements); }},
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

std::string runName(const Kernel& kernel, const R_CPUDriver& driver)
{
    return std::string(kernel.name) + "/" + shortName(driver);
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
    for (const Kernel& kernel : kernels())
        for (const R_CPUDriver* d : drivers)
            benchmark::RegisterBenchmark(runName(kernel, *d).c_str(), runKernel, d, &kernel);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nSpeed as a multiple of the scalar driver (scalar time / driver time):\n%-20s", "kernel");
    for (const R_CPUDriver* d : drivers)
        if (d != scalar)
            std::printf("%18s", shortName(*d));
    std::printf("\n");
    for (const Kernel& kernel : kernels()) {
        std::printf("%-20s", kernel.name);
        const auto reference = reporter.seconds.find(runName(kernel, *scalar));
        for (const R_CPUDriver* d : drivers) {
            if (d == scalar)
                continue;
            const auto measured = reporter.seconds.find(runName(kernel, *d));
            if (reference != reporter.seconds.end() && measured != reporter.seconds.end() && measured->second > 0)
                std::printf("%17.2fx", reference->second / measured->second);
            else
                std::printf("%18s", "-");
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    R_CPUDriverLoader::unloadAll();
    return 0;
}
