// Environment-mapped bump mapping: dU/dV textures, the stage that moves the next stage's
// coordinates by its 2x2 matrix, and the rules ValidateDevice applies to it.
#include "Rig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Checks three things about signed dU/dV textures on a headless device: how their surfaces are
// created and read back, what they do to pixels in texture stages, and which stage setups the
// device accepts. Small helpers build the pixel format, pack texels and set up a bump stage
// followed by an environment stage. The drawing tests render a quad through those stages and judge
// the pixels read back, while the validation test only asks the device for its verdict. Stage
// state stays on the device between draws, so running the stage helper again also puts the
// identity matrix back.
DDPIXELFORMAT dudvFormat(DWORD duMask = 0xFF, DWORD dvMask = 0xFF00)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_BUMPDUDV;
    f.dwBumpBitCount = 16;
    f.dwBumpDuBitMask = duMask;
    f.dwBumpDvBitMask = dvMask;
    return f;
}

const DDPIXELFORMAT kArgb{sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {32}, {0xFF0000}, {0xFF00}, {0xFF},
                          0xFF000000};

// Packs one texel to match the default masks, dU in the low byte and dV in the next. Going through
// uint8_t keeps just the two's complement byte: (-3, 5) becomes 0x05FD. Without that cast, the
// sign bits of a negative dU would overwrite dV.
uint32_t dudv(int du, int dv)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(du)) | static_cast<uint32_t>(static_cast<uint8_t>(dv)) << 8;
}

// Stage state values are DWORDs, so each float is passed as its bit pattern: 1.0f goes in as
// 0x3F800000. A plain conversion would pass the integer 1 instead.
void setMatrix(IDirect3DDevice3* d, DWORD stage, float m00, float m01, float m10, float m11)
{
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, std::bit_cast<DWORD>(m00));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, std::bit_cast<DWORD>(m01));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, std::bit_cast<DWORD>(m10));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, std::bit_cast<DWORD>(m11));
}

// Stage 0 moves stage 1's coordinates by its (dU, dV); stage 1 shows the environment map.
void bumpStages(IDirect3DDevice3* d, IDirect3DTexture2* bump, IDirect3DTexture2* environment)
{
    d->SetTexture(0, bump);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The identity matrix lets dU move only u and dV only v. A caller that wants another matrix
    // has to set it after this function, or it is overwritten here.
    setMatrix(d, 0, 1.0f, 0.0f, 0.0f, 1.0f);
    d->SetTexture(1, environment);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // TLVertex carries a single u, v pair, so both stages have to read coordinate set 0.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // Clamping keeps coordinates pushed past 1 on the map's last texels. With wrapping, a pixel at
    // x = 250 moved by a quarter of the texture would come back at about u = 0.23, in the dark
    // half, and brightCorner would miss the edge it looks for.
    d->SetTextureStageState(1, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
}

TEST(BumpSurfaces, DuDvTexturesAreMadeLockedAndListedAfterTheColourFormatsWithinTheDevicesSize)
{
    Rig rig(640, 480, 32);
    const auto listed = textureFormats(rig.device);
    ASSERT_GE(listed.size(), 2u);
    const DDPIXELFORMAT& last = listed.back();
    EXPECT_EQ(last.dwFlags, DDPF_BUMPDUDV);
    EXPECT_EQ(last.dwBumpBitCount, 16u);
    EXPECT_EQ(last.dwBumpDuBitMask, 0xFFu);
    EXPECT_EQ(last.dwBumpDvBitMask, 0xFF00u);
    for (size_t i = 0; i + 1 < listed.size(); ++i)
        EXPECT_TRUE(listed[i].dwFlags & DDPF_RGB) << i;

    IDirectDrawSurface4* surface = rig.makeTexture(dudvFormat(), 4, std::vector<uint32_t>(16, dudv(-3, 5)));
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    // Four texels of two bytes each make a row of 8 bytes.
    EXPECT_EQ(d.lPitch, 8);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, DDPF_BUMPDUDV);
    const auto* bytes = static_cast<const int8_t*>(d.lpSurface);
    // The last texel, row 3 and column 3: its dU is byte 3 * 8 + 6 = 30 and its dV byte 31.
    // Reading through int8_t brings the sign back.
    EXPECT_EQ(bytes[3 * d.lPitch + 6], -3);
    EXPECT_EQ(bytes[3 * d.lPitch + 7], 5);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);

    // Never drawn into or copied, and only with the one layout.
    IDirectDrawSurface4* colour = rig.makeTexture(kArgb, 4, {});
    EXPECT_EQ(colour->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    EXPECT_EQ(surface->Blt(nullptr, colour, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    colour->Release();
    surface->Release();
    // Each pass has one thing wrong: the texture has its dU and dV masks swapped, and the
    // off-screen 3D target has the right layout but may not use this format.
    for (const DWORD caps : {DWORD{DDSCAPS_TEXTURE}, DWORD{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE}}) {
        DDSURFACEDESC2 made{};
        made.dwSize = sizeof(made);
        made.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        made.dwWidth = made.dwHeight = 4;
        made.ddsCaps.dwCaps = caps;
        made.ddpfPixelFormat = caps == DDSCAPS_TEXTURE ? dudvFormat(0xFF00, 0xFF) : dudvFormat();
        IDirectDrawSurface4* refused = nullptr;
        EXPECT_EQ(rig.dd->CreateSurface(&made, &refused, nullptr), DDERR_INVALIDPIXELFORMAT) << caps;
        EXPECT_EQ(refused, nullptr);
    }
    // No texture beyond the largest the device takes.
    DDSURFACEDESC2 wide{};
    wide.dwSize = sizeof(wide);
    wide.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The format is valid here and the width is one texel too many, so the expected error is the
    // one for parameters, not the one for pixel formats.
    wide.dwWidth = rig.desc.dwMaxTextureWidth + 1;
    wide.dwHeight = 4;
    wide.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    wide.ddpfPixelFormat = dudvFormat();
    IDirectDrawSurface4* tooWide = nullptr;
    EXPECT_EQ(rig.dd->CreateSurface(&wide, &tooWide, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(tooWide, nullptr);
}

// The first column and row of the environment map's bright quarter as drawn on a 256 x 256 quad.
struct Corner {
    int x, y;
};

// Finds the left edge along row 250 and the top edge down column 250. Both lines lie near the
// quad's far sides, where the bright area must reach for the result to mean anything. A coordinate
// stays -1 when its line has no bright pixel.
Corner brightCorner(Rig& rig)
{
    const auto pixels = rig.readBack();
    // The map is black and white, so the low colour byte is enough, and a blended edge pixel
    // counts as bright from 128 up.
    auto bright = [&](int x, int y) { return (pixels[static_cast<size_t>(y) * rig.width + x] & 0xFF) > 127; };
    Corner c{-1, -1};
    for (int x = 0; x < 256 && c.x < 0; ++x)
        if (bright(x, 250))
            c.x = x;
    for (int y = 0; y < 256 && c.y < 0; ++y)
        if (bright(250, y))
            c.y = y;
    return c;
}

TEST(BumpEnvironment, TheDuDvPairsMoveTheNextStagesCoordinatesThroughTheMatrix)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    // The environment map: white where u and v are both past the middle.
    std::vector<uint32_t> quarter(256 * 256);
    // The column i % 256 stands for u and the row i / 256 for v, so the first white texel is 128 *
    // 256 + 128 = 32896.
    for (unsigned i = 0; i < quarter.size(); ++i)
        quarter[i] = (i % 256 >= 128 && i / 256 >= 128) ? 0xFFFFFFFF : 0xFF000000;
    IDirectDrawSurface4* environment = rig.makeTexture(kArgb, 256, quarter);
    IDirectDrawSurface4* flat = rig.makeTexture(dudvFormat(), 4, std::vector<uint32_t>(16, dudv(0, 0)));
    IDirectDrawSurface4* pushed = rig.makeTexture(dudvFormat(), 4, std::vector<uint32_t>(16, dudv(32, 0)));

    // Sets up all the stages again for each draw, which also resets the matrix to identity.
    auto draw = [&](IDirectDrawSurface4* bump) {
        bumpStages(d, Rig::textureOf(bump), Rig::textureOf(environment));
        EXPECT_EQ(rig.clear(0), D3D_OK);
        EXPECT_EQ(d->BeginScene(), D3D_OK);
        rig.drawQuad(0, 0, 256, 256, 0xFFFFFFFF);
        EXPECT_EQ(d->EndScene(), D3D_OK);
    };
    DWORD passes = 0;
    bumpStages(d, Rig::textureOf(flat), Rig::textureOf(environment));
    EXPECT_EQ(d->ValidateDevice(&passes), D3D_OK);

    draw(flat);
    const Corner still = brightCorner(rig);
    EXPECT_EQ(still.x, 128);
    EXPECT_EQ(still.y, 128);

    // u moves by 32/127 of the texture: the edge comes that much of the quad earlier.
    const float shift = 32.0f / 127.0f * 256.0f;
    draw(pushed);
    const Corner moved = brightCorner(rig);
    // The shift is about 64.5 pixels, which puts the edge near 63.5; the tolerance of 1 accepts
    // column 63 or 64.
    EXPECT_NEAR(static_cast<float>(moved.x), 128.0f - shift, 1.0f);
    EXPECT_EQ(moved.y, 128);

    // Turned by 90 degrees, the same pair moves v instead.
    setMatrix(d, 0, 0.0f, 1.0f, -1.0f, 0.0f);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    rig.clear(0);
    rig.drawQuad(0, 0, 256, 256, 0xFFFFFFFF);
    EXPECT_EQ(d->EndScene(), D3D_OK);
    const Corner turned = brightCorner(rig);
    EXPECT_EQ(turned.x, 128);
    EXPECT_NEAR(static_cast<float>(turned.y), 128.0f - shift, 1.0f);

    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    for (IDirectDrawSurface4* s : {environment, flat, pushed})
        s->Release();
}

// Two stages adding into a target without alpha: each sum saturates at 1, and a signed texel's
// sum stops at 0 before the next stage adds to it.
struct AddCase {
    const char* name;
    bool signedFirst;  // stage 0 adds a dU/dV texture (-100, -100) to the factor (64, 64, 64)
    uint32_t expected;
};

class AddStages : public testing::TestWithParam<AddCase> {};

TEST_P(AddStages, SaturateAtOneAndStopAtZero)
{
    const AddCase c = GetParam();
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    IDirectDrawSurface4* first = c.signedFirst ? rig.makeTexture(dudvFormat(), 1, {dudv(-100, -100)})
                                               : rig.makeTexture(kArgb, 1, {0xFFC04020});
    IDirectDrawSurface4* second = rig.makeTexture(kArgb, 1, {0xFF804010});
    d->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF404040);
    d->SetTexture(0, Rig::textureOf(first));
    // The signed case needs the addition in stage 0 to bring the sum below 0. The colour case just
    // passes its texel on, so that stage 1 does the only addition.
    d->SetTextureStageState(0, D3DTSS_COLOROP, c.signedFirst ? D3DTOP_ADD : D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    d->SetTexture(1, Rig::textureOf(second));
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    rig.drawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    // With rows of 640 pixels, index 641 is pixel (1, 1), inside the 4 x 4 quad. The mask drops
    // the top byte, which is not part of the expected colour.
    EXPECT_EQ(rig.readBack()[641] & 0xFFFFFF, c.expected) << c.name;
    for (DWORD stage : {0u, 1u})
        d->SetTexture(stage, nullptr);
    first->Release();
    second->Release();
}

// Colours: C0 + 80 saturates to FF, 40 + 40 gives 80 and 20 + 10 gives 30. SignedTexels: red and
// green fall below 0 in stage 0 and stop there, so stage 1 leaves 80 and 40; blue gets nothing
// from the texel and sums to 40 + 10 = 50. Without the stop at 0, red would be about 128 - 137 and
// end up black.
INSTANTIATE_TEST_SUITE_P(Stages, AddStages,
                         testing::Values(AddCase{"Colours", false, 0xFF8030}, AddCase{"SignedTexels", true, 0x804050}),
                         [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// Each value names one change made to the stages that bumpStages sets up; Plain leaves them as
// they are.
enum class BumpSetup { Plain, NothingAfter, UntexturedAfter, ColourTextureOnBumpStage, BumpAsAlphaOp, ThreeStages };

struct BumpCase {
    const char* profile;
    BumpSetup setup;
    HRESULT expected;
};

class BumpValidation : public testing::TestWithParam<BumpCase> {};

TEST_P(BumpValidation, AnswersByTheStagesAndTheProfile)
{
    const BumpCase c = GetParam();
    // Has to come before the Rig, because a profile applies to devices made while it lives. Being
    // declared first, it also outlives the Rig.
    ProfileScope scope(c.profile);
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    IDirectDrawSurface4* colour = rig.makeTexture(kArgb, 4, {});
    IDirectDrawSurface4* bump = rig.makeTexture(dudvFormat(), 4, {});
    IDirect3DTexture2* colourTexture = Rig::textureOf(colour);
    bumpStages(d, Rig::textureOf(bump), colourTexture);
    switch (c.setup) {
    case BumpSetup::Plain:
        break;
    case BumpSetup::NothingAfter:
        // The bump stage is left with no active stage whose coordinates it could move.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        break;
    case BumpSetup::UntexturedAfter:
        // Stage 1 still has its operation but no texture to look up with the moved coordinates.
        d->SetTexture(1, nullptr);
        break;
    case BumpSetup::ColourTextureOnBumpStage:
        d->SetTexture(0, colourTexture);
        break;
    case BumpSetup::BumpAsAlphaOp:
        d->SetTexture(0, colourTexture);
        // The colour side becomes an ordinary setup, so the refusal can only come from the bump
        // operation used for alpha.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BUMPENVMAP);
        break;
    case BumpSetup::ThreeStages:
        // The environment-mapped bump variant's stages: base, bump, environment added signed.
        d->SetTexture(0, colourTexture);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTexture(1, Rig::textureOf(bump));
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTexture(2, colourTexture);
        d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
        d->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        break;
    }
    // Neither outcome gives 7, so the check below proves that ValidateDevice writes the count even
    // when it refuses: 1 on success, 0 on failure.
    DWORD passes = 7;
    EXPECT_EQ(d->ValidateDevice(&passes), c.expected) << c.profile << " setup " << static_cast<int>(c.setup);
    EXPECT_EQ(passes, c.expected == D3D_OK ? 1u : 0u);
    // Goes up to stage 2 because ThreeStages binds a texture there.
    for (DWORD stage = 0; stage < 3; ++stage)
        d->SetTexture(stage, nullptr);
    colour->Release();
    bump->Release();
}

// The no-bump-env rows repeat the two setups that full accepts, so their refusal comes from the
// profile and not from the stages. The one-texture profile refuses Plain with a different error,
// for using too many stages.
INSTANTIATE_TEST_SUITE_P(
    Stages, BumpValidation,
    testing::Values(BumpCase{"full", BumpSetup::Plain, D3D_OK},
                    BumpCase{"full", BumpSetup::NothingAfter, D3DERR_UNSUPPORTEDCOLOROPERATION},
                    BumpCase{"full", BumpSetup::UntexturedAfter, D3DERR_UNSUPPORTEDCOLOROPERATION},
                    BumpCase{"full", BumpSetup::ColourTextureOnBumpStage, D3DERR_WRONGTEXTUREFORMAT},
                    BumpCase{"full", BumpSetup::BumpAsAlphaOp, D3DERR_UNSUPPORTEDALPHAOPERATION},
                    BumpCase{"full", BumpSetup::ThreeStages, D3D_OK},
                    BumpCase{"no-bump-env", BumpSetup::Plain, D3DERR_UNSUPPORTEDCOLOROPERATION},
                    BumpCase{"no-bump-env", BumpSetup::ThreeStages, D3DERR_UNSUPPORTEDCOLOROPERATION},
                    BumpCase{"one-texture", BumpSetup::Plain, D3DERR_TOOMANYOPERATIONS}));

}  // namespace
