// Capability profiles: what the device reports and what ValidateDevice accepts move together.
#include "Rig.h"

#include "dx6/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class ProfileScope {
public:
    explicit ProfileScope(const char* name) { setenv("DX6_PROFILE", name, 1); }
    ~ProfileScope() { unsetenv("DX6_PROFILE"); }
};

enum class Setup { TwoTextureStages, Anisotropic, BilinearMipPoint, Trilinear, BumpEnvironment, BadColourArg,
                   BadAlphaArg };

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
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, setup == Setup::Trilinear ? D3DTFP_LINEAR : D3DTFP_POINT);
        break;
    case Setup::BumpEnvironment:
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        break;
    case Setup::BadColourArg:
        d->SetTextureStageState(0, D3DTSS_COLORARG2, 7);
        break;
    case Setup::BadAlphaArg:
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, 9);
        break;
    }
}

struct ValidateCase {
    const char* profile;
    Setup setup;
    HRESULT expected;
};

class ValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, AnswersAsTheProfileSays)
{
    const ValidateCase c = GetParam();
    ProfileScope scope(c.profile);
    Rig rig(640, 480, 16);
    const DDPIXELFORMAT rgb565{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
    IDirectDrawSurface4* surface = rig.makeTexture(rgb565, 4, {});
    apply(rig, c.setup, Rig::textureOf(surface));
    DWORD passes = 7;
    EXPECT_EQ(rig.device->ValidateDevice(&passes), c.expected) << c.profile << " setup " << static_cast<int>(c.setup);
    EXPECT_EQ(passes, c.expected == D3D_OK ? 1u : 0u);
    rig.device->SetTexture(0, nullptr);
    rig.device->SetTexture(1, nullptr);
    surface->Release();
}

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
                    ValidateCase{"full", Setup::BumpEnvironment, D3DERR_UNSUPPORTEDCOLOROPERATION},
                    ValidateCase{"full", Setup::BadColourArg, D3DERR_UNSUPPORTEDCOLORARG},
                    ValidateCase{"full", Setup::BadAlphaArg, D3DERR_UNSUPPORTEDALPHAARG}));

TEST(Profiles, ShapeTheDeviceDescription)
{
    struct Expectation {
        const char* profile;
        WORD units;
        bool anisotropy, mipPoint;
    };
    for (const Expectation& e : {Expectation{"full", 8, true, true}, Expectation{"one-texture", 1, true, true},
                                 Expectation{"no-anisotropy", 8, false, true},
                                 Expectation{"no-bilinear-mip", 8, true, false}}) {
        ProfileScope scope(e.profile);
        Rig rig(640, 480, 16);
        const D3DDEVICEDESC& d = rig.desc;
        const DWORD filters = d.dpcTriCaps.dwTextureFilterCaps;
        EXPECT_EQ(d.wMaxSimultaneousTextures, e.units) << e.profile;
        EXPECT_EQ(d.wMaxTextureBlendStages, e.units) << e.profile;
        EXPECT_EQ(d.dwFVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK, e.units) << e.profile;
        EXPECT_EQ((filters & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0, e.anisotropy) << e.profile;
        EXPECT_EQ(d.dwMaxAnisotropy > 1, e.anisotropy) << e.profile;
        EXPECT_EQ((filters & D3DPTFILTERCAPS_MIPFPOINT) != 0, e.mipPoint) << e.profile;
        // Never offered, whatever the profile.
        EXPECT_EQ(d.dpcTriCaps.dwRasterCaps &
                      (D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG),
                  0u);
        EXPECT_EQ(d.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP, 0u);
        EXPECT_EQ(d.dcmColorModel, D3DCOLOR_RGB);
    }
}

TEST(Devices, SoftwareAndDefaultDevicesAreFoundAndIdentified)
{
    IDirectDraw* base = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &base, nullptr), DD_OK);
    IDirectDraw4* dd = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    base->Release();
    DDCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    EXPECT_TRUE(caps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER);
    DDDEVICEIDENTIFIER id{};
    ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_GT(std::strlen(id.szDescription), 0u);
    dd->Release();

    unsigned primaries = 0;
    DirectDrawEnumerateA(
        [](GUID* guid, char*, char*, void* context) -> BOOL {
            *static_cast<unsigned*>(context) += guid == nullptr;
            return 1;
        },
        &primaries);
    EXPECT_EQ(primaries, 1u);

    // A display made for emulation only has no hardware device; the software one renders.
    Rig software(640, 480, 16, nullptr, true);
    D3DFINDDEVICESEARCH search{sizeof(D3DFINDDEVICESEARCH), D3DFDS_HARDWARE, 1, 0, {}, 0, {}};
    D3DFINDDEVICERESULT result{};
    EXPECT_EQ(software.d3d->FindDevice(&search, &result), DDERR_NOTFOUND);
    EXPECT_EQ(software.clear(0x00FFFFFF), D3D_OK);
    EXPECT_EQ(software.readBack()[0] & 0xFFFF, 0xFFFFu);
}

}  // namespace

namespace {

TEST(States, TheOlderFilterAndAddressStatesActOnStageZero)
{
    Rig rig(640, 480, 16);
    IDirect3DDevice3* d = rig.device;
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
        D3DTEXTURESTAGESTATETYPE stageState;
        DWORD expected;
    };
    for (const Case& c : {Case{D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR, D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR, D3DTSS_MINFILTER, D3DTFN_POINT},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR, D3DTSS_MIPFILTER, D3DTFP_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPNEAREST, D3DTSS_MINFILTER, D3DTFN_LINEAR},
                          Case{D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPNEAREST, D3DTSS_MIPFILTER, D3DTFP_POINT},
                          Case{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
                          Case{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP}}) {
        ASSERT_EQ(d->SetRenderState(c.state, c.value), D3D_OK);
        DWORD value = 0;
        ASSERT_EQ(d->GetTextureStageState(0, c.stageState, &value), D3D_OK);
        EXPECT_EQ(value, c.expected) << "render state " << c.state << " = " << c.value;
    }
    // Cylindrical wrapping is accepted (and logged) though not drawn.
    EXPECT_EQ(d->SetRenderState(D3DRENDERSTATE_WRAP0, D3DWRAP_U | D3DWRAP_V), D3D_OK);
    DWORD wrap = 0;
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_WRAP0, &wrap), D3D_OK);
    EXPECT_EQ(wrap, 3u);
    EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRENDERSTATE_COUNT), 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), DDERR_INVALIDPARAMS);
}

}  // namespace
