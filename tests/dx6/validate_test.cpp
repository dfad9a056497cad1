// Capability profiles: what the device reports and what ValidateDevice accepts move together.
#include "Rig.h"

#include "dx6/Profile.h"
#include "dx6/StateChanges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Sets states on a Direct3D device and compares what comes back with fixed tables. The first tests
// put a named profile in force, make a rig under it, and check either the answer of ValidateDevice
// to one of these setups or the capabilities in the device description. A middle test covers
// finding devices and the software renderer. The last ones check that the older render states and
// texture stage 0 are two ways to the same values, and that a change count follows new values
// only. A rig belongs to one test or one loop pass, so device state carries over only between
// steps on the same rig.
enum class Setup { TwoTextureStages, Anisotropic, BilinearMipPoint, Trilinear, BadColourArg, BadAlphaArg };

// Each setup starts from the same stage 0, texture times diffuse with alpha off, and the switch
// changes only what its case is about. Return codes are dropped here: a bad value shows in the
// result of ValidateDevice, which is what the test compares.
void apply(Rig& rig, Setup setup, IDirect3DTexture2* texture)
{
    IDirect3DDevice3* d = rig.device;
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    switch (setup) {
    case Setup::TwoTextureStages:
        // Stage 1 adds the same texture to what stage 0 gave, so two units are needed: accepted
        // under "full", too many operations under "one-texture".
        d->SetTexture(1, texture);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        break;
    case Setup::Anisotropic:
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_ANISOTROPIC);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
        break;
    case Setup::BilinearMipPoint:
    case Setup::Trilinear:
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        // The mip filter is all that separates these two setups. Under "no-bilinear-mip" POINT is
        // refused while LINEAR is accepted.
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, setup == Setup::Trilinear ? D3DTFP_LINEAR : D3DTFP_POINT);
        break;
    case Setup::BadColourArg:
        // 7 is none of the D3DTA sources. The operation stays MODULATE, which reads both
        // arguments, so a bad second one matters.
        d->SetTextureStageState(0, D3DTSS_COLORARG2, 7);
        break;
    case Setup::BadAlphaArg:
        // The common part switched alpha off, and a disabled operation reads no argument.
        // SELECTARG1 brings the first alpha argument into use before it gets a value that names no
        // source.
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, 9);
        break;
    }
}

// The expected code also fixes the pass count: the test derives 1 from D3D_OK and 0 from an error,
// so a row has no field for it.
struct ValidateCase {
    const char* profile;
    Setup setup;
    HRESULT expected;
};

class ValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, AnswersAsTheProfileSays)
{
    const ValidateCase c = GetParam();
    // The profile has to be in force before the rig makes its device. Locals are destroyed in
    // reverse order, so the rig is gone before the scope ends.
    ProfileScope scope(c.profile);
    Rig rig(640, 480, 16);
    const DDPIXELFORMAT rgb565{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
    // Nothing is drawn with this texture, so it is made without texel values.
    IDirectDrawSurface4* surface = rig.makeTexture(rgb565, 4, {});
    apply(rig, c.setup, Rig::textureOf(surface));
    // Neither expected count is 7, so the check below fails if ValidateDevice leaves the variable
    // alone, on a refusal as much as on success.
    DWORD passes = 7;
    EXPECT_EQ(rig.device->ValidateDevice(&passes), c.expected) << c.profile << " setup " << static_cast<int>(c.setup);
    EXPECT_EQ(passes, c.expected == D3D_OK ? 1u : 0u);
    // Both stages drop the texture before the test gives up its own reference. Stage 1 is cleared
    // in each case, though only TwoTextureStages binds it.
    rig.device->SetTexture(0, nullptr);
    rig.device->SetTexture(1, nullptr);
    surface->Release();
}

// Each refusal caused by a profile has its counterpart, the same setup accepted under "full", so a
// device that refuses everything fails too. The two bad arguments are refused under "full" itself.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ValidateTest,
    testing::Values(ValidateCase{"full", Setup::TwoTextureStages, D3D_OK},
                    ValidateCase{"one-texture", Setup::TwoTextureStages, D3DERR_TOOMANYOPERATIONS},
                    ValidateCase{"full", Setup::Anisotropic, D3D_OK},
                    ValidateCase{"no-anisotropy", Setup::Anisotropic, D3DERR_UNSUPPORTEDTEXTUREFILTER},
                    ValidateCase{"no-anisotropy", Setup::Trilinear, D3D_OK},
                    ValidateCase{"full", Setup::BilinearMipPoint, D3D_OK},
                    ValidateCase{"no-bilinear-mip", Setup::BilinearMipPoint, D3DERR_UNSUPPORTEDTEXTUREFILTER},
                    ValidateCase{"no-bilinear-mip", Setup::Trilinear, D3D_OK},
                    ValidateCase{"full", Setup::BadColourArg, D3DERR_UNSUPPORTEDCOLORARG},
                    ValidateCase{"full", Setup::BadAlphaArg, D3DERR_UNSUPPORTEDALPHAARG}));

TEST(Profiles, ShapeTheDeviceDescription)
{
    // "full" is the base row and each other row departs from it in one column, so a profile that
    // switches off more than its own feature fails.
    struct Expectation {
        const char* profile;
        WORD units;
        bool anisotropy, mipPoint, bumpEnvironment;
    };
    for (const Expectation& e :
         {Expectation{"full", 8, true, true, true}, Expectation{"one-texture", 1, true, true, true},
          Expectation{"no-anisotropy", 8, false, true, true}, Expectation{"no-bilinear-mip", 8, true, false, true},
          Expectation{"no-bump-env", 8, true, true, false}}) {
        ProfileScope scope(e.profile);
        Rig rig(640, 480, 16);
        const D3DDEVICEDESC& d = rig.desc;
        const DWORD filters = d.dpcTriCaps.dwTextureFilterCaps;
        EXPECT_EQ(d.wMaxSimultaneousTextures, e.units) << e.profile;
        EXPECT_EQ(d.wMaxTextureBlendStages, e.units) << e.profile;
        // The low bits of dwFVFCaps hold the number of texture coordinate sets, hence the mask.
        // Units, blend stages and coordinate sets must agree: 1 for each under "one-texture", 8
        // under the other profiles.
        EXPECT_EQ(d.dwFVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK, e.units) << e.profile;
        EXPECT_EQ((filters & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0, e.anisotropy) << e.profile;
        // A maximum of 1 means no anisotropy, so this figure and the filter flag above have to
        // change together.
        EXPECT_EQ(d.dwMaxAnisotropy > 1, e.anisotropy) << e.profile;
        EXPECT_EQ((filters & D3DPTFILTERCAPS_MIPFPOINT) != 0, e.mipPoint) << e.profile;
        // Never offered, whatever the profile.
        EXPECT_EQ(d.dpcTriCaps.dwRasterCaps &
                      (D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG),
                  0u);
        EXPECT_EQ((d.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0, e.bumpEnvironment) << e.profile;
        EXPECT_EQ(d.dcmColorModel, D3DCOLOR_RGB);
    }
}

TEST(Devices, SoftwareAndDefaultDevicesAreFoundAndIdentified)
{
    IDirectDraw* base = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &base, nullptr), DD_OK);
    IDirectDraw4* dd = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    // The queried interface holds its own reference, so the first one can be given up at once.
    base->Release();
    DDCAPS caps{};
    // DirectDraw structures carry their own size, which has to be filled in before the call that
    // writes to them.
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    EXPECT_TRUE(caps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER);
    DDDEVICEIDENTIFIER id{};
    ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_GT(std::strlen(id.szDescription), 0u);
    dd->Release();

    unsigned primaries = 0;
    // The callback captures nothing, as it must to become a plain function pointer, so the counter
    // travels through the context argument. A null GUID stands for the primary display; the
    // comparison adds 1 for it and 0 for other entries.
    DirectDrawEnumerateA(
        [](GUID* guid, char*, char*, void* context) -> BOOL {
            *static_cast<unsigned*>(context) += guid == nullptr;
            // Non-zero keeps the enumeration going, so a second primary entry would be counted and
            // fail the check for exactly one.
            return 1;
        },
        &primaries);
    EXPECT_EQ(primaries, 1u);

    // A display made for emulation only has no hardware device; the software one renders.
    Rig software(640, 480, 16, nullptr, true);
    // Only D3DFDS_HARDWARE is set, so the 1 after it, asking for hardware, is the one criterion in
    // force.
    D3DFINDDEVICESEARCH search{sizeof(D3DFINDDEVICESEARCH), D3DFDS_HARDWARE, 1, 0, {}, 0, {}};
    D3DFINDDEVICERESULT result{};
    EXPECT_EQ(software.d3d->FindDevice(&search, &result), DDERR_NOTFOUND);
    EXPECT_EQ(software.clear(0x00FFFFFF), D3D_OK);
    EXPECT_EQ(software.readBack()[0] & 0xFFFF, 0xFFFFu);
}

}  // namespace

namespace {

TEST(States, TheOlderTextureStatesAreStageZerosStates)
{
    Rig rig(640, 480, 16);
    IDirect3DDevice3* d = rig.device;
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
        D3DTEXTURESTAGESTATETYPE stageState;
        DWORD expected;
    };
    // One value of TEXTUREMIN sets two stage states, hence its paired rows. The names are easy to
    // misread: MIPLINEAR is linear within a level and point between levels, LINEARMIPNEAREST the
    // reverse.
    for (const Case& c : {Case{D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR, D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR, D3DTSS_MINFILTER, D3DTFN_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR, D3DTSS_MIPFILTER, D3DTFP_POINT},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPNEAREST, D3DTSS_MINFILTER, D3DTFN_POINT},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPNEAREST, D3DTSS_MIPFILTER, D3DTFP_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
                          Case{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
                          Case{D3DRENDERSTATE_ANISOTROPY, 4, D3DTSS_MAXANISOTROPY, 4},
                          Case{D3DRENDERSTATE_MIPMAPLODBIAS, static_cast<DWORD>(-1), D3DTSS_MIPMAPLODBIAS,
                               static_cast<DWORD>(-1)}}) {
        ASSERT_EQ(d->SetRenderState(c.state, c.value), D3D_OK);
        DWORD value = 0;
        ASSERT_EQ(d->GetTextureStageState(0, c.stageState, &value), D3D_OK);
        EXPECT_EQ(value, c.expected) << "render state " << c.state << " = " << c.value;
        // The older state must read back in its own terms: after MIPLINEAR it is MIPLINEAR again,
        // not one of the two filters it was split into.
        ASSERT_EQ(d->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state << " read back";
    }
    // The older wrapping flags are coordinate set 0's.
    EXPECT_EQ(d->SetRenderState(D3DRENDERSTATE_WRAPV, TRUE), D3D_OK);
    DWORD wrap = 0;
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_WRAP0, &wrap), D3D_OK);
    EXPECT_EQ(wrap, D3DWRAP_V);
    // WRAP0 is replaced as a whole: writing only the U flag clears the V flag set above, so WRAPU
    // then reads 1 and WRAPV 0.
    EXPECT_EQ(d->SetRenderState(D3DRENDERSTATE_WRAP0, D3DWRAP_U), D3D_OK);
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_WRAPU, &wrap), D3D_OK);
    EXPECT_EQ(wrap, 1u);
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_WRAPV, &wrap), D3D_OK);
    EXPECT_EQ(wrap, 0u);
    EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRENDERSTATE_COUNT), 0), DDERR_INVALIDPARAMS);
    // Stages run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), DDERR_INVALIDPARAMS);
}

// Callers leave out setting states again on an unchanged count: it must move on every new value,
// through whichever call, and on a new device, and stay on a value set again.
TEST(States, TheChangeCountMovesOnEveryNewValueOnly)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    struct Case {
        const char* what;
        std::function<void()> call;
        bool changes;
    };
    // The order matters: each "same" or "again" row repeats the call of the row before it on the
    // same device, so moving or removing a row changes what the next one finds.
    const Case cases[] = {
        {"new stage value", [&] { d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD); }, true},
        {"same stage value", [&] { d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD); }, false},
        {"both addresses", [&] { d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP); }, true},
        {"both addresses again", [&] { d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP); }, false},
        {"new render value", [&] { d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE); }, true},
        {"same render value", [&] { d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE); }, false},
        {"older state on stage 0", [&] { d->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR); }, true},
        {"older state again", [&] { d->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR); }, false},
        {"another device", [] { Rig other(640, 480, 32); }, true},
    };
    for (const Case& c : cases) {
        // Only inequality is tested, so a call that sets two values, such as both addresses, may
        // move the count by one or by more. The count comes from a free function and not from the
        // device, which lets the last row see another rig's creation.
        const uint64_t before = dx6::deviceStateChanges();
        c.call();
        EXPECT_EQ(dx6::deviceStateChanges() != before, c.changes) << c.what;
    }
}

// The polygon test sets its filters and addressing through the older states at every run, while
// the material passes between runs set stage 0 directly: every run's values must reach stage 0
// and the pictures drawn with it.
TEST(States, ThePolygonTestsStatesTakeEffectOnEveryRun)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    const DDPIXELFORMAT format{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {32}, {0xFF0000}, {0x00FF00}, {0x0000FF}, 0};
    IDirectDrawSurface4* texture = rig.makeTexture(format, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000});
    ASSERT_EQ(d->SetTexture(0, Rig::textureOf(texture)), D3D_OK);
    // The output is the texture alone, so the quad's vertex colour has no part in the picture.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The first run starts on a fresh device, the second on what the material pass left. The older
    // states get the same values both times, so code that skipped a call because the older state's
    // value had not changed would pass run 0 and fail run 1.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR), D3D_OK);
        // LINEAR as the older minifying filter asks for no mipmapping, so the mip filter is
        // expected to be NONE.
        const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> expected[] = {{D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                                                                       {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
                                                                       {D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                                                                       {D3DTSS_MINFILTER, D3DTFN_LINEAR},
                                                                       {D3DTSS_MIPFILTER, D3DTFP_NONE}};
        for (auto [state, value] : expected) {
            DWORD current = 0;
            d->GetTextureStageState(0, state, &current);
            EXPECT_EQ(current, value) << "run " << run << ", stage state " << state;
        }
        DWORD value = 0;
        d->GetRenderState(D3DRENDERSTATE_TEXTUREMAG, &value);
        EXPECT_EQ(value, D3DFILTER_LINEAR) << "run " << run;
        d->GetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, &value);
        EXPECT_EQ(value, D3DTADDRESS_WRAP) << "run " << run;

        // Magnified 2x2 checker: bilinear filtering leaves grey between the texels' centres.
        ASSERT_EQ(rig.clear(0), D3D_OK);
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        rig.drawQuad(0, 0, 64, 64, 0xFFFFFFFF);
        ASSERT_EQ(d->EndScene(), D3D_OK);
        // Pixel (32, 32) is the middle of the 64x64 quad, where two black and two white texels
        // meet: filtered it is near 0x80, point sampled it would be 0x00 or 0xFF.
        const uint32_t middle = rig.readBack()[32 * 640 + 32] & 0xFF;
        EXPECT_GT(middle, 0x30u) << "run " << run;
        EXPECT_LT(middle, 0xD0u) << "run " << run;

        // A material pass in between: point sampling, clamped, a separate u address.
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        // ADDRESS sets both axes, so it comes before ADDRESSU; the other way round it would
        // overwrite MIRROR with CLAMP.
        d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    }
    d->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
