/*
 * Runs one DirectDraw device: capabilities and modes are read at construction, a full-screen or
 * window display is then set up, and surfaces are locked, converted, copied and presented on it.
 * Surfaces come from one creation helper. Named ones are recorded in a map that decides what free
 * may release and what the destructor cleans up, while the primary surface and its back buffer are
 * held apart and replaced when the display is set again. Failed calls become exceptions, but a
 * lost surface is first restored and the call repeated a few times.
 */
#include "px_display/G_DisplayDriver.h"

#include "G_PixelLayout.h"
#include "px_core/G_DepthClass.h"
#include "px_display/G_DisplayDriverException.h"

#include <yr_core/R_System.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A surface that keeps being lost (the focus going back and forth) ends the operation after
// this many restores instead of looping.
constexpr int kLostRetries = 3;

// DirectDraw tells the structure's version by dwSize and reads only the fields named in dwFlags,
// so callers start from zero and flag what they fill in.
DDSURFACEDESC2 emptyDescription()
{
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    return d;
}

void check(const char* call, HRESULT result)
{
    if (FAILED(result))
        G_throwDirectDrawError(call, result);
}

// Called for each mode and refresh rate; entries that differ only in rate are merged. 640x480x16
// at 60 and then 75 Hz becomes one G_DisplayMode with the rates 60 and 75.
HRESULT modeCallback(DDSURFACEDESC2* mode, void* context)
{
    auto& modes = *static_cast<std::vector<G_DisplayMode>*>(context);
    const DDPIXELFORMAT& f = mode->ddpfPixelFormat;
    auto same = std::find_if(modes.begin(), modes.end(), [&](const G_DisplayMode& m) {
        return m.width == mode->dwWidth && m.height == mode->dwHeight && m.bitsPerPixel == f.dwRGBBitCount;
    });
    if (same == modes.end()) {
        G_DisplayMode m;
        m.width = mode->dwWidth;
        m.height = mode->dwHeight;
        m.bitsPerPixel = f.dwRGBBitCount;
        m.depth = G_depthClass(f.dwRGBBitCount);
        m.redMask = f.dwRBitMask;
        m.greenMask = f.dwGBitMask;
        m.blueMask = f.dwBBitMask;
        same = modes.insert(modes.end(), m);
    }
    // A rate of 0 names no rate and is not stored. A mode whose list stays empty is accepted by
    // setFullscreen at whatever rate is asked for.
    if (mode->dwRefreshRate &&
        std::find(same->refreshRates.begin(), same->refreshRates.end(), mode->dwRefreshRate) == same->refreshRates.end())
        same->refreshRates.push_back(mode->dwRefreshRate);
    // A nonzero result asks for the next mode.
    return 1;
}

}  // namespace

G_DisplayDriver::G_DisplayDriver(const GUID* device, const char* description, const char* name)
    : m_hasGuid(device != nullptr), m_description(description ? description : ""), m_name(name ? name : "")
{
    // Copied so that getGuid does not depend on the caller's pointer staying valid.
    if (device)
        m_guid = *device;
    IDirectDraw* directDraw = nullptr;
    check("DirectDrawCreate", DirectDrawCreate(device ? &m_guid : nullptr, &directDraw, nullptr));
    const HRESULT four = directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&m_directDraw));
    // The new interface holds its own reference, so the old one is released before the result is
    // checked and is not leaked when the query fails.
    directDraw->Release();
    check("QueryInterface IDirectDraw4", four);
    const HRESULT d3d = m_directDraw->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&m_direct3D));
    // The destructor does not run for an object whose constructor throws, so the interface is
    // released by hand.
    if (FAILED(d3d)) {
        m_directDraw->Release();
        m_directDraw = nullptr;
        G_throwDirectDrawError("QueryInterface IDirect3D3", d3d);
    }
    readCaps();
    readModes();
}

G_DisplayDriver::~G_DisplayDriver()
{
    // free erases its entries, so what is left here was never freed. These surfaces go before the
    // DirectDraw object that made them.
    for (auto& [surface, name] : m_surfaces) {
        Sys->verbose("G_DisplayDriver: surface \"%s\" was not freed\n", name.c_str());
        surface->Release();
    }
    releasePrimary();
    // The result is not checked, because an exception leaving a destructor would end the program.
    if (m_fullscreen)
        m_directDraw->RestoreDisplayMode();
    m_direct3D->Release();
    m_directDraw->Release();
}

// A failure is tolerated: the capability words stay 0, which callers read as a device without
// those abilities.
void G_DisplayDriver::readCaps()
{
    DDCAPS caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(caps);
    if (SUCCEEDED(m_directDraw->GetCaps(&caps, nullptr))) {
        m_caps = caps.dwCaps;
        m_caps2 = caps.dwCaps2;
        m_surfaceCaps = caps.ddsCaps.dwCaps;
    }
}

void G_DisplayDriver::readModes()
{
    m_modes.clear();
    check("EnumDisplayModes", m_directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &m_modes, modeCallback));
}

// The back buffer carries its own reference from GetAttachedSurface and so needs its own Release.
// Both pointers end up null, so calling this again does no harm.
void G_DisplayDriver::releasePrimary()
{
    if (m_backBuffer)
        m_backBuffer->Release();
    if (m_primary)
        m_primary->Release();
    m_backBuffer = m_primary = nullptr;
}

void G_DisplayDriver::setFullscreen(HWND window, unsigned width, unsigned height, unsigned bits, int buffering,
                                    unsigned refreshRate)
{
    // Size and bits must match exactly. The rate matches when it is 0, when the mode lists no
    // rates, or when it is in the list.
    const bool offered = std::any_of(m_modes.begin(), m_modes.end(), [&](const G_DisplayMode& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bits &&
               (refreshRate == 0 || m.refreshRates.empty() ||
                std::find(m.refreshRates.begin(), m.refreshRates.end(), refreshRate) != m.refreshRates.end());
    });
    // Refusing before anything is released leaves the current display as it was.
    if (!offered) {
        R_raise<G_DisplayDriverException_WrongMode>("The display device has no mode %ux%ux%u", width, height, bits);
    }
    releasePrimary();
    // DirectDraw wants the exclusive level before it changes to a full-screen mode or makes a
    // flipping primary surface.
    check("SetCooperativeLevel", m_directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
    m_window = window;
    check("SetDisplayMode", m_directDraw->SetDisplayMode(width, height, bits, refreshRate, 0));
    // Set as soon as the mode has changed: if a surface below cannot be made, later calls and the
    // destructor still know to go back to the desktop's mode.
    m_fullscreen = true;
    m_width = width;
    m_height = height;
    m_bits = bits;
    m_refreshRate = refreshRate;

    // The layer always renders off-screen: even single buffering gets a back buffer, which
    // presenting copies to the screen.
    DDSURFACEDESC2 d = emptyDescription();
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // Buffering 1 and 2 both give one back buffer, 3 gives two.
    d.dwBackBufferCount = static_cast<DWORD>(std::clamp(buffering - 1, 1, 2));
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    // Without a name the surface stays out of m_surfaces, so free refuses it and releasePrimary
    // alone releases it.
    m_primary = create(d, nullptr);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    const HRESULT back = m_primary->GetAttachedSurface(&caps, &m_backBuffer);
    if (FAILED(back)) {
        releasePrimary();
        G_throwDirectDrawError("GetAttachedSurface", back);
    }
}

// No back buffer is made here, so getDrawBuffer returns the primary surface and flip throws; a
// window is presented with blit.
void G_DisplayDriver::setWindow(HWND window, unsigned width, unsigned height)
{
    releasePrimary();
    if (m_fullscreen) {
        m_directDraw->RestoreDisplayMode();
        m_fullscreen = false;
    }
    check("SetCooperativeLevel", m_directDraw->SetCooperativeLevel(window, DDSCL_NORMAL));
    m_window = window;
    DDSURFACEDESC2 d = emptyDescription();
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    m_primary = create(d, nullptr);
    m_width = width;
    m_height = height;
    // A window takes the desktop's pixel format, so the bits are read from the surface instead of
    // being chosen.
    m_bits = getBPP(m_primary);
    m_refreshRate = 0;
}

void G_DisplayDriver::restoreDisplayMode()
{
    releasePrimary();
    if (m_fullscreen)
        check("RestoreDisplayMode", m_directDraw->RestoreDisplayMode());
    // Reached only when the call above succeeded; after a failure the flag stays set and the
    // restore can be tried again.
    m_fullscreen = false;
    m_width = m_height = m_bits = m_refreshRate = 0;
}

// Asks the device for the current rate, as m_refreshRate holds only the one requested and may be
// 0.
unsigned G_DisplayDriver::getRefreshRate()
{
    DDSURFACEDESC2 d = emptyDescription();
    check("GetDisplayMode", m_directDraw->GetDisplayMode(&d));
    return d.dwRefreshRate;
}

unsigned G_DisplayDriver::getBPP(IDirectDrawSurface4* surface)
{
    DDPIXELFORMAT f;
    std::memset(&f, 0, sizeof(f));
    f.dwSize = sizeof(f);
    check("GetPixelFormat", surface->GetPixelFormat(&f));
    return f.dwRGBBitCount;
}

unsigned G_DisplayDriver::getDepth(IDirectDrawSurface4* surface)
{
    return G_depthClass(getBPP(surface));
}

unsigned G_DisplayDriver::getWidth(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 d = emptyDescription();
    check("GetSurfaceDesc", surface->GetSurfaceDesc(&d));
    return d.dwWidth;
}

unsigned G_DisplayDriver::getHeight(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 d = emptyDescription();
    check("GetSurfaceDesc", surface->GetSurfaceDesc(&d));
    return d.dwHeight;
}

// The pitch can be larger than width times bytes per pixel, so code walking locked rows must step
// by this value.
int G_DisplayDriver::getModulo(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 d = emptyDescription();
    check("GetSurfaceDesc", surface->GetSurfaceDesc(&d));
    return d.lPitch;
}

// Running out of memory gets its own exception before the general check. A null name leaves the
// surface unrecorded, while an empty one still records it.
IDirectDrawSurface4* G_DisplayDriver::create(DDSURFACEDESC2& description, const char* name)
{
    IDirectDrawSurface4* surface = nullptr;
    const HRESULT result = m_directDraw->CreateSurface(&description, &surface, nullptr);
    if (result == DDERR_OUTOFMEMORY)
        R_throw(G_DisplayDriverException_OutOfVideoMemory());
    check("CreateSurface", result);
    if (name)
        m_surfaces.emplace(surface, name);
    return surface;
}

IDirectDrawSurface4* G_DisplayDriver::allocate(unsigned width, unsigned height, int location, const char* name)
{
    DDSURFACEDESC2 d = emptyDescription();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE |
                       (location == VIDEO_MEMORY ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    // The empty string stands in for null so that the surface is recorded and free will accept it.
    return create(d, name ? name : "");
}

IDirectDrawSurface4* G_DisplayDriver::allocateEx(DDSURFACEDESC2& description, const char* name)
{
    return create(description, name ? name : "");
}

void G_DisplayDriver::free(IDirectDrawSurface4* surface)
{
    if (!surface)
        return;
    auto it = m_surfaces.find(surface);
    if (it == m_surfaces.end()) {
        Sys->verbose("G_DisplayDriver::free - not a surface of this display\n");
        return;
    }
    // The entry goes before the release, so the map never holds a released surface.
    m_surfaces.erase(it);
    surface->Release();
}

void* G_DisplayDriver::lock(IDirectDrawSurface4* surface, int wait, LockAccess access)
{
    // Indexed by LockAccess, so the order must follow the enum.
    static const DWORD accessFlags[] = {0, DDLOCK_READONLY, DDLOCK_WRITEONLY, DDLOCK_SYNCONLY};
    const DWORD flags = accessFlags[access] | (wait == WAIT ? DDLOCK_WAIT : 0);
    DDSURFACEDESC2 d = emptyDescription();
    HRESULT result = surface->Lock(nullptr, &d, flags, nullptr);
    // At most three restores, hence four Lock calls. A restored surface has its memory back but
    // not its picture.
    for (int retry = 0; result == DDERR_SURFACELOST && retry < kLostRetries; ++retry) {
        surface->Restore();
        result = surface->Lock(nullptr, &d, flags, nullptr);
    }
    // Only a caller that chose not to wait gets null for a busy surface. It must test for it, and
    // must not call unlock then, since nothing was locked.
    if (result == DDERR_WASSTILLDRAWING && wait != WAIT)
        return nullptr;
    check("Lock", result);
    return d.lpSurface;
}

void G_DisplayDriver::unlock(IDirectDrawSurface4* surface)
{
    check("Unlock", surface->Unlock(nullptr));
}

void G_DisplayDriver::convert(void* destination, int destinationPitch, unsigned bits, const RECT& destinationRect,
                              IDirectDrawSurface4* source, const RECT& sourceRect)
{
    DDPIXELFORMAT f;
    std::memset(&f, 0, sizeof(f));
    f.dwSize = sizeof(f);
    check("GetPixelFormat", source->GetPixelFormat(&f));
    const G_PixelLayout from = G_PixelLayout::of(f);
    // Equal bits keep the surface's own layout, so a 5-5-5 surface converted to 16 bits stays
    // 5-5-5. 32 bits always uses the ofBits layout, whatever the surface's own masks are.
    const G_PixelLayout to = bits == from.bits && bits != 32 ? from : G_PixelLayout::ofBits(bits);
    const int pitch = getModulo(source);
    const unsigned surfaceWidth = getWidth(source), surfaceHeight = getHeight(source);
    const auto valid = [](const RECT& r, unsigned w, unsigned h) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               static_cast<unsigned>(r.right) <= w && static_cast<unsigned>(r.bottom) <= h;
    };
    // Checked before the lock, so a refusal leaves nothing locked. Empty rectangles are refused on
    // both sides, but the size of the destination memory is unknown here: the caller must make
    // sure the rectangle fits.
    if (!valid(sourceRect, surfaceWidth, surfaceHeight) ||
        destinationRect.left < 0 || destinationRect.top < 0 || destinationRect.right <= destinationRect.left ||
        destinationRect.bottom <= destinationRect.top)
        G_throwDirectDrawError("convert", DDERR_INVALIDPARAMS);

    const void* memory = lock(source, WAIT, READ_ONLY);
    // Byte offset of the rectangle's first pixel: top 10, left 4, pitch 1280 and 2 bytes per pixel
    // give 12800 + 8 = 12808. The row product is widened first so that it cannot overflow int.
    const auto* first = static_cast<const uint8_t*>(memory) + static_cast<ptrdiff_t>(sourceRect.top) * pitch +
                        static_cast<ptrdiff_t>(sourceRect.left) * from.bytes();
    auto* target = static_cast<uint8_t*>(destination) + static_cast<ptrdiff_t>(destinationRect.top) * destinationPitch +
                   static_cast<ptrdiff_t>(destinationRect.left) * to.bytes();
    G_convertPixels(target, destinationPitch, to, static_cast<unsigned>(destinationRect.right - destinationRect.left),
                    static_cast<unsigned>(destinationRect.bottom - destinationRect.top), first, pitch, from,
                    static_cast<unsigned>(sourceRect.right - sourceRect.left),
                    static_cast<unsigned>(sourceRect.bottom - sourceRect.top));
    unlock(source);
}

// formatOf is only asked for its pixel format and is never locked. Rows are written without
// padding, so 100 pixels of 2 bytes take 200 bytes, and equal sizes on both sides mean no scaling.
void G_DisplayDriver::convert(void* destination, IDirectDrawSurface4* formatOf, const void* source, int sourcePitch,
                              unsigned sourceBits, unsigned width, unsigned height)
{
    DDPIXELFORMAT f;
    std::memset(&f, 0, sizeof(f));
    f.dwSize = sizeof(f);
    check("GetPixelFormat", formatOf->GetPixelFormat(&f));
    const G_PixelLayout to = G_PixelLayout::of(f);
    G_convertPixels(destination, static_cast<int>(width * to.bytes()), to, width, height, source, sourcePitch,
                    G_PixelLayout::ofBits(sourceBits), width, height);
}

void G_DisplayDriver::blit(IDirectDrawSurface4* destination, const RECT* destinationRect, IDirectDrawSurface4* source,
                           const RECT* sourceRect, int wait)
{
    // Blt takes non-const rectangles, so it gets copies; a null argument is still passed on as
    // null.
    RECT to{}, from{};
    if (destinationRect)
        to = *destinationRect;
    if (sourceRect)
        from = *sourceRect;
    const DWORD flags = wait == WAIT ? DDBLT_WAIT : 0;
    HRESULT result = destination->Blt(destinationRect ? &to : nullptr, source, sourceRect ? &from : nullptr, flags, nullptr);
    // Either surface may be the lost one, so all are restored. The repeated copy can then carry
    // undefined contents until the source is drawn again.
    for (int retry = 0; result == DDERR_SURFACELOST && retry < kLostRetries; ++retry) {
        restoreSurfaces();
        result = destination->Blt(destinationRect ? &to : nullptr, source, sourceRect ? &from : nullptr, flags, nullptr);
    }
    check("Blt", result);
}

void G_DisplayDriver::blit(IDirectDrawSurface4* destination, IDirectDrawSurface4* source, int wait)
{
    blit(destination, nullptr, source, nullptr, wait);
}

bool G_DisplayDriver::isBlitDone(IDirectDrawSurface4* destination, IDirectDrawSurface4* source)
{
    // Both surfaces must be idle. Any status other than still drawing, an error included, counts
    // as done.
    return destination->GetBltStatus(0) != DDERR_WASSTILLDRAWING && source->GetBltStatus(0) != DDERR_WASSTILLDRAWING;
}

void G_DisplayDriver::flip(int wait)
{
    // True in window mode and before a display is set, as only setFullscreen makes a back buffer.
    if (!m_primary || !m_backBuffer)
        G_throwDirectDrawError("Flip", DDERR_INVALIDOBJECT);
    const DWORD flags = wait == WAIT ? DDFLIP_WAIT : 0;
    HRESULT result = m_primary->Flip(nullptr, flags);
    for (int retry = 0; result == DDERR_SURFACELOST && retry < kLostRetries; ++retry) {
        restoreSurfaces();
        result = m_primary->Flip(nullptr, flags);
    }
    check("Flip", result);
}

void G_DisplayDriver::activate()
{
    // A full-screen display left its mode when the focus went; taking it again loses the
    // surfaces, which the caller restores.
    if (!m_active && m_fullscreen)
        check("SetDisplayMode", m_directDraw->SetDisplayMode(m_width, m_height, m_bits, m_refreshRate, 0));
    // Set last, so that a failed mode change is tried again on the next activation.
    m_active = true;
}

// Only notes the loss of focus; the mode and surfaces are left alone, and activate reads the flag.
void G_DisplayDriver::deactivate()
{
    m_active = false;
}

void G_DisplayDriver::restoreSurfaces()
{
    check("RestoreAllSurfaces", m_directDraw->RestoreAllSurfaces());
}

void G_DisplayDriver::setGamma(float gamma)
{
    // Kept for getGamma; the layer's devices have no gamma ramp to load it into
    // (getGammaControl is 0), as a display without one ignores it.
    m_gamma = gamma;
}

// The caps choose which memory is counted; any nonzero `which` returns the total.
unsigned G_DisplayDriver::getMemoryAmount(DWORD caps, int which)
{
    DDSCAPS2 c{caps, 0, 0, 0};
    DWORD total = 0, available = 0;
    check("GetAvailableVidMem", m_directDraw->GetAvailableVidMem(&c, &total, &available));
    return which ? total : available;
}

unsigned G_DisplayDriver::getAvailableFrameBufferMemory()
{
    // LOCALVIDMEM limits the count to the card's own memory and leaves out AGP memory.
    return getMemoryAmount(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, 0);
}

unsigned G_DisplayDriver::getTotalFrameBufferMemory()
{
    return getMemoryAmount(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, 1);
}
