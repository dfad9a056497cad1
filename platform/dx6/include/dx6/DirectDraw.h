#pragma once
// DirectDraw-shaped display objects over OpenGL: device enumeration, the display object with
// its modes and surfaces, and surfaces (back buffer, z-buffer, textures with mip chains).
//
// Every device renders into off-screen GL framebuffers of the mode's format. With a window
// (SetCooperativeLevel with a dx6::Window) presenting blits the back buffer into it; without one
// the layer runs on EGL surfaceless and presenting only flushes. Memory of a locked surface is
// top row first, `lPitch` bytes per row, in the surface's pixel format.

#include "dx6/Results.h"
#include "dx6/Types.h"

struct IDirectDrawSurface4;

// Interface identifiers for QueryInterface.
extern const IID IID_IDirectDraw4;
extern const IID IID_IDirect3D3;
extern const IID IID_IDirect3DTexture2;

// DirectDrawCreate's device argument for a display object whose Direct3D renders in software
// (Mesa llvmpipe) whatever device it was enumerated as.
#define DDCREATE_EMULATIONONLY (reinterpret_cast<GUID*>(2))

struct IUnknownShape {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;  // the references left; the object goes at 0

protected:
    ~IUnknownShape() = default;
};

struct IDirectDraw : IUnknownShape {
protected:
    ~IDirectDraw() = default;
};

typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2* mode, void* context);

struct IDirectDraw4 : IDirectDraw {
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags) = 0;
    // window null: headless (EGL surfaceless). The window must outlive the display object.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* mode) = 0;
    // Changing the mode loses every surface made before (Restore brings them back, empty).
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate, DWORD flags) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface4** surface, void* outer) = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
    virtual HRESULT RestoreAllSurfaces() = 0;

protected:
    ~IDirectDraw4() = default;
};

typedef BOOL (*LPDDENUMCALLBACKA)(GUID* device, char* description, char* name, void* context);

// Enumerates the display devices: the primary display (null GUID) first, then every further GL
// device. The callback returns nonzero to continue.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
HRESULT DirectDrawCreate(GUID* device, IDirectDraw** directDraw, void* outer);

struct IDirectDrawSurface4 : IUnknownShape {
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* description) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetCaps(DDSCAPS2* caps) = 0;
    // rect must be null (the whole surface). Flags: DDLOCK_WAIT, READONLY, WRITEONLY, SYNCONLY.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, void* event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) = 0;
    // The back buffer of a primary surface, the z-buffer of a render target or the next mip
    // level of a texture, with a reference added.
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) = 0;
    // Copies (scaling) between colour surfaces, or fills with DDBLT_COLORFILL. A copy into the
    // primary surface presents.
    virtual HRESULT Blt(RECT* destination, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* effects) = 0;
    virtual HRESULT GetBltStatus(DWORD flags) = 0;
    // On the primary surface: presents its back buffer.
    virtual HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectDrawSurface4() = default;
};
