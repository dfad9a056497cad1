// The dx6 layer against plain GL loops doing the same work, in one run (640x480, 32-bit, z-tested,
// bilinear textures modulated by the vertex colour):
// - the polygon test's 6-pixel grid (3x3 cells, XYZRHW vertices), as a triangle list in batches of
//   60000 vertices and as one indexed strip per grid row;
// - the texture-speed pattern: a grid of single-quad materials, each with its own texture, drawn as
//   the Direct3D driver draws a material's pass: every stage state written, its texture set, its
//   vertices written into a vertex buffer and drawn indexed from it.
// Prints each layer figure as a ratio of its plain loop (goal: 0.9 or more).
#include "LayerDepthClamp.h"
#include "PlainGL.h"

#include "dx6/Direct3D.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// 60000 divides by 3, so a full batch ends on a whole triangle. Another batch size must keep that,
// or the cut would shift the grouping of each vertex after it.
constexpr unsigned kWidth = 640, kHeight = 480, kCell = 3, kBatch = 60000;
constexpr unsigned kMaterialColumns = 12, kMaterialRows = 11;  // 132 textures of 256x256 (16 MB at 32 bits)
// The material benchmark fills 132 * 4 = 528 of these vertices, so raising the number of materials
// is limited by this capacity.
constexpr unsigned kBufferVertices = 4096;                      // the engine's buffers grow in powers of two

// Both sides read this struct by raw layout: Direct3D as D3DFVF_TLVERTEX, GL through the offsets
// 0, 16 and 24 and the 32-byte stride set in RawContext::make. Reordering or adding a field breaks
// both.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// With 640x480 and 3-pixel cells this gives 639 / 3 = 213 columns and 479 / 3 = 159 rows, made
// even as 158. The margins are then (640 - 639 - 1) / 2 = 0 and (480 - 474 - 1) / 2 = 2 in whole
// pixels. The margins are computed from columns and rows, so those two must stay declared first.
struct Grid {
    unsigned columns = (kWidth - 1) / kCell;
    unsigned rows = ((kHeight - 1) / kCell) & ~1u;
    float left = static_cast<float>((kWidth - columns * kCell - 1) / 2);
    float top = static_cast<float>((kHeight - rows * kCell - 1) / 2);

    // Takes lattice corners, not cells, so column may equal columns and row may equal rows, where
    // u and v reach 1. Depth 1.0 equals the cleared depth and passes only because both sides
    // compare with less-or-equal.
    TLVertex vertex(unsigned column, unsigned row) const
    {
        const float x = left + static_cast<float>(column * kCell), y = top + static_cast<float>(row * kCell);
        return {x, y, 1.0f, 1.0f, 0xFFC08040u, 0, static_cast<float>(column) / static_cast<float>(columns),
                static_cast<float>(row) / static_cast<float>(rows)};
    }
    // 2 * 213 * 158 = 67308, for the list and the strips alike, so one rate formula serves both.
    unsigned triangles() const { return 2 * columns * rows; }

    // Six separate vertices a cell, 201924 in all. The two triangles of a cell wind in opposite
    // directions, so the list is complete on screen only with culling off.
    std::vector<TLVertex> list() const
    {
        std::vector<TLVertex> v;
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < columns; ++c)
                for (auto [dc, dr] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 0u}, {0u, 1u}, {1u, 1u}})
                    v.push_back(vertex(c + dc, r + dr));
        return v;
    }
    // Each corner is stored once, row after row: 214 * 159 = 34026 vertices. Row r starts at r *
    // stripLength(), which the strip benchmarks rely on to find their two rows.
    std::vector<TLVertex> lattice() const
    {
        std::vector<TLVertex> v;
        for (unsigned r = 0; r <= rows; ++r)
            for (unsigned c = 0; c <= columns; ++c)
                v.push_back(vertex(c, r));
        return v;
    }
    // Vertices in one lattice row, 214, one more than the cells. It is the distance between a
    // vertex and the one below it.
    unsigned stripLength() const { return columns + 1; }
};

// One quad per material cell, four vertices each (top-left, top-right, bottom-left, bottom-right).
std::vector<TLVertex> materialQuads()
{
    std::vector<TLVertex> v;
    // The cells are 53.33 by 43.64 pixels, so the division has to be done in floating point for
    // the last cell to end at the screen's edge.
    const float w = static_cast<float>(kWidth) / kMaterialColumns, h = static_cast<float>(kHeight) / kMaterialRows;
    for (unsigned r = 0; r < kMaterialRows; ++r)
        for (unsigned c = 0; c < kMaterialColumns; ++c) {
            // Direct3D of this generation puts pixel centres at whole coordinates, so the shift by
            // half a pixel lays the outer edges on the screen's edges: x runs from -0.5 to 639.5.
            const float x = static_cast<float>(c) * w - 0.5f, y = static_cast<float>(r) * h - 0.5f;
            v.push_back({x, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f});
            v.push_back({x + w, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1.0f, 0.0f});
            v.push_back({x, y + h, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 1.0f});
            v.push_back({x + w, y + h, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1.0f, 1.0f});
        }
    return v;
}

// Corners follow the order materialQuads writes them in, and both triangles wind the same way.
// Quad 1 gives 4, 5, 7, 4, 7, 6. The indices count from the first quad's first vertex, and 16 bits
// suffice up to 16384 quads.
std::vector<uint16_t> quadIndices(unsigned quads)
{
    std::vector<uint16_t> indices;
    for (unsigned q = 0; q < quads; ++q)
        for (unsigned corner : {0u, 1u, 3u, 0u, 3u, 2u})
            indices.push_back(static_cast<uint16_t>(4 * q + corner));
    return indices;
}

// Makes an opaque 256x256 picture whose colours scatter through the multiplication's wrap-around.
// The seed slides the pattern by one texel a step, so each material gets contents of its own while
// the layer and the plain loop get equal ones for equal seeds.
std::vector<uint32_t> texels(unsigned seed)
{
    std::vector<uint32_t> t(256 * 256);
    for (unsigned i = 0; i < t.size(); ++i)
        t[i] = ((i + seed) * 2654435761u) | 0xFF000000u;
    return t;
}

// The cast is unchecked, so T must be the interface that iid names. The reference QueryInterface
// adds belongs to the caller, and result starts as null for a query that yields nothing.
template <class T>
T* query(IUnknownShape* object, const IID& iid)
{
    void* result = nullptr;
    object->QueryInterface(iid, &result);
    return static_cast<T*>(result);
}

// What a driver builds before it draws: display, back buffer with z-buffer, device, viewport.
struct LayerDevice {
    // The destructor releases these in reverse order of dependence. A null device is the sign of a
    // failed construction, which ready() looks for before anything is drawn.
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4 *primary = nullptr, *back = nullptr, *z = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    // Owns one reference to each texture's surface. The texture pointers handed out by addTexture
    // live only as long as these.
    std::vector<IDirectDrawSurface4*> maps;

    LayerDevice()
    {
        IDirectDraw* base = nullptr;
        DirectDrawCreate(nullptr, &base, nullptr);
        dd = query<IDirectDraw4>(base, IID_IDirectDraw4);
        d3d = query<IDirect3D3>(base, IID_IDirect3D3);
        // Both newer interfaces hold references of their own by now, so the first one can go.
        base->Release();
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        dd->SetDisplayMode(kWidth, kHeight, 32, 0, 0);

        DDSURFACEDESC2 d{};
        d.dwSize = sizeof(d);
        d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = 1;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        dd->CreateSurface(&d, &primary, nullptr);
        // The back buffer comes into being with the flipping chain. GetAttachedSurface adds a
        // reference to it, which is why the destructor releases it beside the primary.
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
        // The z-buffer has to hang on the render target before CreateDevice, since the device
        // takes its depth buffer from the surface it is created on.
        back->AddAttachedSurface(z);

        D3DFINDDEVICESEARCH search{};
        search.dwSize = sizeof(search);
        search.dwFlags = D3DFDS_HARDWARE;
        search.bHardware = 1;
        D3DFINDDEVICERESULT found{};
        d3d->FindDevice(&search, &found);
        // Returning leaves device and viewport null but still completes the construction, so the
        // destructor runs and releases the surfaces made so far.
        if (d3d->CreateDevice(found.guid, back, &device, nullptr) != D3D_OK)
            return;
        d3d->CreateViewport(&viewport, nullptr);
        // A viewport takes its settings only once it belongs to a device, and it can become
        // current only after being added, so these three calls keep this order.
        device->AddViewport(viewport);
        D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 1};
        viewport->SetViewport2(&vp);
        device->SetCurrentViewport(viewport);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        // Culling must be off for Grid::list, whose cells hold one triangle of each winding;
        // otherwise half of the grid would not be drawn and the polygon rate would count triangles
        // never filled.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    }

    ~LayerDevice()
    {
        // Textures are taken off the stages first, so that the device holds none of them when
        // their surfaces are released below. The viewport is detached before its own reference
        // goes, and the device goes before the surfaces it draws to.
        if (device) {
            for (DWORD stage = 0; stage < 8; ++stage)
                device->SetTexture(stage, nullptr);
            device->DeleteViewport(viewport);
            viewport->Release();
            device->Release();
        }
        for (IDirectDrawSurface4* map : maps)
            map->Release();
        for (IUnknownShape* object : std::initializer_list<IUnknownShape*>{z, back, primary, d3d, dd})
            object->Release();
    }

    // Expects exactly 256 * 256 pixels and returns a borrowed pointer: callers must not release
    // it, nor use it after the LayerDevice is gone.
    IDirect3DTexture2* addTexture(const std::vector<uint32_t>& pixels)
    {
        DDSURFACEDESC2 td{};
        td.dwSize = sizeof(td);
        td.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        td.dwWidth = td.dwHeight = 256;
        td.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        td.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
        // The format has no alpha mask, so the top byte of each texel is ignored, as it is in the
        // GL_RGB8 texture of the plain loop.
        td.ddpfPixelFormat =
            DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {32}, {0xFF0000}, {0x00FF00}, {0x0000FF}, 0};
        IDirectDrawSurface4* map = nullptr;
        dd->CreateSurface(&td, &map, nullptr);
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof(locked);
        map->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
        // One copy of 262144 bytes, which relies on the surface's rows lying 256 * 4 = 1024 bytes
        // apart without padding.
        std::memcpy(locked.lpSurface, pixels.data(), pixels.size() * 4);
        map->Unlock(nullptr);
        maps.push_back(map);
        IDirect3DTexture2* texture = query<IDirect3DTexture2>(map, IID_IDirect3DTexture2);
        texture->Release();  // the surface keeps it
        return texture;
    }

    // The timed frame's end: the layer's wait for the device.
    void finish()
    {
        DDSURFACEDESC2 wait{};
        wait.dwSize = sizeof(wait);
        // The mapped memory is not touched; the lock is there for its wait alone, the counterpart
        // of glFinish in rawFrames.
        back->Lock(nullptr, &wait, DDLOCK_WAIT | DDLOCK_SYNCONLY, nullptr);
        back->Unlock(nullptr);
    }

    // Clears to black and depth 1.0, the farthest value, over the whole screen. RawContext::clear
    // must use the same values for the two sides to do equal work.
    void clear()
    {
        D3DRECT all{0, 0, kWidth, kHeight};
        viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
};

// The same frames written directly against GL: one program, one FBO, vertices streamed.
struct RawContext {
    // Empty until make() runs. As a member it is destroyed after the destructor's body, so the
    // context still exists while the textures, buffers and program are deleted.
    std::unique_ptr<PlainGLTarget> target;
    GLuint program = 0, buffer = 0, indexBuffer = 0;
    std::vector<GLuint> textures;

    // Must succeed before any other GL call of a benchmark. Buffers, program and vertex layout are
    // bound once here and stay bound, so the loops only refill the buffers: glBufferData replaces
    // a buffer's storage but keeps the object the attributes point at.
    bool make()
    {
        target = std::make_unique<PlainGLTarget>();
        if (!target->isValid())
            return false;
        program = preTransformedProgram();
        glUseProgram(program);
        glGenBuffers(1, &buffer);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TLVertex), nullptr);
        glEnableVertexAttribArray(1);
        // A colour such as 0xFFC08040 lies in little-endian memory as blue, green, red, alpha,
        // hence GL_BGRA. The specular colour at offset 20 is not read, so the texture coordinates
        // follow at 24.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TLVertex), reinterpret_cast<void*>(16));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(TLVertex), reinterpret_cast<void*>(24));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        return true;
    }

    ~RawContext()
    {
        // Without a valid context there is nothing to delete and no GL function may be called.
        if (!target || !target->isValid())
            return;
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        GLuint buffers[] = {buffer, indexBuffer};
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
    }

    GLuint addTexture(const std::vector<uint32_t>& pixels)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only level 0 is uploaded. Limiting the chain to it, with a filter that uses no mip
        // levels, matches the layer's D3DTFP_NONE.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        textures.push_back(texture);
        return texture;
    }

    static void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// The library multiplies the count by the iterations and divides by the elapsed time: 67308
// triangles in a 5 ms frame make about 13.5 million polygons/s. The triangles of the warm-up
// frames are not counted.
void polygonRate(benchmark::State& state, const Grid& grid)
{
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(grid.triangles()), benchmark::Counter::kIsIterationInvariantRate);
}

// On false the benchmark has to return at once, without entering its timed loop. The device was
// already built by LayerDevice's constructor, so this only looks at the outcome.
bool ready(benchmark::State& state, LayerDevice& layer)
{
    if (!layer.device)
        state.SkipWithError("no device");
    return layer.device != nullptr;
}

// Unlike the overload for the layer, this one creates the context, so it is called exactly once
// and before the first texture or state.
bool ready(benchmark::State& state, RawContext& raw)
{
    const bool made = raw.make();
    if (!made)
        state.SkipWithError("no GL context");
    return made;
}

// Every run of a benchmark makes its device and textures anew, and its first frames pay for
// uploads and shader variants; the timed frames come after these untimed ones, as the tests'
// warm-up frames.
constexpr unsigned kWarmUpFrames = 3;

// Timed frames: cleared, drawn, and waited for as the timed frame does.
template <class Frame>
void timedFrames(benchmark::State& state, Frame frame)
{
    // The library's clock starts when the loop over state begins, so these frames cost no measured
    // time.
    for (unsigned i = 0; i < kWarmUpFrames; ++i)
        frame();
    for (auto _ : state)
        frame();
}

// The clear stands outside the scene and the wait inside the timed frame. Without the wait, only
// the queuing of commands would be timed and the rasterising would spill into later frames.
template <class Draw>
void layerFrames(benchmark::State& state, LayerDevice& layer, Draw draw)
{
    timedFrames(state, [&] {
        layer.clear();
        layer.device->BeginScene();
        draw();
        layer.device->EndScene();
        layer.finish();
    });
}

template <class Draw>
void rawFrames(benchmark::State& state, Draw draw)
{
    timedFrames(state, [&] {
        RawContext::clear();
        draw();
        // Waits for the drawing to complete, so that a plain frame is measured to the same point
        // as a layer frame.
        glFinish();
    });
}

// The polygon test refills the strip's indices before each strip: pairs (j, j + length).
template <class Index>
void fillStrip(std::vector<Index>& indices, unsigned length)
{
    // With length 214 the indices run 0, 214, 1, 215 and so on to 213, 427, zigzagging between two
    // neighbouring lattice rows. The array must already hold 2 * length entries. The values are
    // the same for each strip, because each draw passes its own first vertex.
    for (unsigned j = 0; j < length; ++j) {
        indices[2 * j] = static_cast<Index>(j);
        indices[2 * j + 1] = static_cast<Index>(j + length);
    }
}

// The polygon test's stage and render states: texture modulated by the vertex colour, bilinear.
void polygonStates(LayerDevice& layer)
{
    IDirect3DDevice3* device = layer.device;
    // Seed 0 is also what the plain polygon loops use. These states are set once before the frames
    // and persist, whereas the material benchmark writes its states again for each quad.
    device->SetTexture(0, layer.addTexture(texels(0)));
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
}

void BM_LayerPolygonGrid(benchmark::State& state)
{
    LayerDevice layer;
    if (!ready(state, layer))
        return;
    polygonStates(layer);
    const Grid grid;
    std::vector<TLVertex> vertices = grid.list();
    layerFrames(state, layer, [&] {
        // The 201924 vertices go out as three batches of 60000 and a last one of 21924.
        for (size_t done = 0; done < vertices.size(); done += kBatch) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(kBatch, vertices.size() - done));
            // DONOTCLIP is the caller's word that everything lies on screen, which holds here: x
            // ends at 639 and y at 2 + 474 = 476.
            layer.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, &vertices[done], n,
                                        D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
        }
    });
    polygonRate(state, grid);
}
BENCHMARK(BM_LayerPolygonGrid)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawGLPolygonGrid(benchmark::State& state)
{
    RawContext raw;
    if (!ready(state, raw))
        return;
    glBindTexture(GL_TEXTURE_2D, raw.addTexture(texels(0)));
    const Grid grid;
    std::vector<TLVertex> vertices = grid.list();
    // The helper judges from the same vertices whether depth clamping applies, so that the plain
    // loop rasterises under the same depth rule as the layer it is compared with.
    if (layerClampsDepth(vertices.data(), vertices.size(), sizeof(TLVertex)))
        glEnable(GL_DEPTH_CLAMP);
    rawFrames(state, [&] {
        for (size_t done = 0; done < vertices.size(); done += kBatch) {
            const size_t n = std::min<size_t>(kBatch, vertices.size() - done);
            // Each batch is uploaded to the start of fresh storage, which is why the draw begins
            // at vertex 0 and need not wait for the batch before it to be consumed.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(TLVertex)), &vertices[done],
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
        }
    });
    polygonRate(state, grid);
}
BENCHMARK(BM_RawGLPolygonGrid)->UseRealTime()->Unit(benchmark::kMillisecond);

// Strips: the index array is refilled between the calls, as the polygon test does.
void BM_LayerPolygonStrips(benchmark::State& state)
{
    LayerDevice layer;
    if (!ready(state, layer))
        return;
    polygonStates(layer);
    const Grid grid;
    std::vector<TLVertex> lattice = grid.lattice();
    const unsigned length = grid.stripLength();
    std::vector<WORD> indices(2 * length);
    layerFrames(state, layer, [&] {
        for (unsigned s = 0; s < grid.rows; ++s) {
            fillStrip(indices, length);
            // Passes two lattice rows and 428 indices relative to the first of them, which form
            // 426 triangles. The 158 strips together make the 67308 that polygonRate reports. The
            // last strip starts at 157 * 214 and ends exactly at the lattice's end.
            layer.device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, &lattice[s * length], 2 * length,
                                               indices.data(), 2 * length, D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
        }
    });
    polygonRate(state, grid);
}
BENCHMARK(BM_LayerPolygonStrips)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawGLPolygonStrips(benchmark::State& state)
{
    RawContext raw;
    if (!ready(state, raw))
        return;
    glBindTexture(GL_TEXTURE_2D, raw.addTexture(texels(0)));
    const Grid grid;
    std::vector<TLVertex> lattice = grid.lattice();
    const unsigned length = grid.stripLength();
    std::vector<uint16_t> indices(2 * length);
    if (layerClampsDepth(lattice.data(), lattice.size(), sizeof(TLVertex)))
        glEnable(GL_DEPTH_CLAMP);
    rawFrames(state, [&] {
        for (unsigned s = 0; s < grid.rows; ++s) {
            fillStrip(indices, length);
            // Sends the same two rows a strip as the layer is given, so inner rows go up twice a
            // frame on both sides. Uploading the lattice once would make the comparison uneven.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * length * sizeof(TLVertex)),
                         &lattice[s * length], GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                         GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
    });
    polygonRate(state, grid);
}
BENCHMARK(BM_RawGLPolygonStrips)->UseRealTime()->Unit(benchmark::kMillisecond);

// One material's pass as the Direct3D driver applies it: every stage state written (stage 0
// textured, bilinear, wrapped; the others disabled), the pass render states read and set where
// they differ, the material's texture set.
void applyMaterialPass(IDirect3DDevice3* device, IDirect3DTexture2* texture)
{
    // Fourteen states for stage 0 and six for each of the seven others make 56 calls a material,
    // or 7392 a frame, written without checking for change. This traffic is much of what the
    // benchmark puts on the layer.
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> textured[] = {
        {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {D3DTSS_COLOROP, D3DTOP_MODULATE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {D3DTSS_MAGFILTER, D3DTFG_LINEAR},  {D3DTSS_MINFILTER, D3DTFN_LINEAR},   {D3DTSS_MIPFILTER, D3DTFP_NONE},
        {D3DTSS_MIPMAPLODBIAS, 0},          {D3DTSS_MAXANISOTROPY, 16},          {D3DTSS_MAXMIPLEVEL, 0},
        {D3DTSS_TEXCOORDINDEX, 0},          {D3DTSS_ADDRESS, D3DTADDRESS_WRAP}};
    for (auto [state, value] : textured)
        device->SetTextureStageState(0, state, value);
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> disabled[] = {
        {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_COLOROP, D3DTOP_DISABLE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}};
    for (DWORD stage = 1; stage < 8; ++stage)
        for (auto [state, value] : disabled)
            device->SetTextureStageState(stage, state, value);
    const std::pair<D3DRENDERSTATETYPE, DWORD> pass[] = {
        {D3DRENDERSTATE_SPECULARENABLE, 0}, {D3DRENDERSTATE_FOGENABLE, 0},      {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},   {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE}, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}};
    // Nothing else changes these states during the benchmark, so after the first material the
    // values agree and what remains of this loop is the cost of six reads.
    for (auto [state, value] : pass) {
        DWORD current = 0;
        device->GetRenderState(state, &current);
        if (current != value)
            device->SetRenderState(state, value);
    }
    device->SetTexture(0, texture);
}

void materialRate(benchmark::State& state)
{
    state.counters["materials/s"] = benchmark::Counter(static_cast<double>(kMaterialColumns * kMaterialRows),
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LayerManyMaterials(benchmark::State& state)
{
    LayerDevice layer;
    if (!ready(state, layer))
        return;
    IDirect3DDevice3* device = layer.device;
    const unsigned quads = kMaterialColumns * kMaterialRows;
    std::vector<IDirect3DTexture2*> textures;
    // The seed q gives each material a texture of its own, so no two neighbouring draws share one.
    for (unsigned q = 0; q < quads; ++q)
        textures.push_back(layer.addTexture(texels(q)));
    const std::vector<TLVertex> vertices = materialQuads();
    std::vector<uint16_t> indices = quadIndices(quads);
    // The last argument of the description is the capacity in vertices; the quads are written at
    // fixed places from the start, and the same places are reused in the next frame.
    D3DVERTEXBUFFERDESC description{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_TLVERTEX, kBufferVertices};
    IDirect3DVertexBuffer* buffer = nullptr;
    layer.d3d->CreateVertexBuffer(&description, &buffer, D3DDP_DONOTCLIPINFO, nullptr);
    // Each material is a run of its own: its vertices appended to the buffer, then drawn.
    layerFrames(state, layer, [&] {
        for (unsigned q = 0; q < quads; ++q) {
            void* memory = nullptr;
            buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr);
            // Quad q owns vertices 4q to 4q + 3, matching the absolute values in its six indices:
            // quad 131 writes 524 to 527. Locking returns the start of the buffer each time, hence
            // the offset.
            std::memcpy(static_cast<TLVertex*>(memory) + 4 * q, &vertices[4 * q], 4 * sizeof(TLVertex));
            buffer->Unlock();
            applyMaterialPass(device, textures[q]);
            device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, &indices[6 * q], 6,
                                           D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
        }
    });
    materialRate(state);
    // The buffer is not among the objects LayerDevice owns, so it is released here, while the
    // device and its Direct3D object still exist.
    buffer->Release();
}
BENCHMARK(BM_LayerManyMaterials)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawGLManyMaterials(benchmark::State& state)
{
    RawContext raw;
    if (!ready(state, raw))
        return;
    const unsigned quads = kMaterialColumns * kMaterialRows;
    std::vector<GLuint> textures;
    for (unsigned q = 0; q < quads; ++q)
        textures.push_back(raw.addTexture(texels(q)));
    const std::vector<TLVertex> vertices = materialQuads();
    const std::vector<uint16_t> indices = quadIndices(quads);
    if (layerClampsDepth(vertices.data(), vertices.size(), sizeof(TLVertex)))
        glEnable(GL_DEPTH_CLAMP);
    rawFrames(state, [&] {
        // All 528 vertices and 792 indices go up once a frame here, and only the texture changes
        // between draws. The layer, by contrast, is locked and given its states for each quad.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(TLVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STREAM_DRAW);
        for (unsigned q = 0; q < quads; ++q) {
            glBindTexture(GL_TEXTURE_2D, textures[q]);
            // The last argument is a byte offset into the bound index buffer: six 16-bit indices
            // take 12 bytes, so quad 2 starts at 24.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(uintptr_t{12} * q));
        }
    });
    materialRate(state);
}
BENCHMARK(BM_RawGLManyMaterials)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps every repetition's wall and calling-thread times; the ratios use the medians, which other
// work on a shared machine disturbs least. The calling thread's time is the API's own cost (the
// rasteriser's threads work beside it).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the library also reports aggregates such as the mean. Only real
        // iterations are kept, since mixing those in would distort the medians.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
            {
                // UseRealTime adds a suffix after a slash to the reported name. Cutting there
                // gives the function's bare name, which main looks up; a name without a slash
                // stays whole.
                const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
                // Both times are per iteration in the benchmark's own unit, milliseconds here.
                // They serve only in ratios, where the unit cancels, so a layer benchmark and its
                // plain partner must share one unit.
                seconds[name].push_back(run.GetAdjustedRealTime());
                cpuSeconds[name].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that did not run, for instance one filtered out on the command
    // line, and main then prints no ratio. The stored times are reordered in place, so their order
    // of arrival is lost.
    static double median(std::map<std::string, std::vector<double>>& figures, const std::string& name)
    {
        auto it = figures.find(name);
        if (it == figures.end() || it->second.empty())
            return 0.0;
        std::vector<double>& times = it->second;
        // Of five times 9, 33, 10, 12 and 11 the element at index 2 is 11, untouched by the slow
        // outlier. For an even count this picks the upper of the two middle values.
        std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
        return times[times.size() / 2];
    }
    std::map<std::string, std::vector<double>> seconds, cpuSeconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // Freed memory stays in the heap: Mesa frees a frame's command memory as the frame ends, and
    // with glibc's adaptive thresholds the heap's top went back to the system each frame until some
    // large freed block had raised them, so whichever loop ran first in the process paid page faults
    // every frame (the raw ManyMaterials loop: 33-52 ms a frame run first, 9-12 ms after a layer run).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Setting these thresholds also ends glibc's own adjusting of them, so they hold for the whole
    // process. They have to be set before the first benchmark allocates.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Repeated and interleaved unless the command line says otherwise (later flags win).
    std::vector<char*> arguments(argv, argv + argc);
    // Writable arrays, because the library takes its arguments as char**.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    // Inserted right after the program's name, ahead of the user's flags, so that the user's come
    // later. Interleaving spreads the repetitions of each benchmark over the run, so a slow spell
    // of the machine does not fall on one side alone.
    arguments.insert(arguments.begin() + 1, {repetitions, interleaving});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* figure : {"PolygonGrid", "PolygonStrips", "ManyMaterials"}) {
        // The names are put together from the benchmark functions' names, so a renamed or added
        // benchmark needs the matching entry in the list above, or its ratio does not appear.
        const std::string layer = std::string("BM_Layer") + figure, raw = std::string("BM_RawGL") + figure;
        const double layerTime = RatioReporter::median(reporter.seconds, layer);
        const double rawTime = RatioReporter::median(reporter.seconds, raw);
        const double layerCpu = RatioReporter::median(reporter.cpuSeconds, layer);
        const double rawCpu = RatioReporter::median(reporter.cpuSeconds, raw);
        // Plain time over layer time: 9 ms against 10 ms prints 0.900, and more than 1 means the
        // layer was faster. The check keeps missing figures out of the division. The goal is only
        // printed; the exit code stays 0 either way.
        if (layerTime > 0 && rawTime > 0 && layerCpu > 0)
            std::printf("dx6 layer / raw GL, %s: %.3f (goal >= 0.9); calling thread: %.3f\n", figure,
                        rawTime / layerTime, rawCpu / layerCpu);
    }
    benchmark::Shutdown();
    return 0;
}
