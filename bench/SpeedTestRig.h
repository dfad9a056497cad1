#pragma once
// What the benches of the speed tests share: the engine device over the program folder's
// plug-ins with the Direct3D driver in 640x480x32 on EGL and the tests' run parameters set
// (EngineRig), and the plain GL references' helpers.

#include "PlainGL.h"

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
    void makeCurrent() const { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context); }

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
// them (shader compilation and uploads stay out of the figure).
double meanFrameRate(unsigned frames, const std::function<void(unsigned)>& frame);

// The loops' own buffers in the target's vertex array: vertices and indices, streamed.
void bindStreams();

// The plain loops' own target, made beside the engine rig's context with its streams bound; the
// engine's context is current again on return.
std::unique_ptr<PlainGLTarget> plainTargetBesideEngine(const EngineRig& rig);

// The run's first line: mode, GL platform, rasteriser threads and how many alternations a median takes.
void printRunHeader(int alternations);

// One line of a bench's table: the test's figure, plain GL's, their ratio and its goal.
void reportRatio(const char* code, const char* unit, double test, double plain, double goal);

// The medians of alternating measurements of a test and of plain GL.
struct Pair {
    static constexpr int N = 5;
    double test[N] = {}, plain[N] = {};
    static double median(double (&v)[N]);
};
