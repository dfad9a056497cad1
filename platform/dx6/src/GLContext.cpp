#include "GLContext.h"

#include "dx6/CurrentContext.h"
#include "dx6/Window.h"
#include "yr_core/R_System.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace dx6 {
namespace {

// The context the layer last made current on this thread, and whether it still is: code outside
// the layer that makes another current says so (otherContextMadeCurrent), which spares asking
// EGL or SDL before every call (each asks the system for the process id).
struct CurrentRecord {
    GLContext* context = nullptr;
    bool current = false;
};
thread_local CurrentRecord t_record;

bool hasEglClientExtension(const char* name)
{
    return epoxy_has_egl_extension(EGL_NO_DISPLAY, name);
}

std::vector<EGLDeviceEXT> eglDevices()
{
    std::vector<EGLDeviceEXT> devices;
    if (!hasEglClientExtension("EGL_EXT_device_enumeration"))
        return devices;
    EGLint count = 0;
    if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0)
        return devices;
    devices.resize(static_cast<size_t>(count));
    eglQueryDevicesEXT(count, devices.data(), &count);
    devices.resize(static_cast<size_t>(count));
    return devices;
}

bool deviceHasExtension(EGLDeviceEXT device, const char* name)
{
    const char* list = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// Hardware GL devices, in EGL's order. The first is taken to be the primary display's.
std::vector<EGLDeviceEXT> hardwareDevices()
{
    std::vector<EGLDeviceEXT> result;
    for (EGLDeviceEXT device : eglDevices())
        if (deviceHasExtension(device, "EGL_EXT_device_drm"))
            result.push_back(device);
    return result;
}

EGLDisplay openDisplay(unsigned device, Rasterizer rasterizer)
{
    static std::map<std::pair<unsigned, int>, EGLDisplay> opened;
    const auto key = std::make_pair(device, static_cast<int>(rasterizer));
    if (auto it = opened.find(key); it != opened.end())
        return it->second;

    EGLDisplay display = EGL_NO_DISPLAY;
    if (rasterizer == Rasterizer::Software) {
        for (EGLDeviceEXT candidate : eglDevices())
            if (deviceHasExtension(candidate, "EGL_MESA_device_software")) {
                display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, candidate, nullptr);
                break;
            }
    } else if (device > 0) {
        const auto devices = hardwareDevices();
        if (device < devices.size())
            display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[device], nullptr);
    }
    if (display == EGL_NO_DISPLAY && device == 0 && hasEglClientExtension("EGL_MESA_platform_surfaceless"))
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Displays stay initialised for the life of the process: terminating one would pull it from
    // under every other context made on it.
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
        display = EGL_NO_DISPLAY;
    opened[key] = display;
    return display;
}

// The software rasteriser allocates and frees buffers of several megabytes for every large
// draw. With the allocator's adaptive defaults they go back to the system and fault in again
// each frame, which can cost more than the drawing itself; keep them in the heap instead.
void keepLargeBuffersInHeap()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)done;
}

}  // namespace

std::shared_ptr<GLContext> GLContext::create(unsigned device, Rasterizer rasterizer, Window* window)
{
    keepLargeBuffersInHeap();
    std::shared_ptr<GLContext> context(new GLContext);
    context->m_rasterizer = rasterizer;
    context->m_window = window;
    // Only the primary display's default device renders in the window's own context; the
    // others render headless and show their frames through it.
    const bool inWindow = window && rasterizer == Rasterizer::Default && device == 0;
    const bool made = inWindow ? context->makeSdl(window) : context->makeEgl(device, rasterizer);
    if (!made)
        return nullptr;
    context->makeCurrent();
    context->readProbe();
    if (!context->m_probe.valid)
        return nullptr;
    if (window && !inWindow) {
        context->m_presenter = create(0, Rasterizer::Default, window);
        if (!context->m_presenter)
            return nullptr;
        context->makeCurrent();
    }
    return context;
}

bool GLContext::makeEgl(unsigned device, Rasterizer rasterizer)
{
    EGLDisplay display = openDisplay(device, rasterizer);
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return false;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
            return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return false;
    m_eglDisplay = display;
    m_eglContext = context;
    return true;
}

bool GLContext::makeSdl(Window* window)
{
    if (!window->isOpen())
        return false;
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window->sdlWindow()));
    if (!context) {
        Sys->verbose("dx6: no GL context for the window: %s\n", SDL_GetError());
        return false;
    }
    m_sdlContext = context;
    return true;
}

GLContext::~GLContext()
{
    // The present texture and framebuffer belong to the presenter's context and go with it.
    const bool current = t_record.context == this && t_record.current;
    if (m_eglContext) {
        if (current)
            eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_eglDisplay, m_eglContext);
    }
    if (m_sdlContext) {
        if (current)
            SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window->sdlWindow()), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    }
    if (t_record.context == this)
        t_record = {};
}

void GLContext::makeCurrent()
{
    if (t_record.context == this && t_record.current)
        return;
    if (m_eglContext) {
        eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext);
    } else {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window->sdlWindow()), m_sdlContext);
        SDL_GL_SetSwapInterval(0);
    }
    t_record = {this, true};
}

void GLContext::readProbe()
{
    DeviceProbe& p = m_probe;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33)
        return;
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char*>(s) : "");
    };
    p.renderer = text(GL_RENDERER);
    p.vendor = text(GL_VENDOR);
    p.version = text(GL_VERSION);
    // "4.5 (Core Profile) Mesa 22.3.6": the GL version, then the driver's own where given.
    unsigned words[6] = {};
    int count = 0;
    const char* s = p.version.c_str();
    if (const char* mesa = std::strstr(s, "Mesa "))
        count = std::sscanf(mesa + 5, "%u.%u.%u", &words[0], &words[1], &words[2]);
    else
        count = std::sscanf(s, "%u.%u.%u", &words[0], &words[1], &words[2]);
    for (int i = 0; i < 3 && i < count; ++i)
        p.versionWords[i] = words[i];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &p.maxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &p.maxTextureUnits);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &p.maxAnisotropy);
    p.clipControl = major * 10 + minor >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    p.valid = true;
}

void GLContext::present(GLuint framebuffer, int width, int height)
{
    // A flush changes no state: without a window the device's GL state stays as it left it.
    if (!m_window) {
        glFlush();
        return;
    }
    touch();
    int windowWidth = 0, windowHeight = 0;
    m_window->clientSize(windowWidth, windowHeight);
    GLuint source = framebuffer;
    GLContext* shower = this;
    if (m_presenter) {
        // The software device's picture travels through memory into the window's context.
        m_presentPixels.resize(static_cast<size_t>(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_presentPixels.data());
        shower = m_presenter.get();
        shower->makeCurrent();
        if (!m_presentTexture) {
            glGenTextures(1, &m_presentTexture);
            glGenFramebuffers(1, &m_presentFramebuffer);
        }
        glBindTexture(GL_TEXTURE_2D, m_presentTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     m_presentPixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_presentFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_presentTexture, 0);
        source = m_presentFramebuffer;
    }
    // The back buffer holds the top row first; the window's rows run bottom up.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const bool scaled = width != windowWidth || height != windowHeight;
    glBlitFramebuffer(0, 0, width, height, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->sdlWindow()));
    if (shower != this)
        makeCurrent();
}

const DeviceProbe& probeDevice(unsigned device, Rasterizer rasterizer)
{
    static std::map<std::pair<unsigned, int>, DeviceProbe> probes;
    const auto key = std::make_pair(device, static_cast<int>(rasterizer));
    auto it = probes.find(key);
    if (it == probes.end()) {
        GLContext* previous = t_record.context;
        auto context = GLContext::create(device, rasterizer, nullptr);
        it = probes.emplace(key, context ? context->probe() : DeviceProbe{}).first;
        context.reset();
        if (previous)
            previous->makeCurrent();
    }
    return it->second;
}

void otherContextMadeCurrent()
{
    t_record.current = false;
}

unsigned furtherDeviceCount()
{
    const size_t hardware = hardwareDevices().size();
    return hardware > 1 ? static_cast<unsigned>(hardware - 1) : 0;
}

}  // namespace dx6
