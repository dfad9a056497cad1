/*
 * Sets up DirectDraw and Direct3D for drawing tests, draws into a back buffer and hands its raw
 * pixels back for comparison. The constructor builds a chain in which each object needs the ones
 * before it, and the destructor takes it down from the other end. Between them a test clears,
 * binds textures and draws quads, then reads the result from the same back buffer, since nothing
 * here flips. Failed calls are recorded as non-fatal test failures, so execution continues past
 * them.
 */
#include "Rig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

Rig::Rig(unsigned w, unsigned h, unsigned bits, HWND window, bool software, unsigned zBits) : width(w), height(h)
{
    IDirectDraw* base = nullptr;
    EXPECT_EQ(DirectDrawCreate(software ? DDCREATE_EMULATIONONLY : nullptr, &base, nullptr), DD_OK);
    EXPECT_EQ(base->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    // QueryInterface took a reference of its own, so the first interface can go while dd lives on.
    base->Release();
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), DD_OK);
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);

    D3DFINDDEVICESEARCH search{};
    search.dwSize = sizeof(search);
    search.dwFlags = D3DFDS_COLORMODEL | D3DFDS_HARDWARE;
    // The same flag picks the emulation-only DirectDraw object above, the kind of device searched
    // for here, and which of the two descriptions is kept in desc.
    search.bHardware = software ? 0 : 1;
    search.dcmColorModel = D3DCOLOR_RGB;
    D3DFINDDEVICERESULT found{};
    found.dwSize = sizeof(found);
    EXPECT_EQ(d3d->FindDevice(&search, &found), D3D_OK);
    desc = software ? found.ddSwDesc : found.ddHwDesc;

    // The primary surface takes its size and depth from the display mode, so the mode has to be
    // set first.
    EXPECT_EQ(dd->SetDisplayMode(w, h, bits, 0, 0), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    EXPECT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    EXPECT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);

    DDSURFACEDESC2 zd{};
    zd.dwSize = sizeof(zd);
    zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zd.dwWidth = w;
    zd.dwHeight = h;
    zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    zd.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    zd.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    zd.ddpfPixelFormat.dwZBufferBitDepth = zBits;
    // A depth of 16 gives 0xFFFF and 24 gives 0xFFFFFF. 32 is handled apart because shifting a
    // 32-bit value by 32 is undefined.
    zd.ddpfPixelFormat.dwZBitMask = zBits == 32 ? 0xFFFFFFFFu : (1u << zBits) - 1u;
    EXPECT_EQ(dd->CreateSurface(&zd, &z, nullptr), DD_OK);
    // The device picks up its depth buffer from the render target when created, so the attachment
    // comes before CreateDevice.
    EXPECT_EQ(back->AddAttachedSurface(z), DD_OK);

    EXPECT_EQ(d3d->CreateDevice(found.guid, back, &device, nullptr), D3D_OK);
    EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), D3D_OK);
    // A viewport must belong to a device before its data can be set or it can be made current.
    EXPECT_EQ(device->AddViewport(viewport), D3D_OK);
    D3DVIEWPORT2 vp{};
    vp.dwSize = sizeof(vp);
    vp.dwWidth = w;
    vp.dwHeight = h;
    vp.dvClipWidth = static_cast<float>(w);
    vp.dvClipHeight = static_cast<float>(h);
    vp.dvMaxZ = 1.0f;
    EXPECT_EQ(viewport->SetViewport2(&vp), D3D_OK);
    EXPECT_EQ(device->SetCurrentViewport(viewport), D3D_OK);
}

Rig::~Rig()
{
    if (device) {
        device->DeleteViewport(viewport);
        device->Release();
    }
    // Reverse order of creation; null entries, left by a setup that failed part-way, are skipped.
    for (IUnknownShape* object : std::initializer_list<IUnknownShape*>{viewport, z, back, primary, d3d, dd})
        if (object)
            object->Release();
}

HRESULT Rig::clear(uint32_t colour)
{
    D3DRECT all{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Depth is cleared to the far end, 1.0, so drawQuad's depth of 0.5 passes a less-or-equal
    // test.
    return viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
}

// Returns pixels in the surface's own format, row by row without pitch padding: at width 640,
// pixel (3, 2) is element 1283. The result is empty if the lock fails.
std::vector<uint32_t> Rig::readBack()
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    std::vector<uint32_t> pixels;
    if (back->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        ADD_FAILURE() << "lock failed";
        return pixels;
    }
    const unsigned bytes = d.ddpfPixelFormat.dwRGBBitCount / 8;
    pixels.resize(static_cast<size_t>(d.dwWidth) * d.dwHeight);
    for (unsigned y = 0; y < d.dwHeight; ++y)
        for (unsigned x = 0; x < d.dwWidth; ++x) {
            // Zeroed first because a 16-bit pixel fills only two of the four bytes.
            uint32_t value = 0;
            std::memcpy(&value, static_cast<unsigned char*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes);
            pixels[y * d.dwWidth + x] = value;
        }
    back->Unlock(nullptr);
    return pixels;
}

// Fills only the top level, whatever the number of levels. The caller owns the returned surface.
IDirectDrawSurface4* Rig::makeTexture(const DDPIXELFORMAT& format, unsigned size, const std::vector<uint32_t>& texels,
                                      unsigned levels)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    d.dwWidth = d.dwHeight = size;
    d.dwMipMapCount = levels;
    d.ddpfPixelFormat = format;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
    d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTSTATIC;
    IDirectDrawSurface4* surface = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &surface, nullptr), DD_OK);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    const unsigned bytes = format.dwRGBBitCount / 8;
    // With size 4, texel 6 lands in row 1, column 2. Surplus texels are ignored, and a short list
    // leaves the remainder unwritten.
    for (unsigned i = 0; i < size * size && i < texels.size(); ++i)
        std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + (i / size) * locked.lPitch + (i % size) * bytes,
                    &texels[i], bytes);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    return surface;
}

// The returned pointer is borrowed: it must not be released by the caller, nor used after the
// surface is gone.
IDirect3DTexture2* Rig::textureOf(IDirectDrawSurface4* surface)
{
    IDirect3DTexture2* texture = nullptr;
    EXPECT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), DD_OK);
    texture->Release();  // the surface keeps it alive
    return texture;
}

// Covers x0 to x1 - 1 and y0 to y1 - 1: a quad from 0 to 4 has edges at -0.5 and 3.5 and fills
// pixels 0 to 3.
void Rig::drawQuad(float x0, float y0, float x1, float y1, uint32_t diffuse, uint32_t specular)
{
    // D3D pixel centres are at integers: the quad's edges lie half a pixel outside them.
    TLVertex quad[4] = {
        {x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, diffuse, specular, 0.0f, 0.0f},
        {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, diffuse, specular, 1.0f, 0.0f},
        {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, diffuse, specular, 0.0f, 1.0f},
        {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, diffuse, specular, 1.0f, 1.0f},
    };
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_DONOTCLIP), D3D_OK);
}

std::vector<DDPIXELFORMAT> textureFormats(IDirect3DDevice3* device)
{
    std::vector<DDPIXELFORMAT> formats;
    device->EnumTextureFormats(
        [](DDPIXELFORMAT* format, void* context) -> HRESULT {
            static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
            // Any value but zero, which is D3DENUMRET_CANCEL, keeps the enumeration going.
            return 1;
        },
        &formats);
    return formats;
}

ProfileScope::ProfileScope(const char* name)
{
    setenv("DX6_PROFILE", name, 1);
}

ProfileScope::~ProfileScope()
{
    // Removes the variable instead of restoring an earlier value, so an inner scope's end also
    // clears the outer one's setting.
    unsetenv("DX6_PROFILE");
}
