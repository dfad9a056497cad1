#pragma once
// GL contexts behind the display objects: EGL (surfaceless or a chosen EGL device) without a
// window, the SDL window's own context with one.

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace dx6 {

class Window;

enum class Rasterizer { Default, Software };

// What a GL device offers, read once per device and rasteriser.
struct DeviceProbe {
    bool valid = false;
    std::string renderer, vendor, version;
    unsigned versionWords[4] = {};
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    float maxAnisotropy = 0.0f;
    bool clipControl = false;
};

class GLContext {
public:
    // device 0 is the primary display's device, n > 0 the n-th further GL device. With a window
    // the primary device's default rasteriser renders in the window's context; the others render
    // in their own and present through the window's. Null when no GL 3.3 core context can be made.
    static std::shared_ptr<GLContext> create(unsigned device, Rasterizer rasterizer, Window* window);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void makeCurrent();
    const DeviceProbe& probe() const { return m_probe; }
    Rasterizer rasterizer() const { return m_rasterizer; }
    Window* window() const { return m_window; }

    // Shows the framebuffer's colour (top row first, width x height) in the window, or only
    // flushes without one.
    void present(GLuint framebuffer, int width, int height);

    // Counts changes of GL state made outside the device (blits, read-backs, presenting), so
    // that the device applies its whole state again before it draws next.
    unsigned epoch() const { return m_epoch; }
    void touch() { ++m_epoch; }

    // Waits until GL has run every command given it, and counts it: what a draw read before a
    // finish, GL no longer reads.
    void finish()
    {
        glFinish();
        ++m_idleCount;
    }
    unsigned idleCount() const { return m_idleCount; }

private:
    GLContext() = default;
    bool makeEgl(unsigned device, Rasterizer rasterizer);
    bool makeSdl(Window* window);
    void readProbe();

    Rasterizer m_rasterizer = Rasterizer::Default;
    Window* m_window = nullptr;
    void* m_eglDisplay = nullptr;
    void* m_eglContext = nullptr;
    void* m_sdlContext = nullptr;
    DeviceProbe m_probe;
    unsigned m_epoch = 0;
    unsigned m_idleCount = 0;
    // Software rendering with a window: the window's context shows what this one drew.
    std::shared_ptr<GLContext> m_presenter;
    std::vector<unsigned char> m_presentPixels;
    GLuint m_presentTexture = 0, m_presentFramebuffer = 0;
};

// Probe of a device, cached; made with a throw-away headless context. valid false when the
// device gives no GL 3.3 core context.
const DeviceProbe& probeDevice(unsigned device, Rasterizer rasterizer);
// GL devices besides the primary display's.
unsigned furtherDeviceCount();

}  // namespace dx6
