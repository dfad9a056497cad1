// What a render target keeps of the draws: 16-bit targets dither when asked, a 32-bit target
// without alpha reads as opaque whatever the draws' alpha was, one with alpha keeps it.
#include "Rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

constexpr unsigned kScreen = 640, kWidth = 256, kBand = 32;

// A horizontal grey ramp, black at the left edge to white at the right, over `kBand` rows from y.
void drawRamp(Rig& rig, bool dither, float y)
{
    IDirect3DDevice3* d = rig.device;
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither);
    const float left = -0.5f, right = kWidth - 0.5f, top = y - 0.5f, bottom = y + kBand - 0.5f;
    TLVertex ramp[4] = {{left, top, 0.5f, 1.0f, 0xFF000000, 0, 0, 0},
                        {right, top, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0},
                        {left, bottom, 0.5f, 1.0f, 0xFF000000, 0, 0, 0},
                        {right, bottom, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, ramp, 4, D3DDP_DONOTCLIP), D3D_OK);
}

// Untextured draws of the vertices' diffuse colour and alpha.
void drawDiffuse(IDirect3DDevice3* d)
{
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// Red of an RGB565 pixel on 0..31.
unsigned red5(uint32_t pixel)
{
    return (pixel >> 11) & 0x1F;
}

// The top-left width x height of the screen as a portable pixmap, for looking at.
void savePicture(const char* path, const std::vector<uint32_t>& pixels, unsigned width, unsigned height)
{
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * kScreen + x];
            const unsigned char rgb[3] = {static_cast<unsigned char>(red5(p) * 255 / 31),
                                          static_cast<unsigned char>(((p >> 5) & 0x3F) * 255 / 63),
                                          static_cast<unsigned char>((p & 0x1F) * 255 / 31)};
            std::fwrite(rgb, 1, 3, file);
        }
    std::fclose(file);
}

// Dithered, a ramp's 4x4 blocks take tones between the target's 32 steps and neighbouring rows
// differ; undithered, every row is the same staircase of 32 bands.
TEST(Dithering, SpreadsA565RampOverNeighbouringRowsOnlyWhenEnabled)
{
    Rig rig(kScreen, 480, 16);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(rig.device->BeginScene(), D3D_OK);
    drawRamp(rig, true, 0);
    drawRamp(rig, false, kBand);
    ASSERT_EQ(rig.device->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    ASSERT_EQ(pixels.size(), kScreen * 480);
    savePicture("dx6_dither_565.ppm", pixels, kWidth, 2 * kBand);  // top dithered, bottom banded

    auto at = [&](unsigned x, unsigned y) { return red5(pixels[y * kScreen + x]); };
    unsigned rowsDiffering = 0, steps = 0;
    for (unsigned x = 0; x < kWidth; ++x) {
        rowsDiffering += at(x, 10) != at(x, 11);
        EXPECT_EQ(at(x, kBand + 10), at(x, kBand + 11)) << "undithered rows differ at x " << x;
        steps += x > 0 && at(x, kBand + 10) != at(x - 1, kBand + 10);
    }
    EXPECT_GT(rowsDiffering, kWidth / 4) << "dithered neighbouring rows should differ";
    EXPECT_EQ(steps, 31u);

    // Sums of red over 4x4 blocks: 64 blocks along the ramp, where the bands give at most 32 and
    // the blocks that straddle a step.
    std::set<unsigned> ditheredTones;
    unsigned previous = 0;
    for (unsigned x = 0; x + 4 <= kWidth; x += 4) {
        unsigned dithered = 0;
        for (unsigned y = 4; y < 8; ++y)
            for (unsigned i = 0; i < 4; ++i)
                dithered += at(x + i, y);
        EXPECT_GE(dithered, previous) << "the dithered ramp falls at x " << x;
        previous = dithered;
        ditheredTones.insert(dithered);
    }
    EXPECT_GT(ditheredTones.size(), 56u) << "dithering should give tones between the steps (" << ditheredTones.size() << ")";
}

// A 32-bit X8R8G8B8 back buffer holds no alpha: blending reads the destination alpha as 1, after a
// clear and a draw that both tried to leave 0 there.
TEST(DestinationAlpha, ReadsOneOnATargetWithoutAlpha)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    ASSERT_EQ(rig.clear(0x00000000), D3D_OK);
    drawDiffuse(d);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    rig.drawQuad(0, 0, 32, 64, 0x00102030);  // alpha 0 written over the left half
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTALPHA);
    d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVDESTALPHA);
    rig.drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    EXPECT_EQ(pixels[10 * 640 + 10] & 0xFFFFFF, 0xFFFFFFu) << "over the alpha-0 draw";
    EXPECT_EQ(pixels[10 * 640 + 50] & 0xFFFFFF, 0xFFFFFFu) << "over the alpha-0 clear";
}

// The programs leave the fragment's alpha out only where nothing keeps or reads it: a target
// with alpha keeps the draw's, unblended and blended alike.
TEST(TargetAlpha, ATargetWithAlphaKeepsTheDrawsAlpha)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.dwWidth = 640;
    description.dwHeight = 480;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    DDPIXELFORMAT& format = description.ddpfPixelFormat;
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0x00FF00;
    format.dwBBitMask = 0x0000FF;
    format.dwRGBAlphaBitMask = 0xFF000000;
    IDirectDrawSurface4* target = nullptr;
    ASSERT_EQ(rig.dd->CreateSurface(&description, &target, nullptr), DD_OK);
    ASSERT_EQ(d->SetRenderTarget(target, 0), D3D_OK);
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    drawDiffuse(d);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    rig.drawQuad(0, 0, 32, 64, 0x40102030);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    rig.drawQuad(32, 0, 64, 64, 0x80405060);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    ASSERT_EQ(target->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(locked.lpSurface) +
                                                        10 * locked.lPitch);
    EXPECT_EQ(row[10], 0x40102030u) << "unblended";
    EXPECT_EQ(row[50], 0x80405060u) << "blended";
    target->Unlock(nullptr);
    ASSERT_EQ(d->SetRenderTarget(rig.back, 0), D3D_OK);
    target->Release();
}

}  // namespace
