// The polygon test's 6-pixel grid (3x3 cells, 640x480, XYZRHW vertices, textured, z-tested) drawn
// through the dx6 layer and through a plain GL loop doing the same work, in one run. Prints the
// layer's rate as a ratio of the plain loop's (goal: 0.9 or more).
#include "dx6/Direct3D.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kWidth = 640, kHeight = 480, kCell = 3, kBatch = 60000;

struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

std::vector<TLVertex> grid()
{
    const unsigned columns = (kWidth - 1) / kCell;
    unsigned rows = (kHeight - 1) / kCell;
    rows -= rows & 1;
    const float left = static_cast<float>((kWidth - columns * kCell - 1) / 2);
    const float top = static_cast<float>((kHeight - rows * kCell - 1) / 2);
    const float width = static_cast<float>(columns * kCell), height = static_cast<float>(rows * kCell);
    std::vector<TLVertex> v;
    auto add = [&](float x, float y) {
        v.push_back({x, y, 1.0f, 1.0f, 0xFFC08040u, 0, (x - left) / width, (y - top) / height});
    };
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < columns; ++c) {
            const float x = left + static_cast<float>(c * kCell), y = top + static_cast<float>(r * kCell);
            add(x, y), add(x + kCell, y), add(x, y + kCell);
            add(x + kCell, y), add(x, y + kCell), add(x + kCell, y + kCell);
        }
    return v;
}

std::vector<uint16_t> texels()
{
    std::vector<uint16_t> t(256 * 256);
    for (unsigned i = 0; i < t.size(); ++i)
        t[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    return t;
}

template <class T>
T* query(IUnknownShape* object, const IID& iid)
{
    void* result = nullptr;
    object->QueryInterface(iid, &result);
    return static_cast<T*>(result);
}

void BM_LayerPolygonGrid(benchmark::State& state)
{
    IDirectDraw* base = nullptr;
    DirectDrawCreate(nullptr, &base, nullptr);
    IDirectDraw4* dd = query<IDirectDraw4>(base, IID_IDirectDraw4);
    IDirect3D3* d3d = query<IDirect3D3>(base, IID_IDirect3D3);
    base->Release();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    dd->SetDisplayMode(kWidth, kHeight, 32, 0, 0);

    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface4 *primary = nullptr, *back = nullptr, *z = nullptr, *map = nullptr;
    dd->CreateSurface(&d, &primary, nullptr);
    DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    primary->GetAttachedSurface(&backCaps, &back);
    DDSURFACEDESC2 zd{};
    zd.dwSize = sizeof(zd);
    zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zd.dwWidth = kWidth;
    zd.dwHeight = kHeight;
    zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    zd.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    zd.ddpfPixelFormat.dwZBufferBitDepth = 24;
    dd->CreateSurface(&zd, &z, nullptr);
    back->AddAttachedSurface(z);

    DDSURFACEDESC2 td{};
    td.dwSize = sizeof(td);
    td.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    td.dwWidth = td.dwHeight = 256;
    td.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    td.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    td.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
    dd->CreateSurface(&td, &map, nullptr);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    map->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
    const auto pixels = texels();
    std::memcpy(locked.lpSurface, pixels.data(), pixels.size() * 2);
    map->Unlock(nullptr);

    D3DFINDDEVICESEARCH search{};
    search.dwSize = sizeof(search);
    search.dwFlags = D3DFDS_HARDWARE;
    search.bHardware = 1;
    D3DFINDDEVICERESULT found{};
    d3d->FindDevice(&search, &found);
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    if (d3d->CreateDevice(found.guid, back, &device, nullptr) != D3D_OK) {
        state.SkipWithError("no device");
        return;
    }
    d3d->CreateViewport(&viewport, nullptr);
    device->AddViewport(viewport);
    D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 1};
    viewport->SetViewport2(&vp);
    device->SetCurrentViewport(viewport);
    IDirect3DTexture2* texture = query<IDirect3DTexture2>(map, IID_IDirect3DTexture2);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);

    std::vector<TLVertex> vertices = grid();
    D3DRECT all{0, 0, kWidth, kHeight};
    DDSURFACEDESC2 wait{};
    wait.dwSize = sizeof(wait);
    for (auto _ : state) {
        viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        for (size_t done = 0; done < vertices.size(); done += kBatch) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(kBatch, vertices.size() - done));
            device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, &vertices[done], n,
                                  D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
        }
        device->EndScene();
        back->Lock(nullptr, &wait, DDLOCK_WAIT | DDLOCK_SYNCONLY, nullptr);  // the timed frame's wait
        back->Unlock(nullptr);
    }
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(vertices.size() / 3), benchmark::Counter::kIsIterationInvariantRate);

    device->SetTexture(0, nullptr);
    texture->Release();
    device->DeleteViewport(viewport);
    viewport->Release();
    device->Release();
    for (IUnknownShape* object : std::initializer_list<IUnknownShape*>{map, z, back, primary, d3d, dd})
        object->Release();
}
BENCHMARK(BM_LayerPolygonGrid)->UseRealTime()->Unit(benchmark::kMillisecond);

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same frame written directly against GL: one program, one streamed buffer.
void BM_RawGLPolygonGrid(benchmark::State& state)
{
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    eglInitialize(display, nullptr, nullptr);
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint colour, depth, framebuffer, texture, program, vertexArray, buffer;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, kWidth, kHeight);

    const auto pixels = texels();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels.data());

    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                    "#version 330 core\n"
                                    "layout(location = 0) in vec4 p; layout(location = 1) in vec4 c;\n"
                                    "layout(location = 3) in vec2 t; out vec4 vc; out vec2 vt;\n"
                                    "void main() { float w = 1.0 / p.w;\n"
                                    "  gl_Position = vec4((p.x * (2.0 / 640.0) - 1.0) * w,"
                                    " (p.y * (2.0 / 480.0) - 1.0) * w, (p.z * 2.0 - 1.0) * w, w);\n"
                                    "  vc = c; vt = t; }\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "#version 330 core\n"
                                    "in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                                    "void main() { o = texture(s, vt) * vc; }\n"));
    glLinkProgram(program);
    glUseProgram(program);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TLVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TLVertex), reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(TLVertex), reinterpret_cast<void*>(24));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_CLAMP);

    std::vector<TLVertex> vertices = grid();
    for (auto _ : state) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t done = 0; done < vertices.size(); done += kBatch) {
            const size_t n = std::min<size_t>(kBatch, vertices.size() - done);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(TLVertex)), &vertices[done],
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
        }
        glFinish();
    }
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(vertices.size() / 3), benchmark::Counter::kIsIterationInvariantRate);

    GLuint objects[] = {colour, texture};
    glDeleteTextures(2, objects);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
}
BENCHMARK(BM_RawGLPolygonGrid)->UseRealTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto layer = reporter.seconds.find("BM_LayerPolygonGrid");
    const auto raw = reporter.seconds.find("BM_RawGLPolygonGrid");
    if (layer != reporter.seconds.end() && raw != reporter.seconds.end() && layer->second > 0)
        std::printf("dx6 layer / raw GL polygon rate: %.3f (goal >= 0.9)\n", raw->second / layer->second);
    benchmark::Shutdown();
    return 0;
}
