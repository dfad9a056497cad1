#pragma once
// Records and flags shared by the DirectDraw- and Direct3D-shaped interfaces: identifiers,
// rectangles, pixel formats, surface descriptions and the DirectDraw capability record.

#include <cstdint>

typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int32_t BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
typedef GUID IID;

struct RECT {
    int32_t left, top, right, bottom;
};

// The window the layer presents into; made by dx6::Window (dx6/Window.h).
namespace dx6 { class Window; }
typedef dx6::Window* HWND;

// Pixel format (colour, z-buffer).
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwBumpBitCount;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwBumpDuBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
        DWORD dwBumpDvBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
        DWORD dwBumpLuminanceBitMask;
    };
    DWORD dwRGBAlphaBitMask;
};

constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_STENCILBUFFER = 0x4000;
constexpr DWORD DDPF_LUMINANCE = 0x20000;
constexpr DWORD DDPF_BUMPDUDV = 0x80000;

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_WRITEONLY = 0x10000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

constexpr DWORD DDSCAPS2_HINTDYNAMIC = 0x4;
constexpr DWORD DDSCAPS2_HINTSTATIC = 0x8;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x10;

struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    int32_t lPitch;
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwRefreshRate;
    void* lpSurface;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
constexpr DWORD DDSD_REFRESHRATE = 0x40000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x100000;

constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
// Our own: the caller only waits until the device has finished drawing into the surface. Nothing
// is read back and the memory handed out does not hold the picture (the timed frame uses it).
constexpr DWORD DDLOCK_SYNCONLY = 0x40000000;

constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwFillColor;
};

constexpr DWORD DDEDM_REFRESHRATES = 0x1;  // EnumDisplayModes: one entry per refresh rate

constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Render bit depths (D3DDEVICEDESC and mode lists).
constexpr DWORD DDBD_8 = 0x800;
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;

// DirectDraw capability record: only the words the callers read.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS2 ddsCaps;
};

constexpr DWORD DDCAPS_3D = 0x1;
constexpr DWORD DDCAPS2_CERTIFIED = 0x1;
constexpr DWORD DDCAPS2_NONLOCALVIDMEM = 0x200;
constexpr DWORD DDCAPS2_PRIMARYGAMMA = 0x20000;

// Device identifier: texts of the GL driver behind a device.
struct DDDEVICEIDENTIFIER {
    char szDriver[512];
    char szDescription[512];
    uint64_t liDriverVersion;  // four 16-bit words, most significant first
    DWORD dwVendorId;
    DWORD dwDeviceId;
    GUID guidDeviceIdentifier;
};
