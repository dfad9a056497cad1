#pragma once
// One display device: its DirectDraw and Direct3D objects, capabilities and display modes, the
// display mode in use (full screen or a window) and the surfaces allocated on it, with the
// lock, copy, convert and present operations the drivers and the benchmark run use.
//
// Failed DirectDraw calls throw G_DisplayDriverException_DirectDrawError naming the call; a
// surface that does not fit in memory throws G_DisplayDriverException_OutOfVideoMemory; a mode
// the device does not offer throws G_DisplayDriverException_WrongMode.

#include <dx6/Direct3D.h>

#include <map>
#include <string>
#include <vector>

// A display mode of the device, with its refresh rates in the device's order.
struct G_DisplayMode {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bitsPerPixel = 0;
    unsigned depth = 0;  // class: 2 = 16 bits, 3 = 24 bits, 4 = 32 bits
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::vector<unsigned> refreshRates;
};

class G_DisplayDriver {
public:
    // Wait modes of lock, blit and flip.
    enum Wait : int { WAIT = 0, NO_WAIT = 1 };
    // What a lock is for. READ_WRITE hands out the surface's picture and keeps what is written;
    // READ_ONLY and WRITE_ONLY skip the upload or the read-back; SYNC_ONLY only waits until the
    // device has finished drawing into the surface: the memory it hands out holds no picture.
    // A timed frame uses SYNC_ONLY, so that no read-back is measured.
    enum LockAccess : int { READ_WRITE = 0, READ_ONLY, WRITE_ONLY, SYNC_ONLY };
    // Surface locations of allocate.
    enum Location : int { SYSTEM_MEMORY = 0, VIDEO_MEMORY = 1 };

    // device null: the primary display. Throws when DirectDraw cannot be made for the device.
    G_DisplayDriver(const GUID* device, const char* description, const char* name);
    ~G_DisplayDriver();
    G_DisplayDriver(const G_DisplayDriver&) = delete;
    G_DisplayDriver& operator=(const G_DisplayDriver&) = delete;

    bool isPrimary() const { return !m_hasGuid; }
    const GUID* getGuid() const { return m_hasGuid ? &m_guid : nullptr; }
    const char* getDescription() const { return m_description.c_str(); }
    const char* getName() const { return m_name.c_str(); }
    IDirectDraw4* getDirectDraw() const { return m_directDraw; }
    IDirect3D3* getDirect3D() const { return m_direct3D; }
    // DirectDraw capability words: DDCAPS dwCaps, dwCaps2 and the surface caps.
    DWORD getCaps() const { return m_caps; }
    DWORD getCaps2() const { return m_caps2; }
    DWORD getSurfaceCaps() const { return m_surfaceCaps; }
    // Nonzero when the device can set the gamma ramp.
    unsigned getGammaControl() const { return (m_caps2 & DDCAPS2_PRIMARYGAMMA) ? 1 : 0; }
    const std::vector<G_DisplayMode>& getModes() const { return m_modes; }

    // Full screen: the mode's off-screen back buffer is the draw buffer, flip presents it.
    // window null: no display (headless). buffering 1..3; refresh 0: any rate.
    void setFullscreen(HWND window, unsigned width, unsigned height, unsigned bits, int buffering,
                       unsigned refreshRate);
    // Window: the draw buffer is the window (primary surface); a render buffer blitted into it
    // presents.
    void setWindow(HWND window, unsigned width, unsigned height);
    // Frees the primary surface and returns to the desktop's mode.
    void restoreDisplayMode();
    bool isFullscreen() const { return m_fullscreen; }
    // Size of the mode in use (full screen) or of the window.
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    IDirectDrawSurface4* getDrawBuffer() const { return m_backBuffer ? m_backBuffer : m_primary; }
    IDirectDrawSurface4* getPrimary() const { return m_primary; }
    unsigned getRefreshRate();

    // Surface properties.
    unsigned getBPP(IDirectDrawSurface4* surface);
    unsigned getDepth(IDirectDrawSurface4* surface);  // class as G_DisplayMode::depth
    unsigned getWidth(IDirectDrawSurface4* surface);
    unsigned getHeight(IDirectDrawSurface4* surface);
    int getModulo(IDirectDrawSurface4* surface);  // bytes per row of locked memory

    // An off-screen surface of the display's format that the device can render into.
    IDirectDrawSurface4* allocate(unsigned width, unsigned height, int location, const char* name);
    IDirectDrawSurface4* allocateEx(DDSURFACEDESC2& description, const char* name);
    // Releases a surface made by allocate/allocateEx; anything else is only logged.
    void free(IDirectDrawSurface4* surface);

    // Memory of the whole surface, top row first, getModulo bytes per row. NO_WAIT returns null
    // while the device is still drawing.
    void* lock(IDirectDrawSurface4* surface, int wait = WAIT, LockAccess access = READ_WRITE);
    void unlock(IDirectDrawSurface4* surface);

    // Copies the rectangle `sourceRect` of a surface into memory of `bits` per pixel (32:
    // G_Color words with alpha 255; otherwise the surface's own format when the bits match it,
    // else RGB565 / RGB888). The rectangles may differ in size (nearest pixel). Reading the
    // picture always waits for the device to finish drawing it.
    void convert(void* destination, int destinationPitch, unsigned bits, const RECT& destinationRect,
                 IDirectDrawSurface4* source, const RECT& sourceRect);
    // Converts a picture in memory (`sourceBits` per pixel, 32 = G_Color words) into the pixel
    // format of `formatOf`, width * bytes per pixel per destination row.
    void convert(void* destination, IDirectDrawSurface4* formatOf, const void* source, int sourcePitch,
                 unsigned sourceBits, unsigned width, unsigned height);

    // Copies (scaling) from source to destination; null rectangles are whole surfaces. A copy
    // into the primary surface presents the source.
    void blit(IDirectDrawSurface4* destination, const RECT* destinationRect, IDirectDrawSurface4* source,
              const RECT* sourceRect, int wait);
    void blit(IDirectDrawSurface4* destination, IDirectDrawSurface4* source, int wait);
    bool isBlitDone(IDirectDrawSurface4* destination, IDirectDrawSurface4* source);
    // Presents the full-screen back buffer.
    void flip(int wait);

    // The application lost or got back the focus. Activation sets a full-screen mode again.
    void activate();
    void deactivate();
    // Brings back every lost surface (their contents are undefined until drawn again).
    void restoreSurfaces();
    void setGamma(float gamma);
    float getGamma() const { return m_gamma; }

    // Bytes of memory for surfaces with these caps: which 0 available, 1 total.
    unsigned getMemoryAmount(DWORD caps, int which);
    unsigned getAvailableFrameBufferMemory();
    unsigned getTotalFrameBufferMemory();

private:
    void readCaps();
    void readModes();
    void releasePrimary();
    IDirectDrawSurface4* create(DDSURFACEDESC2& description, const char* name);

    bool m_hasGuid = false;
    GUID m_guid{};
    std::string m_description, m_name;
    IDirectDraw4* m_directDraw = nullptr;
    IDirect3D3* m_direct3D = nullptr;
    DWORD m_caps = 0, m_caps2 = 0, m_surfaceCaps = 0;
    std::vector<G_DisplayMode> m_modes;

    HWND m_window = nullptr;
    bool m_fullscreen = false;
    bool m_active = true;
    unsigned m_width = 0, m_height = 0, m_bits = 0, m_refreshRate = 0;
    float m_gamma = 1.0f;
    IDirectDrawSurface4* m_primary = nullptr;
    IDirectDrawSurface4* m_backBuffer = nullptr;
    std::map<IDirectDrawSurface4*, std::string> m_surfaces;  // allocated, with their names
};
