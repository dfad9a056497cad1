#pragma once
// A display object, a mode, a back buffer with z-buffer, a device and its viewport: what a
// driver builds before it draws, made headless (or in a window) for the tests.

#include "dx6/Direct3D.h"

#include <cstdint>
#include <vector>

struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

class Rig {
public:
    // software: a display made for software emulation (DDCREATE_EMULATIONONLY); zBits: the
    // z-buffer's depth (16, 24 or 32).
    Rig(unsigned width, unsigned height, unsigned bits, HWND window = nullptr, bool software = false,
        unsigned zBits = 24);
    ~Rig();

    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4* primary = nullptr;
    IDirectDrawSurface4* back = nullptr;
    IDirectDrawSurface4* z = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    D3DDEVICEDESC desc{};
    unsigned width, height;

    HRESULT clear(uint32_t colour);
    // The back buffer as 32-bit words (16-bit modes give their RGB565 words).
    std::vector<uint32_t> readBack();
    // A managed texture with the format's pixels (one word per texel, in the surface format).
    IDirectDrawSurface4* makeTexture(const DDPIXELFORMAT& format, unsigned size, const std::vector<uint32_t>& texels,
                                     unsigned levels = 1);
    static IDirect3DTexture2* textureOf(IDirectDrawSurface4* surface);
    // Draws the rectangle [x0,x1) x [y0,y1) with texture coordinates 0..1 across it.
    void drawQuad(float x0, float y0, float x1, float y1, uint32_t diffuse, uint32_t specular = 0);
};

// Pixel formats as EnumTextureFormats lists them.
std::vector<DDPIXELFORMAT> textureFormats(IDirect3DDevice3* device);

// A capability profile (DX6_PROFILE) for the devices made while it lives.
class ProfileScope {
public:
    explicit ProfileScope(const char* name);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};
