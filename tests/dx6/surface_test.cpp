// Modes, clearing and reading the back buffer back, locks, lost surfaces and blits.
#include "Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// Gives the value a cleared pixel must read back as, so the clear test can compare for equality.
// At 16 bits the red of 0x00FF8400 becomes 31, its green 132 * 63 / 255 = 32.6 rounds to 33 and
// its blue stays 0, which packs to 0xFC20. At other depths the colour passes through without its
// top byte.
uint32_t expectedPixel(uint32_t colour, unsigned bits)
{
    const unsigned r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (bits == 16) {
        // GL converts each channel to the nearest 5- or 6-bit value.
        auto to = [](unsigned c, unsigned max) { return static_cast<uint32_t>(std::lround(c * max / 255.0)); };
        return to(r, 31) << 11 | to(g, 63) << 5 | to(b, 31);
    }
    return colour & 0xFFFFFF;
}

struct ClearCase {
    unsigned width, height, bits;
    uint32_t colour;
};

class ClearTest : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearTest, ReadsBackExactlyTheClearedColour)
{
    const ClearCase c = GetParam();
    Rig rig(c.width, c.height, c.bits);
    ASSERT_EQ(rig.clear(c.colour), D3D_OK);
    const auto pixels = rig.readBack();
    // This has to stop the test on a mismatch, because the message below reads pixels[0].
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width) * c.height);
    // The bits above the mask are left out of the comparison: expectedPixel fills 16 bits for a
    // 16-bit mode and 24 bits for a 32-bit one.
    const uint32_t mask = c.bits == 16 ? 0xFFFF : 0xFFFFFF;
    const uint32_t expected = expectedPixel(c.colour, c.bits);
    // Counting mismatches gives one failure for the whole picture instead of up to 307200 of them
    // at 640x480.
    size_t wrong = 0;
    for (uint32_t pixel : pixels)
        wrong += (pixel & mask) != expected;
    EXPECT_EQ(wrong, 0u) << std::hex << "first pixel " << pixels[0] << " expected " << expected;
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearTest,
                         testing::Values(ClearCase{640, 480, 16, 0x00102030}, ClearCase{640, 480, 16, 0x00FF8400},
                                         ClearCase{800, 600, 32, 0x00102030}, ClearCase{800, 600, 32, 0x00FFFFFF}));

TEST(DisplayModes, ListTheFixedSizesAtSixteenAndThirtyTwoBitsAndRefuseOthers)
{
    IDirectDraw* base = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &base, nullptr), DD_OK);
    IDirectDraw4* dd = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    // The interface from QueryInterface holds its own reference, so the object outlives this
    // release and dd stays usable until its own release at the end.
    base->Release();
    std::vector<std::tuple<DWORD, DWORD, DWORD>> modes;
    // The callback has to convert to a plain function pointer, so the lambda captures nothing and
    // reaches the vector through the context argument.
    dd->EnumDisplayModes(0, nullptr, &modes, [](DDSURFACEDESC2* mode, void* context) -> HRESULT {
        static_cast<std::vector<std::tuple<DWORD, DWORD, DWORD>>*>(context)->emplace_back(
            mode->dwWidth, mode->dwHeight, mode->ddpfPixelFormat.dwRGBBitCount);
        // Nonzero asks for the next mode; returning 0 would end the enumeration after the first
        // one and the searches below could miss theirs.
        return 1;
    });
    for (const auto& [w, h, bits] : modes) {
        EXPECT_GE(w, 640u);
        EXPECT_GE(h, 480u);
        EXPECT_TRUE(bits == 16 || bits == 32);
    }
    EXPECT_NE(std::find(modes.begin(), modes.end(), std::make_tuple(640u, 480u, 16u)), modes.end());
    EXPECT_NE(std::find(modes.begin(), modes.end(), std::make_tuple(640u, 480u, 32u)), modes.end());
    // Both refused modes differ from a listed one in a single value, the depth here and the width
    // on the next line, so neither can pass by a near match.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(641, 480, 16, 0, 0), DDERR_INVALIDMODE);
    dd->Release();
}

TEST(Surfaces, AModeChangeLosesThemUntilRestored)
{
    Rig rig(640, 480, 16);
    ASSERT_EQ(rig.dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    // The back buffer was made for the old mode, and the calls that follow show that scenes,
    // clears and locks all report the loss rather than touching it.
    EXPECT_EQ(rig.back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.device->BeginScene(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.clear(0), DDERR_SURFACELOST);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    // Restoring the primary is enough for the back buffer too: rig.back is never restored by
    // itself, yet it is no longer lost on the next line.
    EXPECT_EQ(rig.primary->Restore(), DD_OK);
    EXPECT_EQ(rig.back->IsLost(), DD_OK);
    EXPECT_EQ(rig.clear(0x00FF0000), D3D_OK);
    // The restored buffer keeps its 16-bit format although the display is now at 32 bits, so full
    // red reads as 0xF800.
    EXPECT_EQ(rig.readBack()[0] & 0xFFFF, 0xF800u);
}

// The device keeps its target's answer between draws: the change must reach a scene under way.
TEST(Surfaces, DrawsOfASceneAreRefusedFromAModeChangeUntilTheRestore)
{
    Rig rig(640, 480, 16);
    TLVertex triangle[3] = {{10.0f, 10.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f},
                            {50.0f, 10.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f},
                            {10.0f, 50.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f}};
    const auto draw = [&] {
        return rig.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle, 3, D3DDP_DONOTCLIP);
    };
    // A single scene spans both mode changes and both restores, with no new BeginScene that could
    // refresh what the device remembers about its target.
    ASSERT_EQ(rig.device->BeginScene(), D3D_OK);
    EXPECT_EQ(draw(), D3D_OK);
    ASSERT_EQ(rig.dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    EXPECT_EQ(draw(), DDERR_SURFACELOST);
    // The second refused draw checks that the loss lasts until a restore and isn't reported just
    // once.
    EXPECT_EQ(draw(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.primary->Restore(), DD_OK);
    EXPECT_EQ(draw(), D3D_OK);
    // Going back to the original display mode counts as a mode change as well, and this time
    // RestoreAllSurfaces brings the target back instead of the primary's Restore.
    ASSERT_EQ(rig.dd->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(draw(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.dd->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(draw(), D3D_OK);
    EXPECT_EQ(rig.device->EndScene(), D3D_OK);
}

TEST(Surfaces, LocksAreExclusiveAndAWaitOnlyLockLeavesThePictureAlone)
{
    Rig rig(640, 480, 32);
    ASSERT_EQ(rig.clear(0x00336699), D3D_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_SYNCONLY, nullptr), DD_OK);
    EXPECT_EQ(d.lPitch, 640 * 4);
    // DDLOCK_WAIT doesn't wait for another lock to end: a surface already locked answers busy at
    // once.
    EXPECT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    std::memset(d.lpSurface, 0, 16);  // never written back
    ASSERT_EQ(rig.back->Unlock(nullptr), DD_OK);
    // The refused second lock took nothing, so one Unlock has already balanced the one lock that
    // succeeded.
    EXPECT_EQ(rig.back->Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(rig.readBack()[0] & 0xFFFFFF, 0x336699u);

    // A write lock puts what was written on the surface.
    ASSERT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // With a pitch of 640 * 4 bytes, index 641 is the second pixel of the second row; a wrong
    // pitch or row order on the way back would move it.
    static_cast<uint32_t*>(d.lpSurface)[641] = 0x00ABCDEF;
    ASSERT_EQ(rig.back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(rig.readBack()[641] & 0xFFFFFF, 0xABCDEFu);
}

TEST(Surfaces, BlitFromTheBackBufferFillsATextureThatLocksWithThePicture)
{
    Rig rig(640, 480, 32);
    ASSERT_EQ(rig.clear(0x00204060), D3D_OK);
    DDPIXELFORMAT format{};
    // Taking the back buffer's own format gives the texture the same channel masks, so the colour
    // can be compared after the blit without conversion.
    ASSERT_EQ(rig.back->GetPixelFormat(&format), DD_OK);
    IDirectDrawSurface4* texture = rig.makeTexture(format, 64, {});
    // The source is 128x128 and the target 64x64, so the blit also halves the picture. The clear
    // left a single colour, which makes the result independent of how the pixels are filtered.
    RECT from{10, 10, 138, 138};
    RECT to{0, 0, 64, 64};
    ASSERT_EQ(texture->Blt(&to, rig.back, &from, DDBLT_WAIT, nullptr), DD_OK);
    // Evicting keeps what the blit wrote: managed textures live on in memory.
    ASSERT_EQ(rig.d3d->EvictManagedTextures(), D3D_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(texture->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(static_cast<uint32_t*>(d.lpSurface)[0] & 0xFFFFFF, 0x204060u);
    // Index 4095 is the bottom-right texel, which shows together with the first that the blit
    // reached both ends of the texture.
    EXPECT_EQ(static_cast<uint32_t*>(d.lpSurface)[64 * 64 - 1] & 0xFFFFFF, 0x204060u);
    texture->Unlock(nullptr);
    texture->Release();
}

// Each description has one fault, and it is repaired before the next is brought in, so a refusal
// has a single cause.
TEST(Surfaces, RefuseBadDescriptions)
{
    Rig rig(640, 480, 16);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = d.dwHeight = 16;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = DDPF_BUMPDUDV;
    d.ddpfPixelFormat.dwBumpBitCount = 16;
    IDirectDrawSurface4* surface = nullptr;
    EXPECT_EQ(rig.dd->CreateSurface(&d, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(surface, nullptr);
    // A valid RGB565 format replaces the bump format, which leaves the zero width as the reason
    // for the next refusal.
    d.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
    d.dwWidth = 0;
    EXPECT_EQ(rig.dd->CreateSurface(&d, &surface, nullptr), DDERR_INVALIDPARAMS);
    d.dwWidth = 16;
    d.dwFlags |= DDSD_MIPMAPCOUNT;
    d.ddsCaps.dwCaps |= DDSCAPS_MIPMAP;
    d.dwMipMapCount = 6;  // 16x16 has 5 levels
    EXPECT_EQ(rig.dd->CreateSurface(&d, &surface, nullptr), DDERR_INVALIDPARAMS);
}

}  // namespace
