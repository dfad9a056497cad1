#pragma once
// What the benches of the speed tests share: the engine device over the program folder's
// plug-ins with the Direct3D driver in 640x480x32 on EGL and the tests' run parameters set
// (EngineRig), and the plain GL references' helpers.

#include "PlainGL.h"
#include "ProcessorSplit.h"

#include <functional>
#include <memory>

class BaseElement;
class G_Image;
class P_Device;
class P_Driver;

class EngineRig {
public:
    EngineRig();
    ~EngineRig();
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Loads the test and steps it until it finishes; `eachFrame` sees it after every step.
    static void measure(BaseElement& test, const std::function<void()>& eachFrame = {});
    // The engine's context current again after a plain loop drew in its own.
    void makeCurrent() const;

private:
    std::unique_ptr<P_Device> m_device;
    P_Driver* m_driver = nullptr;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

// A bilinear texture without mip levels of `texels` in the given layout.
GLuint uploadTexture(GLenum internalFormat, unsigned width, unsigned height, GLenum format, GLenum type,
                     const void* texels);
// The same of a picture, in RGBA8.
GLuint uploadTexture(const G_Image& image);

// The vertex layout of pre-transformed vertices of `stride` bytes: attribute 0 the position
// (x, y, z, rhw), 1 the diffuse colour, 3 on one coordinate set each, from byte 24 on.
void preTransformedLayout(GLsizei stride, unsigned coordinateSets);

// Mean frame rate (1 / harmonic mean of the frame times) of `frames` frames, each timed from a
// drained device to the device having drawn it, after six untimed frames as the tests draw
// them (shader compilation and uploads stay out of the figure); and the processor time the
// calling thread spent on a timed frame, on average. A sampler given samples the timed frames.
struct FrameTimes {
    double rate = 0;
    ThreadTimes processor;
};
FrameTimes timeFrames(unsigned frames, const std::function<void(unsigned)>& frame, CodeSampler* sampler = nullptr);
inline double meanFrameRate(unsigned frames, const std::function<void(unsigned)>& frame)
{
    return timeFrames(frames, frame).rate;
}

// The loops' own buffers in the target's vertex array: vertices and indices, streamed.
void bindStreams();

// The plain loops' own target, made beside the engine rig's context with its streams bound; the
// engine's context is current again on return.
std::unique_ptr<PlainGLTarget> plainTargetBesideEngine(const EngineRig& rig);

// The run's first line: mode, GL platform, rasteriser threads and how many alternations a median takes.
void printRunHeader(int alternations);

// One line of a bench's table: the test's figure, plain GL's, their ratio and its goal.
void reportRatio(const char* code, const char* unit, double test, double plain, double goal);

// What an engine frame costs the processor, in seconds a frame: the engine's frame, its
// thread's processor time, and that time's sampled shares (in frames of their own: the sampling
// slows the thread) of the geometry plug-in, of the GL implementation and of the engine's own
// code; the replay's processor time beside them, for a reader to set the GL share against.
struct FrameSplit {
    double frameSeconds = 0;
    ThreadTimes processor;
    CodeShares shares;
    unsigned samples = 0;       // the shares stand on these
    bool coversKernel = false;  // the shares are of the user and system time, else of the user time
    double replayProcessorSeconds = 0;
};
FrameSplit frameSplit(double frameSeconds, const ThreadTimes& processor, const CodeSampler& sampler,
                      double replayProcessorSeconds);
// The split's line under the ratio, with the engine's own work as a share of the frame beside
// its goal.
void reportSplit(const char* code, const FrameSplit& split);

// The medians of alternating measurements of a test and of plain GL.
struct Pair {
    static constexpr int N = 5;
    double test[N] = {}, plain[N] = {};
    static double median(double (&v)[N]);
};

// The engine's and the replay's processor times a frame over the alternations, and their medians.
struct ProcessorPair {
    ThreadTimes engine[Pair::N], replay[Pair::N];
    ThreadTimes engineMedian() const;  // of the user and of the system times
    double replayMedian() const;       // of the totals
};
