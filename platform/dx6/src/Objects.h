#pragma once
// The display object (IDirectDraw4 and its IDirect3D3), viewports, vertex buffers and devices.

#include "Caps.h"
#include "Display.h"
#include "Programs.h"
#include "Surface.h"

#include "dx6/DepthRange.h"
#include "dx6/Direct3D.h"

#include <cstdint>
#include <vector>

namespace dx6 {

class RefCounted {
protected:
    DWORD addRef() { return ++m_refs; }
    template <class T>
    DWORD release(T* self)
    {
        const DWORD left = --m_refs;
        if (left == 0)
            delete self;
        return left;
    }

private:
    DWORD m_refs = 1;
};

class DirectDraw final : public IDirectDraw4, public IDirect3D3, private RefCounted {
public:
    explicit DirectDraw(std::shared_ptr<Display> display) : m_display(std::move(display)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override;
    DWORD AddRef() override { return addRef(); }
    DWORD Release() override { return release(this); }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* mode) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate, DWORD flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface4** surface, void* outer) override;
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override;
    HRESULT RestoreAllSurfaces() override;

    HRESULT FindDevice(D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) override;
    HRESULT EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    HRESULT CreateDevice(const GUID& device, IDirectDrawSurface4* target, IDirect3DDevice3** result,
                         void* outer) override;
    HRESULT CreateViewport(IDirect3DViewport3** viewport, void* outer) override;
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* description, IDirect3DVertexBuffer** buffer, DWORD flags,
                               void* outer) override;
    HRESULT EvictManagedTextures() override;

private:
    ~DirectDraw() = default;
    friend class RefCounted;
    const DeviceProbe& probe() const;

    std::shared_ptr<Display> m_display;
};

class Device;

class Viewport final : public IDirect3DViewport3, private RefCounted {
public:
    HRESULT QueryInterface(const IID&, void** object) override;
    DWORD AddRef() override { return addRef(); }
    DWORD Release() override { return release(this); }
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override;
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override;
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) override;

    static Viewport* from(IDirect3DViewport3* viewport) { return static_cast<Viewport*>(viewport); }
    const D3DVIEWPORT2& data() const { return m_data; }
    bool hasData() const { return m_hasData; }
    Device* device = nullptr;  // set while the viewport is added to a device

private:
    ~Viewport() = default;
    friend class RefCounted;
    D3DVIEWPORT2 m_data{};
    bool m_hasData = false;
};

class VertexBuffer final : public IDirect3DVertexBuffer, private RefCounted {
public:
    VertexBuffer(std::shared_ptr<Display> display, const D3DVERTEXBUFFERDESC& description);
    HRESULT QueryInterface(const IID&, void** object) override;
    DWORD AddRef() override { return addRef(); }
    DWORD Release() override { return release(this); }
    HRESULT Lock(DWORD flags, void** memory, DWORD* size) override;
    HRESULT Unlock() override;
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* description) override;

    static VertexBuffer* from(IDirect3DVertexBuffer* buffer) { return static_cast<VertexBuffer*>(buffer); }
    const D3DVERTEXBUFFERDESC& description() const { return m_description; }
    bool locked() const { return m_locked; }
    // The GL buffer holding vertices [first, first + count) as last written. A write lock does not
    // say what it wrote, so what a draw reads is loaded when a draw first reads it after the lock.
    GLuint glBuffer(DWORD first, DWORD count);
    // Whether every depth GL holds for vertices [first, first + count) lies in [0, 1]; the
    // vertices were loaded by glBuffer. Each run of blocks is judged as it is loaded, so that a
    // draw reads a few bits instead of its vertices.
    bool depthsInUnitRange(DWORD first, DWORD count) const;
    const unsigned char* memory() const { return m_memory.data(); }

private:
    ~VertexBuffer();
    friend class RefCounted;
    static constexpr DWORD kBlockVertices = 16;  // unit of what is loaded again

    // Loads bytes [from, to) of the memory into GL.
    void load(size_t from, size_t to);

    std::shared_ptr<Display> m_display;
    D3DVERTEXBUFFERDESC m_description;
    DWORD m_vertexSize;
    std::vector<unsigned char> m_memory;
    GLuint m_buffer = 0;
    unsigned char* m_mapped = nullptr;  // the buffer's storage, when GL lets it stay mapped
    // The bytes draws read since GL was last seen idle (at idle count m_readSince): GL may still
    // read them, so they change only through GL.
    size_t m_readFrom = 0, m_readTo = 0;
    unsigned m_readSince = 0;
    std::vector<uint64_t> m_staleBlocks;  // one bit per block written since GL last loaded it
    std::vector<uint64_t> m_depthOutside;  // one bit per block GL holds with a depth outside [0, 1]
    bool m_locked = false;
};

// Size in bytes of a vertex of a pre-transformed format; 0 for any format the layer cannot draw.
DWORD vertexSize(DWORD fvf);

class Device final : public IDirect3DDevice3, private RefCounted {
public:
    Device(std::shared_ptr<Display> display, Surface* target, bool software);

    HRESULT QueryInterface(const IID&, void** object) override;
    DWORD AddRef() override { return addRef(); }
    DWORD Release() override { return release(this); }
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override;
    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, WORD* indices,
                                 DWORD indexCount, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, DWORD startVertex,
                            DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, WORD* indices,
                                   DWORD indexCount, DWORD flags) override;

    // Clears rectangles of the target (called by the viewport).
    HRESULT clear(const Viewport& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                  float z);
    void viewportChanged(const Viewport* viewport);

private:
    ~Device();
    friend class RefCounted;
    // Index ranges are checked once, as the indices are copied into GL: a draw itself reads no
    // index on the CPU.
    struct IndexRange {
        WORD lowest, highest;
    };
    void setDefaultStates();
    HRESULT checkDraw(D3DPRIMITIVETYPE type, DWORD fvf);
    bool takeIndices(const WORD* indices, DWORD count, DWORD vertexCount, IndexRange& range);
    // The corners a draw's primitives are made of: vertex memory of its format, and the draw's
    // indices into it (none: count vertices from first on).
    struct Corners {
        const unsigned char* vertices;
        const WORD* indices;
        DWORD first, count;
        bool depthsInUnitRange;  // every corner's depth is known to lie in [0, 1]
    };
    // The cylindrical wrapping flags (ProgramKey::wrap) of the draw that some primitive needs:
    // one whose corners lie half a turn or more apart in a wrapped coordinate. The others would
    // move no coordinate, so the draw does without them.
    uint32_t wrapNeeded(DWORD fvf, D3DPRIMITIVETYPE type, const Corners& corners) const;
    // An indexed draw's indices are those GL holds, from 0 to lastIndex, each less `first`.
    HRESULT draw(D3DPRIMITIVETYPE type, DWORD fvf, GLuint buffer, GLint first, GLuint lastIndex, const void* vertices,
                 size_t vertexBytes, DWORD vertexCount, DWORD indexCount, const Corners& corners);
    void applyState(DWORD fvf, D3DPRIMITIVETYPE type, uint32_t wrap);
    void applyLayout(DWORD fvf, GLuint buffer);
    void applyFramebuffer();
    void setScissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void applySamplers();
    void applyFixedFunction();
    void applyDepthClamp(bool clamp);
    void bindTextures();
    ProgramKey programKey(DWORD fvf, D3DPRIMITIVETYPE type, uint32_t wrap) const;
    bool stageTextured(DWORD stage) const;
    bool writesStageZero(D3DRENDERSTATETYPE state, DWORD value);
    DWORD readStageZero(D3DRENDERSTATETYPE state) const;
    bool targetHas565() const;
    bool fragmentAlphaUnused() const;

    std::shared_ptr<Display> m_display;
    GLContext* m_gl;
    Surface* m_target;
    bool m_software;
    D3DDEVICEDESC m_desc;
    bool m_inScene = false;
    bool m_targetLost = false;             // the target's lost() when the count of changes was m_lossesSeen
    uint64_t m_lossesSeen = ~uint64_t{0};  // none yet
    std::vector<Viewport*> m_viewports;
    Viewport* m_currentViewport = nullptr;

    DWORD m_renderStates[D3DRENDERSTATE_COUNT] = {};
    DWORD m_stages[D3DMAXSTAGES][D3DTSS_COUNT] = {};
    Surface* m_textures[D3DMAXSTAGES] = {};
    unsigned m_signedTextures = 0;  // one bit per stage whose texture holds signed values

    // What GL was last given; the dirty flags say what must be given again.
    unsigned m_epoch = ~0u;
    bool m_programDirty = true, m_fixedDirty = true, m_framebufferDirty = true;
    bool m_depthClamp = true;
    unsigned m_staleSamplers = ~0u;  // one bit per stage
    Programs m_programs;
    Program* m_program = nullptr;
    DWORD m_programFvf = ~0u;
    D3DPRIMITIVETYPE m_programPrimitive = D3DPT_POINTLIST;
    uint32_t m_programWrap = 0;
    unsigned m_uniformSerial = 1;
    GLuint m_samplers[D3DMAXSTAGES] = {};
    GLuint m_vertexArray = 0, m_streamBuffer = 0;
    // Index lists GL holds, each in a buffer of its own: a frame that alternates a few lists (a
    // mesh and a sprite's quad) finds each where it left it instead of uploading it again.
    struct IndexSlot {
        size_t capacity = 0;  // bytes
        // What the buffer holds from offset 0: the first IndexUse::heldCount entries. The list
        // only grows, so that a longer batch after a shorter one does not fill its tail with zeros first.
        std::vector<WORD> held;
    };
    static constexpr int kIndexSlots = 4;
    IndexSlot m_indexSlots[kIndexSlots];
    // What every indexed draw reads of all the slots, in one line rather than one a slot: their
    // buffers, entry counts and last uses (values of `uses` when last drawn from).
    struct alignas(64) IndexUse {
        GLuint buffer[kIndexSlots] = {};
        DWORD heldCount[kIndexSlots] = {};
        unsigned lastUse[kIndexSlots] = {};
        unsigned uses = 0;
    } m_indexUse;
    GLuint m_layoutBuffer = ~0u;  // the buffer and format the vertex array reads
    DWORD m_layoutFvf = ~0u;
    GLuint m_boundTextures[D3DMAXSTAGES] = {};
};

}  // namespace dx6
