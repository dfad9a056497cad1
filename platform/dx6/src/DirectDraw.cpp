/*
 * Implements the DirectDraw and Direct3D 6 root object, the viewport, the vertex buffer and the
 * global entry points on top of OpenGL. DirectDrawCreate puts a shared Display into a DirectDraw
 * object, and the surfaces, devices and vertex buffers made from that object receive the same
 * Display. FindDevice may still choose the rasteriser while no context exists; CreateDevice makes
 * the context if need be, and from then on rasteriser and window are fixed. Mode changes mark
 * older surfaces lost through the Display's generation count. The application writes vertices to
 * system memory, and they reach GL in blocks when a draw asks for them.
 */
#include "Objects.h"

#include "dx6/Window.h"
#include "yr_core/R_System.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

const IID IID_IDirectDraw4 = {0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
const IID IID_IDirect3D3 = {0xBB223240, 0xE72B, 0x11D0, {0xA9, 0xB4, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
const IID IID_IDirect3DTexture2 = {0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
const GUID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

namespace dx6 {
namespace {

// Further GL devices are named by this identifier with Data1 = the device number.
constexpr GUID kDeviceGuidBase = {0, 0x6D78, 0x0006, {'q', 'z', 'd', 'x', '6', 'd', 'e', 'v'}};

// Data1 is copied into the base first, so the comparison tests only the other fields. Number 0 is
// refused: the default device is asked for with a null GUID instead.
bool isDeviceGuid(const GUID& guid)
{
    GUID base = kDeviceGuidBase;
    base.Data1 = guid.Data1;
    return guid == base && guid.Data1 >= 1;
}

// Sorted by width, then height, then refresh rate. modeSizes needs this order: it puts the entries
// of one size side by side, lowest rate first.
struct ModeSize {
    DWORD width, height, refresh;
    bool operator<(const ModeSize& other) const
    {
        return std::tie(width, height, refresh) < std::tie(other.width, other.height, other.refresh);
    }
};

// The desktop's own sizes of 640x480 and up, and the usual sizes up to 1600x1200 that fit
// the desktop: the back buffer is off-screen and presenting scales it to the window. On a
// machine without a display, the usual sizes.
std::vector<ModeSize> modeSizes(bool allRefreshRates = false)
{
    static const std::pair<DWORD, DWORD> usual[] = {{640, 480},   {800, 600},   {1024, 768},
                                                    {1152, 864},  {1280, 1024}, {1600, 1200}};
    std::set<ModeSize> sizes;
    DWORD widest = 0, tallest = 0;
    // A successful init is paired with SDL_QuitSubSystem below, as SDL counts the users of a
    // subsystem; a failed one must not be.
    if (hasDisplay() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w < 640 || mode.h < 480)
                continue;
            // SDL reports a rate of 0 when it is unspecified; 60 stands in, which also lets the
            // entry merge with a usual size of the same dimensions.
            const ModeSize size{static_cast<DWORD>(mode.w), static_cast<DWORD>(mode.h),
                                static_cast<DWORD>(mode.refresh_rate > 0 ? mode.refresh_rate : 60)};
            sizes.insert(size);
            widest = std::max(widest, size.width);
            tallest = std::max(tallest, size.height);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const bool desktop = !sizes.empty();
    // Width and height are tested apart: on a 1920x1080 desktop 1280x1024 is added, but 1600x1200
    // is not, since 1200 exceeds 1080. The set drops a size the desktop already listed at 60 Hz.
    for (const auto& [w, h] : usual)
        if (!desktop || (w <= widest && h <= tallest))
            sizes.insert({w, h, 60});
    // One entry per size unless every refresh rate is asked for.
    std::vector<ModeSize> result;
    // Comparing with the last entry kept is enough because the set is sorted. Of 1024x768 at 60
    // and 75 Hz, the 60 Hz entry stays.
    for (const ModeSize& size : sizes)
        if (allRefreshRates || result.empty() || result.back().width != size.width ||
            result.back().height != size.height)
            result.push_back(size);
    return result;
}

// `bits` must be a depth for which modeFormat has a format, since its result is dereferenced
// unchecked; the callers pass 16, 32 or the depth of currentFormat.
DDSURFACEDESC2 modeDescription(DWORD width, DWORD height, DWORD bits, DWORD refresh)
{
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    d.dwWidth = width;
    d.dwHeight = height;
    d.dwRefreshRate = refresh;
    d.ddpfPixelFormat = describe(*modeFormat(bits));
    d.lPitch = static_cast<int32_t>(width * modeFormat(bits)->bytes());
    return d;
}

constexpr DWORD kNominalVideoMemory = 256u << 20;

// The variable counts megabytes: "64" gives 64 << 20 = 67108864 bytes. Unset, zero, negative or
// non-numeric text gives 0, which the display takes as no limit.
size_t textureBudgetFromEnvironment()
{
    const char* megabytes = std::getenv("DX6_TEXTURE_MEMORY");
    if (!megabytes)
        return 0;
    const long value = std::strtol(megabytes, nullptr, 10);
    return value > 0 ? static_cast<size_t>(value) << 20 : 0;
}

// The vertex buffers' lists of a bit a block, read and written a word of 64 blocks at a time:
// after a lock a draw's blocks are mostly one stale run, which bit by bit took some 300
// instructions a draw. The first of bits [from, to) that has `value`; `to` when none has.
template <bool value>
size_t findBit(const std::vector<uint64_t>& words, size_t from, size_t to)
{
    // (at | 63) + 1 is the start of the next word: from bit 70 the search goes on at 128. The
    // shift brings bit `at` down to bit 0 and fills with zeros from the top, after the inversion,
    // so bits outside the word never match. A hit beyond `to` is cut back to `to`.
    for (size_t at = from; at < to; at = (at | 63) + 1)
        if (const uint64_t word = (value ? words[at / 64] : ~words[at / 64]) >> (at % 64))
            return std::min(at + static_cast<size_t>(std::countr_zero(word)), to);
    return to;
}

// Bits [from, to) set to `value`.
template <bool value>
void setBits(std::vector<uint64_t>& words, size_t from, size_t to)
{
    for (size_t at = from; at < to;) {
        const size_t next = std::min((at | 63) + 1, to);
        // next - at lies between 1 and 64, so the right shift stays below 64, where it would be
        // undefined. Setting [60, 70) takes two steps: four bits shifted up by 60 in the first
        // word, then the low six bits of the second.
        const uint64_t mask = (~uint64_t{0} >> (64 - (next - at))) << (at % 64);
        if constexpr (value)
            words[at / 64] |= mask;
        else
            words[at / 64] &= ~mask;
        at = next;
    }
}

}  // namespace

HRESULT DirectDraw::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // The caller gets the address through a void pointer and cannot adjust it, so each cast must
    // name the very base class whose interface was asked for.
    if (iid == IID_IDirectDraw4)
        *object = static_cast<IDirectDraw4*>(this);
    else if (iid == IID_IDirect3D3)
        *object = static_cast<IDirect3D3*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return DD_OK;
}

// Once a context exists its own probe answers, as that is what will draw; before that the device
// is probed by number and rasteriser.
const DeviceProbe& DirectDraw::probe() const
{
    if (m_display->context)
        return m_display->context->probe();
    return probeDevice(m_display->device, m_display->rasterizer);
}

HRESULT DirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation)
{
    const bool gl = probe().valid;
    for (DDCAPS* caps : {driver, emulation}) {
        if (!caps)
            continue;
        std::memset(caps, 0, sizeof(*caps));
        caps->dwSize = sizeof(*caps);
        // The emulation caps stay zero but for their size: no capability is reported for the
        // emulation layer. Without a usable GL the driver also loses its 3D, texture and depth
        // buffer bits.
        if (caps == emulation)
            continue;
        caps->dwCaps = gl ? DDCAPS_3D : 0;
        caps->dwVidMemTotal = kNominalVideoMemory;
        caps->dwVidMemFree = kNominalVideoMemory;
        caps->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN |
                               DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_MIPMAP |
                               (gl ? DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER : 0);
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD)
{
    if (!identifier)
        return DDERR_INVALIDPARAMS;
    const DeviceProbe& p = probe();
    if (!p.valid)
        return DDERR_NODIRECTDRAWHW;
    std::memset(identifier, 0, sizeof(*identifier));
    std::snprintf(identifier->szDescription, sizeof(identifier->szDescription), "%s", p.renderer.c_str());
    std::snprintf(identifier->szDriver, sizeof(identifier->szDriver), "%s", p.vendor.c_str());
    // Each word shifts the earlier ones up by 16 bits, so the first ends up most significant:
    // words 4 and 6 give 0x00040006.
    for (unsigned word : p.versionWords)
        identifier->liDriverVersion = identifier->liDriverVersion << 16 | (word & 0xFFFF);
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (window && !window->isOpen())
        return DDERR_INVALIDPARAMS;
    // The context is made for one window; it cannot move to another.
    if (m_display->context && window != m_display->window)
        return DDERR_INVALIDPARAMS;
    m_display->window = window;
    // Exclusive mode needs both flags. It decides whether loss of focus loses the surfaces and is
    // passed on to the window when a mode is shown.
    m_display->exclusive = (flags & DDSCL_EXCLUSIVE) && (flags & DDSCL_FULLSCREEN);
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context, LPDDENUMMODESCALLBACK2 callback)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // All sizes are listed in 16 bits before the first in 32. A filter field counts only if its
    // flag is set, and a callback result of 0 ends the whole enumeration, not just the inner loop.
    for (DWORD bits : {16u, 32u})
        for (const ModeSize& size : modeSizes(flags & DDEDM_REFRESHRATES)) {
            if (filter && (((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != size.width) ||
                           ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != size.height) ||
                           ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != bits)))
                continue;
            DDSURFACEDESC2 mode = modeDescription(size.width, size.height, bits, size.refresh);
            if (callback(&mode, context) == 0)
                return DD_OK;
        }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* mode)
{
    if (!mode)
        return DDERR_INVALIDPARAMS;
    DWORD width, height;
    m_display->currentSize(width, height);
    *mode = modeDescription(width, height, m_display->currentFormat().bits,
                            m_display->modeRefresh ? m_display->modeRefresh : 60);
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD)
{
    if (bits != 16 && bits != 32)
        return DDERR_INVALIDMODE;
    // Every refresh rate is searched, not just the one EnumDisplayModes lists by default. With
    // refresh 0 the first match wins, which is the lowest rate of that size because the list is
    // sorted.
    const auto sizes = modeSizes(true);
    auto it = std::find_if(sizes.begin(), sizes.end(), [&](const ModeSize& size) {
        return size.width == width && size.height == height && (refresh == 0 || size.refresh == refresh);
    });
    if (it == sizes.end())
        return DDERR_INVALIDMODE;
    m_display->modeWidth = width;
    m_display->modeHeight = height;
    m_display->modeBits = bits;
    m_display->modeRefresh = it->refresh;
    // The count goes up first and lostBelow takes the new value: from generation 1 both become 2,
    // so surfaces of generation 1 are lost while those stamped 2 are not. surfaceLossChanged must
    // come after this, so that a device asking again sees the new state.
    m_display->lostBelow = ++m_display->generation;
    surfaceLossChanged();
    if (Window* window = m_display->window)
        window->showMode(static_cast<int>(width), static_cast<int>(height), m_display->exclusive);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode()
{
    // With no mode set there is nothing to undo, and returning here keeps existing surfaces from
    // being lost for no reason.
    if (!m_display->modeWidth)
        return DD_OK;
    m_display->modeWidth = m_display->modeHeight = m_display->modeBits = m_display->modeRefresh = 0;
    m_display->lostBelow = ++m_display->generation;
    surfaceLossChanged();
    if (m_display->window)
        m_display->window->leaveFullscreen();
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface4** surface, void*)
{
    if (!description || !surface)
        return DDERR_INVALIDPARAMS;
    Surface* made = nullptr;
    // The result is stored whatever the status, so after a failure the caller's pointer holds null
    // unless create set it, not its old value.
    const HRESULT status = Surface::create(m_display, *description, &made);
    *surface = made;
    return status;
}

HRESULT DirectDraw::GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free)
{
    if (!caps)
        return DDERR_INVALIDPARAMS;
    DWORD all = kNominalVideoMemory, left = kNominalVideoMemory;
    if (caps->dwCaps & DDSCAPS_TEXTURE) {
        const size_t budget = m_display->textureBudget ? m_display->textureBudget : kNominalVideoMemory;
        all = static_cast<DWORD>(budget);
        // Resident textures can exceed the budget, because makeRoomFor spares the one it is told
        // to keep. The min stops the unsigned subtraction from wrapping: 70 MB resident in a 64 MB
        // budget leaves 0.
        left = static_cast<DWORD>(budget - std::min(budget, m_display->residentBytes));
    }
    if (total)
        *total = all;
    if (free)
        *free = left;
    return DD_OK;
}

HRESULT DirectDraw::RestoreAllSurfaces()
{
    // Generations are unsigned, so none lies below 0 and no surface counts as lost until the next
    // mode change or loss of focus.
    m_display->lostBelow = 0;
    surfaceLossChanged();
    return DD_OK;
}

// Narrows the choice in steps: the display's current rasteriser, then the hardware flag, then the
// GUID, each overriding the one before. The match must also agree with the context if there is
// one, and its probe must be valid.
HRESULT DirectDraw::FindDevice(D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result)
{
    if (!search || !result)
        return DDERR_INVALIDPARAMS;
    if ((search->dwFlags & D3DFDS_COLORMODEL) && search->dcmColorModel != D3DCOLOR_RGB)
        return DDERR_NOTFOUND;
    bool hardware = m_display->rasterizer == Rasterizer::Default;
    if (search->dwFlags & D3DFDS_HARDWARE)
        hardware = search->bHardware != 0;
    if (search->dwFlags & D3DFDS_GUID) {
        if (search->guid == IID_IDirect3DRGBDevice)
            hardware = false;
        else if (search->guid == IID_IDirect3DHALDevice)
            hardware = true;
        else
            return DDERR_NOTFOUND;
    }
    // fixedRasterizer tells a display created for emulation from one that is on Software merely
    // because of an earlier lookup. The latter may still go back to hardware until the context is
    // made.
    const Rasterizer rasterizer = hardware ? Rasterizer::Default : Rasterizer::Software;
    // A display made for software emulation, or whose context already runs the other
    // rasteriser, has no device of this kind.
    if (m_display->context ? m_display->context->rasterizer() != rasterizer
                           : hardware && m_display->rasterizer == Rasterizer::Software && m_display->fixedRasterizer)
        return DDERR_NOTFOUND;
    // The software rasteriser is probed as device 0, whichever device the display stands for.
    const DeviceProbe& p = probeDevice(hardware ? m_display->device : 0, rasterizer);
    if (!p.valid)
        return DDERR_NOTFOUND;
    // The device looked up decides the rasteriser of the context made later.
    if (!m_display->context)
        m_display->rasterizer = rasterizer;
    // Only the half that matches the device found is described; the other holds zeros and its
    // size.
    std::memset(result, 0, sizeof(*result));
    result->dwSize = sizeof(*result);
    result->guid = hardware ? IID_IDirect3DHALDevice : IID_IDirect3DRGBDevice;
    const D3DDEVICEDESC desc = makeDeviceDesc(p, !hardware, activeProfile());
    result->ddHwDesc.dwSize = result->ddSwDesc.dwSize = sizeof(D3DDEVICEDESC);
    (hardware ? result->ddHwDesc : result->ddSwDesc) = desc;
    return D3D_OK;
}

HRESULT DirectDraw::EnumZBufferFormats(const GUID&, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    for (DWORD bits : {16u, 24u, 32u}) {
        DDPIXELFORMAT format;
        std::memset(&format, 0, sizeof(format));
        format.dwSize = sizeof(format);
        format.dwFlags = DDPF_ZBUFFER;
        format.dwZBufferBitDepth = bits;
        // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined. 24 bits
        // give 0x00FFFFFF.
        format.dwZBitMask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        if (callback(&format, context) == 0)
            break;
    }
    return D3D_OK;
}

HRESULT DirectDraw::CreateDevice(const GUID& device, IDirectDrawSurface4* target, IDirect3DDevice3** result, void*)
{
    if (!result)
        return DDERR_INVALIDPARAMS;
    *result = nullptr;
    const bool software = device == IID_IDirect3DRGBDevice;
    if (!software && !(device == IID_IDirect3DHALDevice))
        return D3DERR_INVALID_DEVICE;
    Surface* surface = target ? Surface::from(target) : nullptr;
    // The target must come from the same display, since device and surface have to share one GL
    // context. These checks precede gl(), so a call refused here makes no context and fixes
    // neither window nor rasteriser.
    if (!surface || surface->kind() != Surface::Kind::Colour || surface->display() != m_display)
        return DDERR_INVALIDPARAMS;
    if (surface->lost())
        return DDERR_SURFACELOST;
    GLContext* gl = m_display->gl();
    if (!gl)
        return DDERR_NODIRECTDRAWHW;
    // An existing context cannot change its rasteriser, so asking for the other kind of device
    // fails, even if no device was made on it yet.
    if ((gl->rasterizer() == Rasterizer::Software) != software)
        return D3DERR_INVALID_DEVICE;
    *result = new Device(m_display, surface, software);
    return D3D_OK;
}

HRESULT DirectDraw::CreateViewport(IDirect3DViewport3** viewport, void*)
{
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    *viewport = new Viewport;
    return D3D_OK;
}

HRESULT DirectDraw::CreateVertexBuffer(D3DVERTEXBUFFERDESC* description, IDirect3DVertexBuffer** buffer, DWORD, void*)
{
    if (!description || !buffer)
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    // vertexSize gives 0 for a vertex format it cannot lay out. Together with the count check
    // below this guarantees a buffer that is not empty, which the GL allocation in glBuffer needs.
    if (!vertexSize(description->dwFVF))
        return D3DERR_INVALIDVERTEXTYPE;
    if (description->dwNumVertices == 0 || description->dwNumVertices > (1u << 24))
        return DDERR_INVALIDPARAMS;
    *buffer = new VertexBuffer(m_display, *description);
    return D3D_OK;
}

HRESULT DirectDraw::EvictManagedTextures()
{
    // Without a context no texture has a GL copy yet, so there is nothing to free. Otherwise the
    // context must be current before GL objects are released.
    if (m_display->context) {
        m_display->context->makeCurrent();
        m_display->evictAll();
    }
    return D3D_OK;
}

HRESULT Viewport::QueryInterface(const IID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Viewport::SetViewport2(D3DVIEWPORT2* viewport)
{
    if (!viewport || viewport->dwWidth == 0 || viewport->dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // The data is stored before the device is told, so the device finds the new values when it
    // reads the viewport back.
    m_data = *viewport;
    m_hasData = true;
    if (device)
        device->viewportChanged(this);
    return D3D_OK;
}

HRESULT Viewport::GetViewport2(D3DVIEWPORT2* viewport)
{
    if (!viewport || !m_hasData)
        return DDERR_INVALIDPARAMS;
    *viewport = m_data;
    return D3D_OK;
}

HRESULT Viewport::Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD)
{
    // Clearing is the device's work; the viewport must be attached to one and have had
    // SetViewport2 succeed.
    if (!device || !m_hasData)
        return DDERR_INVALIDOBJECT;
    return device->clear(*this, count, rects, flags, colour, z);
}

// The bit lists get one bit per block, rounded up to whole words: n / kBlockVertices + 1 covers a
// partial last block, and 63 more rounds up. All blocks start stale, so the first draw loads them.
// Members initialise in declaration order, so m_vertexSize must be declared before m_memory, and
// m_staleBlocks before m_depthOutside.
VertexBuffer::VertexBuffer(std::shared_ptr<Display> display, const D3DVERTEXBUFFERDESC& description)
    : m_display(std::move(display)),
      m_description(description),
      m_vertexSize(vertexSize(description.dwFVF)),
      m_memory(static_cast<size_t>(description.dwNumVertices) * m_vertexSize),
      m_staleBlocks((description.dwNumVertices / kBlockVertices + 64) / 64, ~uint64_t{0}),
      m_depthOutside(m_staleBlocks.size(), 0)
{
}

VertexBuffer::~VertexBuffer()
{
    // A buffer exists only if a draw asked for it, so the context is there too; the shared display
    // keeps it alive. Deleting the buffer also ends its mapping, hence no unmap.
    if (m_buffer) {
        m_display->context->makeCurrent();
        m_display->context->touch();
        glDeleteBuffers(1, &m_buffer);
    }
}

HRESULT VertexBuffer::QueryInterface(const IID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT VertexBuffer::Lock(DWORD flags, void** memory, DWORD* size)
{
    if (!memory)
        return DDERR_INVALIDPARAMS;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    m_locked = true;
    // The caller gets the whole memory and does not say what it writes, so every block becomes
    // stale. Bits past the last block are set as well, but the searches stop at the end of the
    // drawn range.
    if (!(flags & DDLOCK_READONLY))
        std::fill(m_staleBlocks.begin(), m_staleBlocks.end(), ~uint64_t{0});
    *memory = m_memory.data();
    if (size)
        *size = static_cast<DWORD>(m_memory.size());
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (!m_locked)
        return DDERR_NOTLOCKED;
    // Nothing is uploaded here. The next draw loads just the stale blocks it needs.
    m_locked = false;
    return D3D_OK;
}

HRESULT VertexBuffer::GetVertexBufferDesc(D3DVERTEXBUFFERDESC* description)
{
    if (!description)
        return DDERR_INVALIDPARAMS;
    *description = m_description;
    return D3D_OK;
}

// Returns the GL buffer with vertices [first, first + count) up to date, making it on first use.
// Needs the display's context to be current. A count of 0 loads nothing.
GLuint VertexBuffer::glBuffer(DWORD first, DWORD count)
{
    if (!m_buffer) {
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        const auto bytes = static_cast<GLsizeiptr>(m_memory.size());
        // Mapped for good, a run goes up as a copy: a call to load it costs the software
        // rasteriser an allocation and a map, and draws of a few vertices each load a run. Mapped
        // for reading too: load compares the bytes draws may still read, and reading a mapping
        // made for writing only gives undefined values.
        if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage")) {
            constexpr GLbitfield kMapping =
                GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
            // The storage is immutable, so GL_DYNAMIC_STORAGE_BIT is needed for the
            // glBufferSubData calls in load. That path also serves when mapping returns null.
            glBufferStorage(GL_ARRAY_BUFFER, bytes, nullptr, kMapping | GL_DYNAMIC_STORAGE_BIT);
            m_mapped = static_cast<unsigned char*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, kMapping));
        } else {
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        }
    }
    if (!count)
        return m_buffer;
    // A changed idleCount means that earlier draws no longer read the buffer, so the range of
    // bytes in use starts empty again.
    if (m_readSince != m_display->context->idleCount()) {
        m_readSince = m_display->context->idleCount();
        m_readFrom = m_readTo = 0;
    }
    // One past the last block touched. If a block held 64 vertices, first 100 and count 60 would
    // reach vertex 159, giving blocks 1 and 2 and an end of 3.
    const size_t end = (static_cast<size_t>(first) + count - 1) / kBlockVertices + 1;
    for (size_t block = findBit<true>(m_staleBlocks, first / kBlockVertices, end); block < end;
         block = findBit<true>(m_staleBlocks, block, end)) {
        // A run of stale blocks goes up in one call.
        const size_t start = block;
        block = findBit<false>(m_staleBlocks, start, end);
        setBits<false>(m_staleBlocks, start, block);
        const size_t from = start * kBlockVertices * m_vertexSize;
        // The last block may be partial, so the run is cut at the end of the memory.
        const size_t to = std::min(block * kBlockVertices * m_vertexSize, m_memory.size());
        load(from, to);
        // The run is judged as a whole, one call for its blocks: a depth outside marks them all.
        const bool inRange =
            dx6::depthsInUnitRange(m_memory.data() + from, m_vertexSize, static_cast<DWORD>((to - from) / m_vertexSize));
        inRange ? setBits<false>(m_depthOutside, start, block) : setBits<true>(m_depthOutside, start, block);
    }
    // This draw's own bytes join the range only after the loads above; earlier, load would take
    // them for bytes in use and compare them for nothing. The range is one span: reads of 0 to 400
    // and 1000 to 1200 become 0 to 1200, which may include bytes no draw reads but misses none.
    const size_t readFrom = static_cast<size_t>(first) * m_vertexSize, readTo = readFrom + size_t{count} * m_vertexSize;
    m_readFrom = m_readTo > m_readFrom ? std::min(m_readFrom, readFrom) : readFrom;
    m_readTo = std::max(m_readTo, readTo);
    return m_buffer;
}

// Brings bytes [from, to) of the GL buffer up to date, split around those that issued draws may
// still read. With a run of 0 to 1000 and 200 to 500 in use, 0 to 200 and 500 to 1000 are copied
// straight into the mapping, and 200 to 500 go through GL only if they differ. If nothing is in
// use, the clamps leave an empty middle and the copies cover the run. Without a mapping the whole
// run goes through GL.
void VertexBuffer::load(size_t from, size_t to)
{
    const size_t readFrom = std::clamp(m_readFrom, from, to), readTo = std::clamp(m_readTo, readFrom, to);
    if (m_mapped) {
        std::memcpy(m_mapped + from, m_memory.data() + from, readFrom - from);
        std::memcpy(m_mapped + readTo, m_memory.data() + readTo, to - readTo);
        // Bytes a draw may still read go up through GL, which changes them after that draw; most
        // are a run's first vertices drawn before its later ones were written, and unchanged.
        if (std::memcmp(m_mapped + readFrom, m_memory.data() + readFrom, readTo - readFrom) == 0)
            return;
        from = readFrom;
        to = readTo;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(to - from),
                    m_memory.data() + from);
}

// Answers from the bits glBuffer sets, so glBuffer must have loaded the same range first; count
// must be at least 1. False may come from a neighbouring vertex in the same run, but true holds
// for every vertex asked about.
bool VertexBuffer::depthsInUnitRange(DWORD first, DWORD count) const
{
    const size_t to = (static_cast<size_t>(first) + count - 1) / kBlockVertices + 1;
    return findBit<true>(m_depthOutside, first / kBlockVertices, to) == to;
}

}  // namespace dx6

using dx6::Display;

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    char description[] = "Primary Display Driver";
    char name[] = "display";
    // The default device has no GUID, so null is passed, which DirectDrawCreate accepts in turn.
    // The strings are local and last only as long as this function.
    if (!callback(nullptr, description, name, context))
        return DD_OK;
    const unsigned further = dx6::furtherDeviceCount();
    for (unsigned device = 1; device <= further; ++device) {
        GUID guid = dx6::kDeviceGuidBase;
        // Numbering starts at 1 and matches what DirectDrawCreate expects back in Data1. A device
        // whose probe fails is still listed, under a general name.
        guid.Data1 = device;
        const dx6::DeviceProbe& probe = dx6::probeDevice(device, dx6::Rasterizer::Default);
        char text[256];
        std::snprintf(text, sizeof(text), "%s", probe.valid ? probe.renderer.c_str() : "GL device");
        char deviceName[32];
        std::snprintf(deviceName, sizeof(deviceName), "gl%u", device);
        if (!callback(&guid, text, deviceName, context))
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* device, IDirectDraw** directDraw, void*)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    auto display = std::make_shared<Display>();
    display->textureBudget = dx6::textureBudgetFromEnvironment();
    // DDCREATE_EMULATIONONLY is a marker value, not a real address, so it must be compared before
    // anything dereferences the pointer. A null pointer passes both branches and leaves device 0.
    if (device == DDCREATE_EMULATIONONLY) {
        display->rasterizer = dx6::Rasterizer::Software;
        display->fixedRasterizer = true;
    } else if (device) {
        if (!dx6::isDeviceGuid(*device) || device->Data1 > dx6::furtherDeviceCount())
            return DDERR_INVALIDPARAMS;
        display->device = device->Data1;
    }
    *directDraw = static_cast<IDirectDraw4*>(new dx6::DirectDraw(std::move(display)));
    return DD_OK;
}
