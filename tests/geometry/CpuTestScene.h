#pragma once
// The CPU test's scene (the first game scene's CPU script) as the program runs it: on the null
// rendering driver, with the geometry plug-in that P_Device::initMatchingCPUDriver binds to the
// active math plug-in. The processor is presented as an Intel one with MMX, 3DNow! and SSE
// (YR_CPU_VENDOR, YR_CPU_CAPS), so that the scalar, SSE and 3DNow! pairs all load whatever the
// machine. The scene's folder of the data set is written into a work folder of its own.

#include <yr_core/R_CPUDriver.h>

#include <memory>

class P_CPUDriver;

class CpuTestScene {
public:
    static constexpr int FRAMES = 400;
    static constexpr float FRAME_TIME = 0.05f;

    // What a run drew, summed over its frames.
    struct Totals {
        long objectsInView = 0;
        long polygonsRendered = 0;
    };

    CpuTestScene();
    ~CpuTestScene();
    CpuTestScene(const CpuTestScene&) = delete;
    CpuTestScene& operator=(const CpuTestScene&) = delete;

    // Makes the math driver of this id the active one and binds the geometry driver of its id;
    // null when there is none.
    P_CPUDriver* bind(R_CPUDriver::CPUID id);
    // The scene from its first frame, `frames` frames of FRAME_TIME through the bound driver.
    Totals run(int frames = FRAMES);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};
