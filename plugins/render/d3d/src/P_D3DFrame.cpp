// Display modes and the frame: setting up and freeing a mode, clearing, presenting, reading the
// screen back, scenes, gamma and the memory queries.
#include <qe_drv_d3d/P_D3D.h>

#include <qe_core/P_DeviceVertex.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>
#include <px_display/G_DisplayDriver.h>
#include <px_display/G_DisplayDriverException.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_System.h>

#include <cstring>

namespace {

// A clear meets a lost surface or a busy device this many times at most before it fails like
// any other clear: a display that keeps losing its surfaces must not hang the frame.
constexpr int kClearAttempts = 16;
// Releases of the viewport until its count reaches 0, bounded for the same reason.
constexpr int kViewportReleases = 16;

// Turns a failed call into an exception that names the call. FAILED tests only the severity bit of
// the result, so a success code other than zero passes through without a word.
void check(const char* call, HRESULT result)
{
    if (FAILED(result))
        G_throwDirectDrawError(call, result);
}

// Class 2 asks for 16 bits and class 3 for 24; any other class, not only 4, asks for 32. The
// answer is only a request to the display, and createDevice reads back the depth class that was
// really obtained.
unsigned bitsOfDepthClass(unsigned depthClass)
{
    switch (depthClass) {
    case 2:
        return 16;
    case 3:
        return 24;
    default:
        return 32;
    }
}

}  // namespace

// The display is switched first because createDevice takes its size and depth from the display and
// from m_target. A nonzero reinit keeps the texture capability record already held, while the
// render-to-texture check runs each time because it depends on the pixel format of the new target.
// An R_Exception on the way frees whatever was built and travels on to the caller.
void P_D3D::DRV_setFullscreen(int reinit)
{
    try {
        orOutOfMemory([&] {
            G_DisplayDriver& display = displayDriver("P_D3D::setFullscreen");
            display.setFullscreen(m_window, m_width, m_height, bitsOfDepthClass(m_depthClass),
                                  static_cast<int>(m_buffering), m_refreshRate);
            // This surface is borrowed from the display driver: DRV_freeMode only forgets the
            // pointer and does not free it.
            m_target = display.getDrawBuffer();
            createDevice();
            if (!reinit)
                createTextureCaps();
            checkRenderToTexture();
        });
    } catch (R_Exception* e) {
        Sys->verbose("P_D3D::setDisplayMode - %s\n", e->getErrorMessage());
        DRV_freeMode();
        throw;
    }
}

// Rendering to a window needs the first display driver and a desktop depth that the device's caps
// accept. Both are tested before anything is allocated, so these refusals leave nothing to free;
// from the try block on, a failure goes through DRV_freeMode.
void P_D3D::DRV_setWindow(int reinit)
{
    G_DisplayDriver& display = displayDriver("P_D3D::setWindow");
    if (m_displayDriver != m_firstDisplayDriver) {
        R_raise<G_DisplayDriverException_Failed>("this device can't render to window");
    }
    DDSURFACEDESC2 desktop;
    std::memset(&desktop, 0, sizeof(desktop));
    desktop.dwSize = sizeof(desktop);
    check("GetDisplayMode", display.getDirectDraw()->GetDisplayMode(&desktop));
    if (!m_d3dCaps || !m_d3dCaps->canRenderToWindow(desktop.ddpfPixelFormat.dwRGBBitCount)) {
        R_raise<G_DisplayDriverException_Failed>("this device can't render to window in this Windows bitdepth");
    }
    try {
        orOutOfMemory([&] {
            display.setWindow(m_window, m_width, m_height);
            // The picture is drawn into a buffer of our own, which DRV_swapBuffer later copies to
            // the window. It lies in video memory for a hardware device and in system memory for a
            // software one, the same choice createDevice makes for the z-buffer.
            m_windowBuffer = display.allocate(display.getWidth(), display.getHeight(),
                                              m_d3dCaps->hardwareDevice ? G_DisplayDriver::VIDEO_MEMORY
                                                                        : G_DisplayDriver::SYSTEM_MEMORY,
                                              "P_D3D window mode renderBuffer");
            // From here two members point to one surface. DRV_freeMode frees it through
            // m_windowBuffer only and then clears m_target.
            m_target = m_windowBuffer;
            createDevice();
            if (!reinit)
                createTextureCaps();
            checkRenderToTexture();
        });
    } catch (R_Exception*) {
        DRV_freeMode();  // nothing half-built stays behind
        throw;
    }
}

// Builds the z-buffer, the device and the viewport on m_target, which the caller must have set
// along with the display mode. The order matters: the z-buffer is attached before CreateDevice so
// that the device finds it on its target, and the viewport must belong to the device before its
// size can be set and before it can become the current one. A failure throws and leaves the
// members filled so far for DRV_freeMode.
void P_D3D::createDevice()
{
    G_DisplayDriver& display = *m_displayDriver;
    // The size asked for may not be the size obtained, so the members are overwritten with the
    // display's own values. The z-buffer and the viewport below then match the target.
    m_width = display.getWidth();
    m_height = display.getHeight();
    m_bitsPerPixel = display.getBPP(m_target);
    m_depthClass = display.getDepth(m_target);

    // Without a chosen format no z-buffer is made, and the device starts with depth testing off
    // further down.
    if (m_zBufferFormat) {
        DDSURFACEDESC2 z;
        std::memset(&z, 0, sizeof(z));
        z.dwSize = sizeof(z);
        z.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        z.dwWidth = m_width;
        z.dwHeight = m_height;
        z.ddsCaps.dwCaps = m_d3dCaps->hardwareDevice ? DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE
                                                     : DDSCAPS_ZBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
        z.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        z.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        z.ddpfPixelFormat.dwZBufferBitDepth = m_zBufferFormat->getDepth();
        z.ddpfPixelFormat.dwStencilBitDepth = m_zBufferFormat->getStencilDepth();
        // DRV_getZBufferFormat finds the format again by comparing these two masks with those of
        // the finished surface.
        z.ddpfPixelFormat.dwZBitMask = m_zBufferFormat->getZBitMask();
        z.ddpfPixelFormat.dwStencilBitMask = m_zBufferFormat->getStencilBitMask();
        m_zBuffer = display.allocateEx(z, "P_D3D zbuffer");
        check("AddAttachedSurface", m_target->AddAttachedSurface(m_zBuffer));
    }

    IDirect3D3* direct3D = display.getDirect3D();
    check("CreateDevice", direct3D->CreateDevice(m_deviceGuid, m_target, &m_device, nullptr));
    check("CreateViewport", direct3D->CreateViewport(&m_viewport, nullptr));
    check("AddViewport", m_device->AddViewport(m_viewport));
    D3DVIEWPORT2 viewport;
    std::memset(&viewport, 0, sizeof(viewport));
    viewport.dwSize = sizeof(viewport);
    viewport.dwWidth = m_width;
    viewport.dwHeight = m_height;
    // A clip size equal to the pixel size makes clip units pixels: at 640 by 480 the volume runs
    // from 0 to 640 and from 0 to 480, its origin left at 0 by the memset.
    viewport.dvClipWidth = static_cast<float>(m_width);
    viewport.dvClipHeight = static_cast<float>(m_height);
    viewport.dvMinZ = 0.0f;
    viewport.dvMaxZ = 1.0f;
    check("SetViewport2", m_viewport->SetViewport2(&viewport));
    check("SetCurrentViewport", m_device->SetCurrentViewport(m_viewport));

    // A w-buffer is used only when the device offers it and m_wBuffer asks for it. In the other
    // cases m_wBuffer is set to 0, so that afterwards the member tells what the device really uses
    // and not what was requested.
    DWORD zEnable = D3DZB_TRUE;
    if (m_d3dCaps->depthBuffering != 1 || !m_zBuffer) {
        zEnable = D3DZB_FALSE;
        m_wBuffer = 0;
    } else if (m_d3dCaps->wBuffer && m_wBuffer) {
        zEnable = D3DZB_USEW;
    } else {
        m_wBuffer = 0;
    }
    // The device's starting state; a state the device does not keep is simply not set.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
        {D3DRENDERSTATE_ZENABLE, zEnable},
        {D3DRENDERSTATE_ZFUNC, m_d3dCaps->zCompareFunction},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_MONOENABLE, FALSE},
        {D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
        {D3DRENDERSTATE_LASTPIXEL, TRUE},
        {D3DRENDERSTATE_CULLMODE, m_d3dCaps->cullMode},
        {D3DRENDERSTATE_DITHERENABLE, m_depthClass < 3 ? TRUE : FALSE},
        {D3DRENDERSTATE_ZVISIBLE, FALSE},
        {D3DRENDERSTATE_SUBPIXEL, TRUE},
        {D3DRENDERSTATE_STIPPLEDALPHA, FALSE},
        {D3DRENDERSTATE_STIPPLEENABLE, FALSE},
        {D3DRENDERSTATE_EDGEANTIALIAS, FALSE},
        {D3DRENDERSTATE_COLORKEYENABLE, FALSE},
        {D3DRENDERSTATE_RANGEFOGENABLE, FALSE},
        {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRENDERSTATE_STENCILENABLE, FALSE},
        {D3DRENDERSTATE_ANISOTROPY, m_deviceDesc.dwMaxAnisotropy},
    };
    // Dithering is the one entry that follows the target's depth: it is on below class 3, so a
    // 16-bit target dithers and a 24-bit one does not.
    for (const auto& [state, value] : states)
        m_device->SetRenderState(state, value);

    Sys->verbose(" video memory total:%d  available: %d\n", static_cast<int>(DRV_getTotalVideoMemory()),
                 static_cast<int>(DRV_getAvailableVideoMemory()));
    Sys->verbose(" texture memory total:%d  available: %d\n", static_cast<int>(DRV_getTotalTextureMemory()),
                 static_cast<int>(DRV_getAvailableTextureMemory()));
}

// Takes a mode down, whether complete or half built: each member is tested before use and cleared
// afterwards, which is why the setup methods can call this from their catch blocks. Textures go
// first, then the device, the viewport and the z-buffer, and the render buffer last, because the
// earlier ones refer to the later ones.
void P_D3D::DRV_freeMode()
{
    if (!m_displayDriver)
        return;
    DRV_clearTextureMemory();
    if (m_device) {
        // The device holds a reference to each bound texture; unbinding drops those references
        // before the device goes.
        for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
            m_device->SetTexture(stage, nullptr);
        if (m_viewport && FAILED(m_device->DeleteViewport(m_viewport)))
            Sys->verbose("P_D3D::freeDisplaymode - device2->DeleteViewport\n");
        // Release returns the references that remain. Anything above 0 means that someone else
        // still holds the device, which is logged, and our pointer is dropped all the same.
        if (const DWORD left = m_device->Release())
            Sys->verbose("P_D3D::freeDisplayMode - device2->Release ref count = %d\n", static_cast<int>(left));
        m_device = nullptr;
    }
    if (m_viewport) {
        DWORD left = m_viewport->Release();
        // The Release above counts as the first, so the loop starts at 1 and makes at most 15
        // more.
        for (int release = 1; left > 0 && release < kViewportReleases; ++release)
            left = m_viewport->Release();
        if (left)
            Sys->verbose("P_D3D::freeDisplayMode - viewport->Release ref count = %d\n", static_cast<int>(left));
        m_viewport = nullptr;
    }
    if (m_zBuffer) {
        DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
        IDirectDrawSurface4* attached = nullptr;
        if (m_target && SUCCEEDED(m_target->GetAttachedSurface(&caps, &attached))) {
            // GetAttachedSurface added a reference. It was called only to learn whether a z-buffer
            // is attached, so that reference is given back at once.
            attached->Release();
            // The attachment's reference goes with it; a failed detachment leaves that reference
            // to the target, which frees it when it goes.
            if (FAILED(m_target->DeleteAttachedSurface(0, m_zBuffer)))
                Sys->verbose("P_D3D::freeDisplaymode - target->DeleteAttachedSurface\n");
        }
        m_displayDriver->free(m_zBuffer);
        m_zBuffer = nullptr;
    }
    if (m_windowBuffer) {
        m_displayDriver->free(m_windowBuffer);
        m_windowBuffer = nullptr;
    }
    // The target was either borrowed from the display or was the window buffer freed just above,
    // so there is nothing left to release here.
    m_target = nullptr;
    m_displayDriver->restoreDisplayMode();
}

// The display becomes active before its lost surfaces are restored, and only then are the managed
// textures evicted, so that Direct3D loads them anew from its own copies at their next use. A
// display driver error is logged and goes no further, unlike in the clearing and presenting
// methods.
void P_D3D::DRV_activate()
{
    try {
        G_DisplayDriver& display = displayDriver("P_D3D::activate");
        display.activate();
        display.restoreSurfaces();
        DRV_clearTextureMemory();
    } catch (G_DisplayDriverException* e) {
        Sys->verbose("P_D3D::activate - %s\n", e->getErrorMessage());
    }
}

void P_D3D::DRV_deactivate()
{
    // Focus changes reach every driver the application holds; one without a display has
    // nothing to give up.
    if (m_displayDriver)
        m_displayDriver->deactivate();
}

// CLEAR_ALL clears colour and depth, and the other clearing modes clear depth alone. Depth is set
// to 1, the far end of the viewport's range. The stencil value passed has no effect, since the
// flags do not ask for a stencil clear.
void P_D3D::DRV_clearBuffer(const G_Color& colour, RECT& rect, P_Scene::ClearingMode mode)
{
    if (mode == P_Scene::CLEAR_NONE)
        return;
    try {
        if (!m_viewport)
            G_throwDirectDrawError("viewPort->Clear ", DDERR_INVALIDOBJECT);
        const D3DCOLOR word = P_DeviceVertex::colorWord(colour.r, colour.g, colour.b, 0);
        const DWORD flags = mode == P_Scene::CLEAR_ALL ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_ZBUFFER;
        D3DRECT area{rect.left, rect.top, rect.right, rect.bottom};
        HRESULT result = DDERR_GENERIC;
        // A lost surface is restored and the clear repeated, a busy device is simply asked again,
        // and any other result ends the loop. When the attempts run out, the last result is still
        // a failure, so the check below throws it.
        for (int attempt = 0; attempt < kClearAttempts; ++attempt) {
            result = m_viewport->Clear2(1, &area, flags, word, 1.0f, 0);
            if (result == DDERR_SURFACELOST)
                m_displayDriver->restoreSurfaces();
            else if (result != DDERR_WASSTILLDRAWING)
                break;
        }
        check("viewPort->Clear ", result);
    } catch (G_DisplayDriverException* e) {
        Sys->verbose("P_D3D::clear - %s\n", e->getErrorMessage());
        throw;
    }
}

// Fills the whole image from `rect` of the target. The image is written as 32-bit pixels without
// padding between rows, so its pitch is four bytes per pixel: 2560 bytes for a width of 640.
void P_D3D::DRV_getScreen(G_Image* image, RECT& rect)
{
    try {
        const RECT whole{0, 0, static_cast<int32_t>(image->getWidth()), static_cast<int32_t>(image->getHeight())};
        displayDriver("P_D3D::getScreen")
            .convert(image->getPixels(), static_cast<int>(image->getWidth() * 4), 32, whole, m_target, rect);
    } catch (G_DisplayDriverException* e) {
        Sys->verbose("P_D3D::getScreen - %s\n", e->getErrorMessage());
        throw;
    }
}

// Flips the display's buffers or copies the target to the same rectangle of the draw buffer,
// depending on the presentation mode. The copy needs the first display driver, as DRV_setWindow
// does; when neither case applies, nothing is shown and no error is raised.
void P_D3D::DRV_swapBuffer(RECT& rect)
{
    try {
        const int mode = getPresentationMode();
        if (mode == PresentFlip) {
            displayDriver("P_D3D::swapBuffer").flip(G_DisplayDriver::NO_WAIT);
        } else if ((mode == PresentWindowCopy || mode == 5) && m_displayDriver == m_firstDisplayDriver) {
            // The layer's window is the screen the picture goes to: client coordinates are
            // already its coordinates.
            m_displayDriver->blit(m_displayDriver->getDrawBuffer(), &rect, m_target, &rect, G_DisplayDriver::NO_WAIT);
        }
    } catch (G_DisplayDriverException* e) {
        Sys->verbose("P_D3D::swapBuffer - %s\n", e->getErrorMessage());
        throw;
    }
}

void P_D3D::DRV_beginScene()
{
    try {
        if (!m_device)
            G_throwDirectDrawError("device2->BeginScene", DDERR_INVALIDOBJECT);
        const HRESULT result = m_device->BeginScene();
        // After a lost surface this returns normally although no scene was opened. The matching
        // DRV_endScene then fails on the device, which it only logs.
        if (result == DDERR_SURFACELOST) {
            m_displayDriver->restoreSurfaces();
            return;
        }
        check("device2->BeginScene", result);
    } catch (G_DisplayException* e) {
        Sys->verbose("P_D3D::beginScene - %s\n", e->getErrorMessage());
        throw;
    }
}

void P_D3D::DRV_endScene()
{
    if (!m_device || FAILED(m_device->EndScene()))
        Sys->verbose("P_D3D::endScene - EndScene\n");
}

void P_D3D::DRV_setGamma()
{
    displayDriver("P_D3D::setGamma").setGamma(getGamma());
}

unsigned P_D3D::DRV_getRefreshRate()
{
    return displayDriver("P_D3D::getRefreshRate").getRefreshRate();
}

// The last argument of getMemoryAmount picks the figure: 0 for what is available, 1 for the total.
unsigned P_D3D::DRV_getAvailableTextureMemory()
{
    return displayDriver("P_D3D::getAvailableTextureMemory").getMemoryAmount(DDSCAPS_TEXTURE, 0);
}

unsigned P_D3D::DRV_getTotalTextureMemory()
{
    return displayDriver("P_D3D::getTotalTextureMemory").getMemoryAmount(DDSCAPS_TEXTURE, 1);
}

unsigned P_D3D::DRV_getAvailableVideoMemory()
{
    return displayDriver("P_D3D::getAvailableVideoMemory").getAvailableFrameBufferMemory();
}

unsigned P_D3D::DRV_getTotalVideoMemory()
{
    return displayDriver("P_D3D::getTotalVideoMemory").getTotalFrameBufferMemory();
}

// Reads the masks back from the real surface and looks for the entry in the caps list where both
// are equal. The result points into that list and is not a copy. It is null without a z-buffer or
// when no entry matches, so callers must test it.
P_ZBufferFormat* P_D3D::DRV_getZBufferFormat()
{
    if (!m_zBuffer || !m_d3dCaps)
        return nullptr;
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    check("GetSurfaceDesc", m_zBuffer->GetSurfaceDesc(&d));
    for (P_ZBufferFormat* const* entry = m_d3dCaps->getZBufferFormats().first(); entry;
         entry = m_d3dCaps->getZBufferFormats().next(entry))
        if ((*entry)->getZBitMask() == d.ddpfPixelFormat.dwZBitMask &&
            (*entry)->getStencilBitMask() == d.ddpfPixelFormat.dwStencilBitMask)
            return *entry;
    return nullptr;
}
