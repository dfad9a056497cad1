// Texture formats, mip chains and the texture-stage operations of the generated programs.
#include "Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

struct FormatCase {
    // Also the last part of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    const char* name;
    // The masks say where each channel sits in a texel; an alpha mask of 0 means a format without
    // alpha.
    DWORD bits, alpha, red, green, blue;
};

// A texel of the format from 8-bit channels that the format holds exactly (0 or full).
uint32_t pack(const FormatCase& f, bool r, bool g, bool b, bool a)
{
    // Each chosen channel gets its whole mask, so no rounding enters the upload: RGB565 white is
    // 0xFFFF, and green without alpha in ARGB4444 is 0x00F0. Where the alpha mask is 0, the last
    // argument changes nothing.
    return (r ? f.red : 0) | (g ? f.green : 0) | (b ? f.blue : 0) | (a ? f.alpha : 0);
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

// Draws the texture twice, once as colour and once with its alpha shown as grey, since alpha can't
// be read from the screen directly.
TEST_P(FormatTest, UploadsAndSamplesBackWithPointFiltering)
{
    const FormatCase f = GetParam();
    Rig rig(640, 480, 32);
    DDPIXELFORMAT format{sizeof(DDPIXELFORMAT), DDPF_RGB | (f.alpha ? DDPF_ALPHAPIXELS : 0u), 0, {f.bits},
                         {f.red}, {f.green}, {f.blue}, f.alpha};
    const auto listed = textureFormats(rig.device);
    // Bit count, alpha mask and red mask together tell the tested formats apart; RGB565 and
    // ARGB1555, for instance, are both 16 bits wide but differ in the other two.
    ASSERT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const DDPIXELFORMAT& p) {
        return p.dwRGBBitCount == f.bits && p.dwRGBAlphaBitMask == f.alpha && p.dwRBitMask == f.red;
    })) << f.name << " is not enumerated";

    // 2x2: red, green / blue, white; alpha clear on the green texel.
    IDirectDrawSurface4* surface = rig.makeTexture(
        format, 2,
        {pack(f, 1, 0, 0, 1), pack(f, 0, 1, 0, 0), pack(f, 0, 0, 1, 1), pack(f, 1, 1, 1, 1)});
    IDirect3DDevice3* d = rig.device;
    ASSERT_EQ(d->SetTexture(0, Rig::textureOf(surface)), D3D_OK);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // Two texels over eight pixels give each texel a 4x4 block, so the corners at 0 and 7 lie well
    // inside their blocks and show pure texels.
    rig.drawQuad(0, 0, 8, 8, 0xFFFFFFFF);
    // The texture's alpha as colour beside it (the back buffer keeps no alpha).
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    rig.drawQuad(8, 0, 16, 8, 0xFFFFFFFF);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    auto rgb = [&](unsigned x, unsigned y) { return pixels[y * 640 + x] & 0xFFFFFFu; };
    EXPECT_EQ(rgb(0, 0), 0xFF0000u) << f.name;
    EXPECT_EQ(rgb(7, 0), 0x00FF00u) << f.name;
    EXPECT_EQ(rgb(0, 7), 0x0000FFu) << f.name;
    EXPECT_EQ(rgb(7, 7), 0xFFFFFFu) << f.name;
    EXPECT_EQ(rgb(8, 0), 0xFFFFFFu) << f.name;
    // This is the green texel, packed with alpha clear. A format with alpha shows it black, while
    // one without reads as opaque and shows white.
    EXPECT_EQ(rgb(15, 0), f.alpha ? 0u : 0xFFFFFFu) << f.name;
    EXPECT_EQ(rgb(15, 7), 0xFFFFFFu) << f.name;
    d->SetTexture(0, nullptr);
    surface->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Enumerated, FormatTest,
    testing::Values(FormatCase{"RGB565", 16, 0, 0xF800, 0x07E0, 0x001F},
                    FormatCase{"ARGB1555", 16, 0x8000, 0x7C00, 0x03E0, 0x001F},
                    FormatCase{"ARGB4444", 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
                    FormatCase{"RGB888", 24, 0, 0xFF0000, 0x00FF00, 0x0000FF},
                    FormatCase{"XRGB8888", 32, 0, 0xFF0000, 0x00FF00, 0x0000FF},
                    FormatCase{"ARGB8888", 32, 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Paints level 0 red and level 1 green, so the colour on the screen tells which level was sampled.
TEST(Textures, MipLevelsChainAndMinificationPicksTheSmallerLevel)
{
    Rig rig(640, 480, 32);
    const DDPIXELFORMAT argb{sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {32}, {0xFF0000}, {0xFF00},
                             {0xFF}, 0xFF000000};
    IDirectDrawSurface4* top = rig.makeTexture(argb, 8, std::vector<uint32_t>(64, 0xFFFF0000), 3);
    DDSCAPS2 mip{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface4* level1 = nullptr;
    // The returned surface carries a reference of its own, which the release near the end gives
    // back before the top level goes.
    ASSERT_EQ(top->GetAttachedSurface(&mip, &level1), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(level1->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.dwWidth, 4u);
    // The count runs from the locked level downwards: the 4x4 and 2x2 levels remain of the three.
    EXPECT_EQ(d.dwMipMapCount, 2u);
    for (int i = 0; i < 16; ++i)
        static_cast<uint32_t*>(d.lpSurface)[i] = 0xFF00FF00;
    ASSERT_EQ(level1->Unlock(nullptr), DD_OK);

    IDirect3DDevice3* dev = rig.device;
    dev->SetTexture(0, Rig::textureOf(top));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Without a mip filter the stage samples level 0 at every size, and the small quad would come
    // out red.
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    rig.drawQuad(0, 0, 8, 8, 0xFFFFFFFF);  // 1:1, level 0
    // Eight texels over four pixels is two texels a pixel, and log2(2) = 1 selects level 1.
    rig.drawQuad(16, 0, 20, 4, 0xFFFFFFFF);  // halved, level 1
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    EXPECT_EQ(pixels[3 * 640 + 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[1 * 640 + 17] & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(0, nullptr);
    level1->Release();
    top->Release();
}

// The bias is a signed whole number of levels, written as the float converted to an integer.
TEST(Textures, MipLodBiasMovesTheChosenLevelByWholeLevels)
{
    Rig rig(640, 480, 32);
    const DDPIXELFORMAT xrgb{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {32}, {0xFF0000}, {0xFF00}, {0xFF}, 0};
    IDirectDrawSurface4* top = rig.makeTexture(xrgb, 8, std::vector<uint32_t>(64, 0xFF0000), 3);
    // Indexed by mip level. Level 0 already has its red from makeTexture, so the loop below starts
    // at 1.
    const uint32_t levelColours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    IDirectDrawSurface4* level = top;
    // Each round steps from the current level to the one attached below it, so the loop fills the
    // 4x4 level and then the 2x2 one.
    for (int i = 1; i < 3; ++i) {
        DDSCAPS2 mip{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface4* next = nullptr;
        ASSERT_EQ(level->GetAttachedSurface(&mip, &next), DD_OK);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof(d);
        ASSERT_EQ(next->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (unsigned t = 0; t < d.dwWidth * d.dwHeight; ++t)
            static_cast<uint32_t*>(d.lpSurface)[t] = levelColours[i];
        ASSERT_EQ(next->Unlock(nullptr), DD_OK);
        next->Release();  // the chain keeps it
        level = next;
    }
    IDirect3DDevice3* dev = rig.device;
    dev->SetTexture(0, Rig::textureOf(top));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    for (int bias : {-1, 0, 1}) {
        // Going through int32_t keeps the sign in the bit pattern: -1 is passed as 0xFFFFFFFF.
        dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, static_cast<DWORD>(static_cast<int32_t>(bias)));
        ASSERT_EQ(rig.clear(0), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        rig.drawQuad(0, 0, 4, 4, 0xFFFFFFFF);  // halved: level 1 without bias
        ASSERT_EQ(dev->EndScene(), D3D_OK);
        // The unbiased level is 1, so biases of -1, 0 and 1 must show levels 0, 1 and 2: red,
        // green and blue. Both ends of the chain are reached without running past it.
        EXPECT_EQ(rig.readBack()[1 * 640 + 1] & 0xFFFFFF, levelColours[1 + bias]) << "bias " << bias;
    }
    dev->SetTexture(0, nullptr);
    top->Release();
}

// Cylindrical wrapping (WRAPn for coordinate set n): a primitive whose coordinates run from 7/8 to
// 1/8 takes the way across the edge, not back across the middle of the texture.
struct WrapCase {
    const char* name;
    // Flags for coordinate sets 0 and 1, each a combination of D3DWRAP_U and D3DWRAP_V.
    DWORD wrap0, wrap1;
    DWORD coordinateSet;  // the set the stage samples, the one whose u or v runs across the edge
    // Picks the coordinate that crosses the edge: v down the screen when true, u across it when
    // false.
    bool alongV;
    // The expected outcome, true when the flags given cover both the sampled set and the direction
    // of the run.
    bool wraps;
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

// Draws one quad whose coordinate runs from 0.875 to 0.125 and collects the texels met on the way.
// Wrapped, it goes on to 1.125 and meets the last texel and then the first; unwrapped, it falls
// through all four.
TEST_P(WrapTest, TakesTheShorterWayAroundTheEdge)
{
    const WrapCase c = GetParam();
    Rig rig(640, 480, 32);
    const DDPIXELFORMAT xrgb{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {32}, {0xFF0000}, {0xFF00}, {0xFF}, 0};
    // 4x4: red grows with the column, green with the row (0, 85, 170, 255).
    std::vector<uint32_t> texels;
    // Texels go in row by row, and three steps of 85 reach exactly 255. The texel in column 1 of
    // row 1 is 0x555500, so either channel alone identifies its column or row.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            texels.push_back((x * 85) << 16 | (y * 85) << 8);
    IDirectDrawSurface4* texture = rig.makeTexture(xrgb, 4, texels);
    IDirect3DDevice3* d = rig.device;
    d->SetTexture(0, Rig::textureOf(texture));
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.coordinateSet);
    d->SetRenderState(D3DRENDERSTATE_WRAP0, c.wrap0);
    d->SetRenderState(D3DRENDERSTATE_WRAP1, c.wrap1);

    // The field order must follow the vertex format given to DrawPrimitive: position with rhw,
    // diffuse, specular, then two sets of two coordinates.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float set[2][2];
    };
    Vertex quad[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of the index selects the right edge and bit 1 the bottom, which yields the order a
        // strip needs: top left, top right, bottom left, bottom right.
        const float across = (i & 1) ? 1.0f : 0.0f, down = (i & 2) ? 1.0f : 0.0f;
        // Pixel centres lie on whole coordinates, so edges at -0.5 and 63.5 cover pixels 0 to 63
        // exactly. Both sets start at a constant 0.5, and the sampled one is overwritten below;
        // sampling the wrong set would therefore meet a single texel.
        quad[i] = {64 * across - 0.5f, 64 * down - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0, {{0.5f, 0.5f}, {0.5f, 0.5f}}};
        // The other direction stays inside the second texel.
        float* coordinates = quad[i].set[c.coordinateSet];
        coordinates[c.alongV ? 1 : 0] = (c.alongV ? down : across) ? 0.125f : 0.875f;
        // 0.375 * 4 = 1.5 is the centre of the second texel, far enough from its borders that the
        // fixed direction can't add other values.
        coordinates[c.alongV ? 0 : 1] = 0.375f;
    }
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 0x200, quad, 4,
                               D3DDP_DONOTCLIP),
              D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    std::set<uint32_t> seen;  // the texel columns (or rows) met along the line through the middle
    for (unsigned t = 0; t < 64; ++t) {
        // The line follows the direction of the run, down column 32 for v and along row 32 for u.
        // Red then gives the column and green the row.
        const uint32_t p = c.alongV ? pixels[t * 640 + 32] : pixels[32 * 640 + t];
        seen.insert(c.alongV ? (p >> 8) & 0xFF : (p >> 16) & 0xFF);
    }
    // A set ignores how often and in which order texels appear, so the test doesn't depend on the
    // exact pixel where one texel gives way to the next.
    const std::set<uint32_t> acrossTheEdge{0, 255}, throughTheMiddle{0, 85, 170, 255};
    EXPECT_EQ(seen, c.wraps ? acrossTheEdge : throughTheMiddle) << c.name;
    d->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    d->SetRenderState(D3DRENDERSTATE_WRAP1, 0);
    d->SetTexture(0, nullptr);
    texture->Release();
}

// The cases that must not wrap cover no flag at all, a flag for the other direction, and flags on
// set 0 while the stage samples set 1.
INSTANTIATE_TEST_SUITE_P(
    Flags, WrapTest,
    testing::Values(WrapCase{"U", D3DWRAP_U, 0, 0, false, true}, WrapCase{"V", D3DWRAP_V, 0, 0, true, true},
                    WrapCase{"None", 0, 0, 0, false, false},
                    WrapCase{"VOnlyLeavesU", D3DWRAP_V, 0, 0, false, false},
                    WrapCase{"SecondSet", 0, D3DWRAP_U, 1, false, true},
                    WrapCase{"OtherSetsFlag", D3DWRAP_U | D3DWRAP_V, 0, 1, false, false}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

struct StageCase {
    const char* name;
    // The colour operation of stage 0 and its two arguments; SELECTARG1 uses the first and ignores
    // the second.
    DWORD op, arg1, arg2;
    float expected[3];  // 0..255
};

// Runs one colour operation on constant inputs, so any pixel inside the quad holds the result.
class StageTest : public testing::TestWithParam<StageCase> {};

// Texture (64, 128, 192, alpha 128), diffuse (128, 128, 128), texture factor (255, 0, 0).
TEST_P(StageTest, ComputesTheOperation)
{
    const StageCase c = GetParam();
    Rig rig(640, 480, 32);
    const DDPIXELFORMAT argb{sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {32}, {0xFF0000}, {0xFF00},
                             {0xFF}, 0xFF000000};
    IDirectDrawSurface4* surface = rig.makeTexture(argb, 1, {0x804080C0});
    IDirect3DDevice3* d = rig.device;
    d->SetTexture(0, Rig::textureOf(surface));
    d->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFF0000);
    d->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    DWORD passes = 0;
    // Validation comes after the whole stage is set up, since it judges the current state, and the
    // operation has to fit in one pass.
    ASSERT_EQ(d->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    rig.drawQuad(0, 0, 4, 4, 0xFF808080);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    // Index 641 is column 1 of row 1, inside the 4x4 quad.
    const uint32_t pixel = rig.readBack()[641];
    const float got[3] = {static_cast<float>((pixel >> 16) & 0xFF), static_cast<float>((pixel >> 8) & 0xFF),
                          static_cast<float>(pixel & 0xFF)};
    // The tolerance of 1.5 allows for fractional expected values and the rounding to 8 bits.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], c.expected[i], 1.5f) << c.name << " channel " << i;
    d->SetTexture(0, nullptr);
    surface->Release();
}

// Expected values follow from the inputs: Modulate's red is 64 * 128 / 255 = 32.1, AddSigned's is
// 64 + 128 - 127.5 = 64.5, and Complement's is 255 - 64 = 191. BlendTextureAlpha weighs the factor
// by 128/255 and the diffuse by the rest, so red is 128 + 63.75, about 191.8.
INSTANTIATE_TEST_SUITE_P(
    Operations, StageTest,
    testing::Values(
        StageCase{"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {32.1f, 64.3f, 96.4f}},
        StageCase{"Modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, {64.3f, 128.5f, 192.8f}},
        StageCase{"AddSigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, {64.5f, 128.5f, 192.5f}},
        StageCase{"Complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, {191, 127, 63}},
        StageCase{"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_DIFFUSE, {191.8f, 63.7f, 63.7f}},
        StageCase{"AlphaReplicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE,
                  {128, 128, 128}}),
    [](const testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST(Stages, SpecularAddsAndVertexFogBlendsTowardsTheFogColour)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // The diffuse holds just red and the specular just green, so their sum 0x402000 shows both
    // parts unmixed.
    rig.drawQuad(0, 0, 4, 4, 0xFF400000, 0xFF002000);
    // Specular goes off before fog comes on, which leaves fog as the one effect on the second
    // quad.
    d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    d->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x000000FF);
    rig.drawQuad(8, 0, 12, 4, 0xFFFF0000, 0x00000000);  // fog factor 0: all fog
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    EXPECT_EQ(pixels[641] & 0xFFFFFF, 0x402000u);
    EXPECT_EQ(pixels[649] & 0xFFFFFF, 0x0000FFu);
}

}  // namespace

namespace {

// Draws red, blue and red again with room for one texture at a time, so the third draw succeeds
// only if the evicted red one is loaded again.
TEST(Textures, ABudgetEvictsTheLeastRecentlyUsedAndReloadsItOnUse)
{
    // The variable must be set before the Rig is built for the budget to apply, and it is removed
    // right after so that later tests in the same process don't inherit it.
    setenv("DX6_TEXTURE_MEMORY", "1", 1);  // megabytes
    Rig rig(640, 480, 32);
    unsetenv("DX6_TEXTURE_MEMORY");
    const DDPIXELFORMAT argb{sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {32}, {0xFF0000}, {0xFF00},
                             {0xFF}, 0xFF000000};
    // 512 * 512 texels of 4 bytes are 1048576 bytes, exactly the budget, so the two textures can't
    // be resident together.
    IDirectDrawSurface4* red = rig.makeTexture(argb, 512, std::vector<uint32_t>(512 * 512, 0xFFFF0000));
    IDirectDrawSurface4* blue = rig.makeTexture(argb, 512, std::vector<uint32_t>(512 * 512, 0xFF0000FF));
    IDirect3DDevice3* d = rig.device;
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DDSCAPS2 textureCaps{DDSCAPS_TEXTURE, 0, 0, 0};
    DWORD total = 0, free = 0;
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (auto [surface, x] : {std::pair{red, 0.0f}, {blue, 8.0f}, {red, 16.0f}}) {
        d->SetTexture(0, Rig::textureOf(surface));
        rig.drawQuad(x, 0, x + 4, 4, 0xFFFFFFFF);
        // Asked after each draw, because that is when the texture has been put to use. Free memory
        // of 0 each time means the previous texture left before the new one came in.
        ASSERT_EQ(rig.dd->GetAvailableVidMem(&textureCaps, &total, &free), DD_OK);
        EXPECT_EQ(total, 1u << 20);
        EXPECT_EQ(free, 0u);  // one 1 MB texture fills the budget
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    EXPECT_EQ(pixels[1 * 640 + 1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[1 * 640 + 9] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels[1 * 640 + 17] & 0xFFFFFF, 0xFF0000u);
    // The stage lets go of its texture before the eviction, after which the whole budget must be
    // free again.
    d->SetTexture(0, nullptr);
    ASSERT_EQ(rig.d3d->EvictManagedTextures(), D3D_OK);
    ASSERT_EQ(rig.dd->GetAvailableVidMem(&textureCaps, &total, &free), DD_OK);
    EXPECT_EQ(free, 1u << 20);
    red->Release();
    blue->Release();
}

}  // namespace
