// The start-up path with the machine's snapshot against the same path without it, in one run,
// on the headless display layer: the display layer's check, the engine device with its rendering
// and geometry plug-ins, the math plug-ins, the data archive's check, then gather (or nothing). Each start-up runs in a
// fresh child process, as a program starts; rounds alternate. Prints the median ratio (goal:
// 1.25 or less) and how the snapshot's time splits between the accelerators and the rest
// (system, memory and processor; BIOS and devices; desktop and version; accelerators).

#include "projectfile/Struct_SystemInfo.h"
#include "qe_core/P_Device.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel_hardware/MachineHardware.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 21;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One start-up; with the snapshot its parts are timed into times.
double startUp(CQuarzelApp& app, bool withGather, GatherTimes& times)
{
    const auto start = Clock::now();
    if (!isDirectX61Installed())
        std::fprintf(stderr, "the display layer has no GL 3.3 device\n");
    auto* device = new P_Device("qedriver");
    R_CPUDriverLoader::loadFolder("yrdriver");
    if (CQuarzelApp::fileCrc32("quarzel.qza") == 0)
        std::fprintf(stderr, "quarzel.qza is missing\n");
    app.device = device;
    if (withGather) {
        MachineHardware machine(app, *device);
        HardwareServices* before = setHardwareServices(&machine);
        Struct_SystemInfo info;
        gather(info, machine, &times);
        setHardwareServices(before);
    }
    const double taken = seconds(start);
    app.device = nullptr;
    delete device;
    R_CPUDriverLoader::unloadAll();
    return taken;
}

// The start-up in a child process: its time and, with the snapshot, its split.
struct Measure {
    double taken = 0.0;
    GatherTimes times;
};

Measure startUpInChild(bool withGather)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        CQuarzelApp app;
        Measure measure;
        measure.taken = startUp(app, withGather, measure.times);
        const ssize_t written = write(pipeEnds[1], &measure, sizeof measure);
        _exit(written == sizeof measure ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measure measure;
    if (read(pipeEnds[0], &measure, sizeof measure) != sizeof measure)
        measure = {};
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return measure;
}

}  // namespace

int main()
{
    std::filesystem::current_path(QZ_DIST_DIR);
    Sys->ceaseVerbose(1);
    startUpInChild(true);  // the files into the page cache once
    std::vector<double> ratios, plain, gathered;
    GatherTimes split;
    for (int round = 0; round < kRounds; ++round) {
        const bool gatherFirst = round % 2 == 1;
        const Measure a = startUpInChild(gatherFirst);
        const Measure b = startUpInChild(!gatherFirst);
        const Measure& with = gatherFirst ? a : b;
        const Measure& without = gatherFirst ? b : a;
        split.system += with.times.system;
        split.devices += with.times.devices;
        split.display += with.times.display;
        split.accelerators += with.times.accelerators;
        plain.push_back(without.taken);
        gathered.push_back(with.taken);
        ratios.push_back(with.taken / without.taken);
    }
    std::printf("start-up without the snapshot: median %.1f ms\n", median(plain) * 1e3);
    std::printf("start-up with the snapshot:    median %.1f ms\n", median(gathered) * 1e3);
    std::printf("ratio (goal <= 1.25): %.3f\n", median(ratios));
    std::printf("snapshot, mean per start-up: system %.2f ms, devices %.2f ms, desktop and version %.2f ms, "
                "accelerators %.2f ms\n",
                split.system / kRounds * 1e3, split.devices / kRounds * 1e3, split.display / kRounds * 1e3,
                split.accelerators / kRounds * 1e3);
    return 0;
}
