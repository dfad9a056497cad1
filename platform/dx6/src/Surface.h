#pragma once
// Surfaces: primary (the window), colour render targets, z-buffers and textures with their mip
// levels. Colour targets and textures are GL textures; a colour target has its framebuffer.

#include "Display.h"

#include "dx6/Direct3D.h"

#include <vector>

namespace dx6 {

class Surface final : public IDirectDrawSurface4, public IDirect3DTexture2 {
public:
    enum class Kind { Primary, Colour, Depth, Texture };

    // Validates the description and makes the surface (with its back buffer or mip levels).
    static HRESULT create(const std::shared_ptr<Display>& display, const DDSURFACEDESC2& description,
                          Surface** result);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    DWORD AddRef() override;
    DWORD Release() override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* description) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT GetCaps(DDSCAPS2* caps) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, void* event) override;
    HRESULT Unlock(RECT* rect) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) override;
    HRESULT Blt(RECT* destination, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* effects) override;
    HRESULT GetBltStatus(DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;

    static Surface* from(IDirectDrawSurface4* surface) { return static_cast<Surface*>(surface); }
    static Surface* from(IDirect3DTexture2* texture) { return static_cast<Surface*>(texture); }

    Kind kind() const { return m_kind; }
    DWORD width() const { return m_width; }
    DWORD height() const { return m_height; }
    const PixelFormatInfo* format() const { return m_format; }
    const std::shared_ptr<Display>& display() const { return m_display; }
    // Colour targets: the framebuffer drawn into (the back buffer's for a primary surface).
    GLuint framebuffer() const;
    Surface* zBuffer() const { return m_zBuffer; }
    bool lost() const;
    // Textures: makes the GL copy current (loading it when evicted or changed) and returns it.
    GLuint bindableTexture();
    void evict();  // managed textures: drops the GL copy, keeping the memory copy
    size_t textureBytes() const;
    // Marks that the device drew into this colour target (for the still-drawing answer).
    void drawn();

private:
    Surface(const std::shared_ptr<Display>& display, Kind kind);
    ~Surface();
    HRESULT makeStorage();
    void releaseStorage();
    Surface* root() { return m_root ? m_root : this; }
    void readBack(std::vector<unsigned char>& memory);
    void upload(const std::vector<unsigned char>& memory);
    void readLevelsFromGL();
    HRESULT copyFrom(Surface* source, const RECT& from, const RECT& to);
    HRESULT fill(const RECT& area, DWORD colour);
    bool busy();

    std::shared_ptr<Display> m_display;
    Kind m_kind;
    DWORD m_refs = 1;
    // What binding a texture for a draw reads (m_root: level 0 of a texture chain, below), beside
    // the reference count that setting it writes: one cache line for a texture a frame binds once.
    Surface* m_root = nullptr;
    GLuint m_texture = 0;
    bool m_memoryChanged = false;   // the GL copy must load the memory again
    bool m_resident = false;
    DWORD m_width = 0, m_height = 0;
    DWORD m_caps = 0, m_caps2 = 0;
    DWORD m_depthBits = 0;
    const PixelFormatInfo* m_format = nullptr;
    unsigned m_generation = 0;

    GLuint m_renderbuffer = 0, m_framebuffer = 0;
    GLsync m_fence = nullptr;
    bool m_drawnSinceFence = false;  // drawn into since the fence was set (or ever, without one)

    Surface* m_backBuffer = nullptr;  // primary: owned
    Surface* m_zBuffer = nullptr;     // colour target: a reference
    // Texture chain: level 0 owns the levels after it; every level keeps its memory copy.
    Surface* m_nextLevel = nullptr;
    unsigned m_level = 0, m_levels = 1;
    std::vector<unsigned char> m_memory;
    bool m_glChanged = false;       // a blit wrote the GL copy; the memory copy is stale
    std::list<Surface*>::iterator m_residentPosition;

    bool m_locked = false;
    DWORD m_lockFlags = 0;
    std::vector<unsigned char> m_staging;
};

}  // namespace dx6
