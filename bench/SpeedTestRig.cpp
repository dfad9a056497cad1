/*
 * Brings up the engine on its Direct3D driver, runs tests and plain loops on it, and turns the
 * timings into printed ratios and splits. Engine and plain target each have a GL context on the
 * same thread, so whoever draws has to make its own current first. timeFrames yields a frame rate
 * and the calling thread's processor time; the pair types reduce repeated measurements to medians,
 * and the report functions set those against their goals.
 */
#include "SpeedTestRig.h"

#include "dx6/CurrentContext.h"

#include "quarzel/BaseElement.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_DriverCaps.h"
#include "qe_core/P_Material.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <cstdio>
#include <string>

namespace {
constexpr unsigned kWidth = PlainGLTarget::WIDTH, kHeight = PlainGLTarget::HEIGHT;
}

EngineRig::EngineRig()
{
    const std::string dist = QZ_DIST_DIR;
    File->changeDirectory(dist.c_str());
    File->openArchive((dist + "/quarzel.qza").c_str());
    R_CPUDriverLoader::load(dist + "/yrdriver/yr_math_scalar.so");
    // The search runs on after a match, so the last driver with this ID becomes the active one.
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            Sys->setActiveCPUDriver(d);
    m_device = std::make_unique<P_Device>(dist + "/qedriver");
    m_device->initMatchingCPUDriver();
    for (P_Driver* d = m_device->getFirstDriver(); d; d = m_device->getNextDriver(d))
        if (d->getID() == P_Driver::Direct3DOnboard)
            m_driver = d;
    m_driver->init();
    P_ZBufferFormat* depth = nullptr;
    // 24 bits as in the plain target's depth buffer, so that both sides test depth at the same
    // precision.
    for (P_ZBufferFormat* format : m_driver->getCaps()->getZBufferFormats())
        if (format->getDepth() == 24)
            depth = format;
    m_driver->setFullscreenMode(nullptr, kWidth, kHeight, 32, 2, 0, depth, 0);
    BaseElement::setDevice(m_device.get());
    BaseElement::setDriver(m_driver);
    BaseElement::setZBufferFormat(depth);
    BaseElement::setResolution(kWidth, kHeight);
    BaseElement::setColorDepth(32);
    BaseElement::setTextureColorMode(2);
    BaseElement::setRepeatCount(1);
    BaseElement::setTitleScreens(false);
    // Remembers what the driver made current while setting the mode. This has to happen before a
    // plain target is created, which would put its own context in place.
    m_display = eglGetCurrentDisplay();
    m_context = eglGetCurrentContext();
}

EngineRig::~EngineRig()
{
    // Device data of the materials goes while the driver still runs; the device goes last, as
    // m_driver is only a plain pointer obtained from it.
    P_Material::releaseDeviceMaterialInfos();
    m_driver->restoreDisplayMode();
    m_driver->deinit();
    BaseElement::setDriver(nullptr);
    m_device.reset();
}

void EngineRig::makeCurrent() const
{
    // Made current behind the layer's back, as any context the benches switch to: the layer
    // makes it current once more itself on its next call.
    dx6::otherContextMadeCurrent();
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

void EngineRig::measure(BaseElement& test, const std::function<void()>& eachFrame)
{
    test.init();
    // The step that returns true ends the loop at once, so eachFrame does not run after it.
    while (!test.step())
        if (eachFrame)
            eachFrame();
}

GLuint uploadTexture(GLenum internalFormat, unsigned width, unsigned height, GLenum format, GLenum type,
                     const void* texels)
{
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // With only level 0 uploaded, this limit makes the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows are taken as tightly packed: three RGB texels are 9 bytes, which the default alignment
    // of 4 would read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, type, texels);
    return t;
}

GLuint uploadTexture(const G_Image& image)
{
    return uploadTexture(GL_RGBA8, image.getWidth(), image.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE, image.getPixels());
}

// The offsets refer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the streams
// have to be bound before.
void preTransformedLayout(GLsizei stride, unsigned coordinateSets)
{
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    for (unsigned set = 0; set < coordinateSets; ++set) {
        glEnableVertexAttribArray(3 + set);
        // Set 0 starts at byte 24, set 1 at 32. The four bytes from 20 on, the specular colour,
        // are passed over.
        glVertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uintptr_t{24} + 8 * set));
    }
}

FrameTimes timeFrames(unsigned frames, const std::function<void(unsigned)>& frame, CodeSampler* sampler)
{
    constexpr unsigned kWarmUp = 6;
    for (unsigned i = 0; i < kWarmUp; ++i)
        frame(i);
    double sumOfRates = 0;
    ThreadTimes processor;
    // The numbering goes on from the warm-up, so the first timed frame is number 6.
    for (unsigned i = kWarmUp; i < kWarmUp + frames; ++i) {
        // Drains earlier work, which would otherwise be charged to this frame; the glFinish after
        // the frame waits for its own drawing.
        glFinish();
        const ThreadTimes processorStart = threadTimes();
        const auto start = std::chrono::steady_clock::now();
        if (sampler)
            sampler->resume();
        frame(i);
        glFinish();
        if (sampler)
            sampler->pause();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        // Counts this thread only; time that GL spends on threads of its own is not in it.
        processor += threadTimes() - processorStart;
        // Averages rates, not times: frames of 10 ms and 20 ms give (100 + 50) / 2 = 75, not the
        // 66.7 of two frames in 30 ms.
        sumOfRates += 1.0 / seconds.count();
    }
    return {sumOfRates / frames, processor / frames};
}

void bindStreams()
{
    // Generated once, in the context current at the first call, and valid there; later calls only
    // bind them again.
    static GLuint buffers[2] = {};
    if (!buffers[0])
        glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
}

std::unique_ptr<PlainGLTarget> plainTargetBesideEngine(const EngineRig& rig)
{
    auto gl = std::make_unique<PlainGLTarget>();
    // The new target's context is still current here, so the index buffer binding is recorded in
    // its vertex array.
    bindStreams();
    rig.makeCurrent();
    return gl;
}

void printRunHeader(int alternations)
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("640x480x32, EGL surfaceless; LP_NUM_THREADS=%s, %u hardware threads; medians of %d alternations\n",
                threads ? threads : "(unset)", std::thread::hardware_concurrency(), alternations);
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void reportRatio(const char* code, const char* unit, double test, double plain, double goal)
{
    // Without a plain figure the ratio is 0, which falls below any positive goal.
    const double ratio = plain > 0 ? test / plain : 0;
    std::printf("%-8s %14.1f %14.1f %-12s ratio %.3f (goal >= %.2f)%s\n", code, test, plain, unit, ratio, goal,
                ratio >= goal ? "" : "  BELOW GOAL");
}

double Pair::median(double (&v)[N])
{
    // Sorts the caller's array in place, so the values lose their order of measurement; N is odd,
    // which makes v[2] of five the middle one.
    std::sort(v, v + N);
    return v[N / 2];
}

ThreadTimes ProcessorPair::engineMedian() const
{
    double user[Pair::N], system[Pair::N];
    for (int r = 0; r < Pair::N; ++r) {
        user[r] = engine[r].user;
        system[r] = engine[r].system;
    }
    // Each median is taken by itself, so the two may come from different alternations.
    return {Pair::median(user), Pair::median(system)};
}

double ProcessorPair::replayMedian() const
{
    double total[Pair::N];
    for (int r = 0; r < Pair::N; ++r)
        total[r] = replay[r].total();
    return Pair::median(total);
}

FrameSplit frameSplit(double frameSeconds, const ThreadTimes& processor, const CodeSampler& sampler,
                      double replayProcessorSeconds)
{
    return {frameSeconds, processor, sampler.shares(), sampler.samples(), sampler.coversKernel(), replayProcessorSeconds};
}

void reportSplit(const char* code, const FrameSplit& s)
{
    constexpr double goal = 0.05;
    // Shares of the user time only leave the system time unsorted: all of it counts as the engine's own.
    const double sampled = s.coversKernel ? s.processor.total() : s.processor.user;
    const double geometry = sampled * s.shares.geometry, gl = sampled * s.shares.gl;
    // With 2 ms user and 1 ms system time, shares of 0.5, 0.3 and 0.2 and no kernel samples,
    // geometry gets 1 ms, GL 0.6 ms and own 0.4 + 1 = 1.4 ms. In a 20 ms frame that is 0.07, above
    // the goal.
    const double own = sampled * s.shares.own + (s.coversKernel ? 0 : s.processor.system);
    const double share = s.frameSeconds > 0 ? own / s.frameSeconds : 0;
    std::printf("%-8s split a frame: %.2f ms, processor %.2f ms (geometry %.2f ms, GL %.2f ms; %u samples of %s); "
                "plain GL processor %.2f ms; engine's own %.2f ms = %.3f of the frame (goal <= %.2f)%s\n",
                code, 1e3 * s.frameSeconds, 1e3 * s.processor.total(), 1e3 * geometry, 1e3 * gl, s.samples,
                s.coversKernel ? "user and system time" : "user time, system time counted as own",
                1e3 * s.replayProcessorSeconds, 1e3 * own, share, goal, share <= goal ? "" : "  ABOVE GOAL");
}
