/*
 * Turns the limits probed from GL into the capability description that callers read, and checks
 * texture stages against that same description. makeDeviceDesc applies the profile's reductions
 * while it fills the description in, so validateStages needs no knowledge of the profile: it
 * compares the stage states with the description and with what the caller says each stage samples.
 * The helpers in between each answer one question about an argument, an operation or a set of
 * filters. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "Caps.h"

#include <algorithm>
#include <cstring>

namespace dx6 {

D3DDEVICEDESC makeDeviceDesc(const DeviceProbe& probe, bool software, Profile profile)
{
    D3DDEVICEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    // An invalid probe yields a description with its size set and everything else zero, so no
    // operation and no stage passes validateStages.
    if (!probe.valid)
        return d;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_BCLIPPING | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH |
                D3DDD_DEVICEZBUFFERBITDEPTH;
    d.dcmColorModel = D3DCOLOR_RGB;
    // Hardware and software devices differ here in one bit: whether textures live in system or in
    // video memory.
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                  D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                  (software ? D3DDEVCAPS_TEXTURESYSTEMMEMORY : D3DDEVCAPS_TEXTUREVIDEOMEMORY);
    d.bClipping = 1;
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;

    // One flag decides the raster capability, the two anisotropic filter bits and dwMaxAnisotropy,
    // so they cannot contradict each other. A reported maximum of 1 means no anisotropy at all.
    const bool anisotropy = probe.maxAnisotropy > 1.0f && profile != Profile::NoAnisotropy;
    D3DPRIMCAPS& t = d.dpcTriCaps;
    t.dwSize = sizeof(t);
    t.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    // No table, range or w fog and no w-buffer: vertex fog and the z-buffer are what GL gives.
    t.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL |
                     D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_MIPMAPLODBIAS |
                     (anisotropy ? D3DPRASTERCAPS_ANISOTROPY : 0);
    t.dwZCmpCaps = D3DPCMPCAPS_ALL;
    t.dwAlphaCmpCaps = D3DPCMPCAPS_ALL;
    t.dwSrcBlendCaps = 0x1FFF;                          // every D3DBLEND value
    // The mask works out to 0x03FF, the ten lowest factors.
    t.dwDestBlendCaps = 0x1FFF & ~0x400u & ~0x1800u;    // not SRCALPHASAT, BOTHSRCALPHA, BOTHINVSRCALPHA
    t.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARFLATRGB |
                    D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                    D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGFLAT | D3DPSHADECAPS_FOGGOURAUD;
    t.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    DWORD filters = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPLINEAR |
                    D3DPTFILTERCAPS_LINEARMIPLINEAR | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                    D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    if (profile != Profile::NoBilinearMip)
        filters |= D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_MIPFPOINT;
    if (anisotropy)
        filters |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    t.dwTextureFilterCaps = filters;
    t.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                             D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    // Lines get a copy of the triangle capabilities, so this has to follow the last change to t.
    d.dpcLineCaps = t;

    const DWORD maxSize = maxTextureSide(probe);
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = maxSize;
    d.dwMaxTextureRepeat = 8192;
    d.dwMaxTextureAspectRatio = maxSize;
    // The cast drops a fraction: 16.0 becomes 16.
    d.dwMaxAnisotropy = anisotropy ? static_cast<DWORD>(probe.maxAnisotropy) : 0;
    // Clamped to at least one, so a probe that reports 0 units still gives a single stage. The
    // same number bounds coordinate sets, blend stages and simultaneous textures below.
    const WORD units = profile == Profile::OneTexture
                           ? 1
                           : static_cast<WORD>(std::clamp(probe.maxTextureUnits, 1, static_cast<int>(D3DMAXSTAGES)));
    d.dwFVFCaps = units;
    d.dwTextureOpCaps = kImplementedTextureOps & (profile == Profile::NoBumpEnv ? ~D3DTEXOPCAPS_BUMPENVMAP : ~0u);
    d.wMaxTextureBlendStages = units;
    d.wMaxSimultaneousTextures = units;
    return d;
}

DWORD maxTextureSide(const DeviceProbe& probe)
{
    // A GL limit of 16384 is reported as 4096; a negative one becomes 0 instead of wrapping to a
    // huge unsigned value.
    return static_cast<DWORD>(std::clamp(probe.maxTextureSize, 0, 4096));
}

namespace {

// An argument is a selector plus two optional modifiers, complement and alpha replicate. Any other
// bit, or a selector above D3DTA_SPECULAR, fails it.
bool argumentSupported(DWORD argument)
{
    return (argument & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
           (argument & D3DTA_SELECTMASK) <= D3DTA_SPECULAR;
}

// Operation n is bit n - 1 of the capabilities: D3DTOP_MODULATE, 4, tests 0x8. The range is
// checked first because operation 0 or one above 32 would shift by an invalid amount.
bool opSupported(const D3DDEVICEDESC& d, DWORD op)
{
    return op >= 1 && op <= 32 && (d.dwTextureOpCaps & (1u << (op - 1)));
}

// Which arguments an operation reads: bit 0 argument 1, bit 1 argument 2.
unsigned argumentsRead(DWORD op)
{
    switch (op) {
    case D3DTOP_DISABLE:
        return 0;
    case D3DTOP_SELECTARG1:
        return 1;
    case D3DTOP_SELECTARG2:
        return 2;
    default:
        return 3;
    }
}

HRESULT validateFilters(const D3DDEVICEDESC& d, const DWORD* s)
{
    const DWORD caps = d.dpcTriCaps.dwTextureFilterCaps;
    const DWORD mag = s[D3DTSS_MAGFILTER], min = s[D3DTSS_MINFILTER], mip = s[D3DTSS_MIPFILTER];
    // Anisotropy has to be asked for in both directions or in neither. The two enumerations number
    // it differently, so each side is compared with its own constant.
    if ((mag == D3DTFG_ANISOTROPIC) != (min == D3DTFN_ANISOTROPIC))
        return D3DERR_CONFLICTINGTEXTUREFILTER;
    const bool magOk = (mag == D3DTFG_POINT && (caps & D3DPTFILTERCAPS_MAGFPOINT)) ||
                       (mag == D3DTFG_LINEAR && (caps & D3DPTFILTERCAPS_MAGFLINEAR)) ||
                       (mag == D3DTFG_ANISOTROPIC && (caps & D3DPTFILTERCAPS_MAGFANISOTROPIC));
    const bool minOk = (min == D3DTFN_POINT && (caps & D3DPTFILTERCAPS_MINFPOINT)) ||
                       (min == D3DTFN_LINEAR && (caps & D3DPTFILTERCAPS_MINFLINEAR)) ||
                       (min == D3DTFN_ANISOTROPIC && (caps & D3DPTFILTERCAPS_MINFANISOTROPIC));
    const bool mipOk = mip == D3DTFP_NONE || (mip == D3DTFP_POINT && (caps & D3DPTFILTERCAPS_MIPFPOINT)) ||
                       (mip == D3DTFP_LINEAR && (caps & D3DPTFILTERCAPS_MIPFLINEAR));
    return magOk && minOk && mipOk ? D3D_OK : D3DERR_UNSUPPORTEDTEXTUREFILTER;
}

}  // namespace

// Walks the stages in order and returns the first failure, so the order of the checks decides
// which error a caller sees when several apply.
HRESULT validateStages(const D3DDEVICEDESC& d, const DWORD (*stages)[D3DTSS_COUNT], const StageTexture* textures)
{
    unsigned sampled = 0;
    for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage) {
        const DWORD* s = stages[stage];
        const DWORD colourOp = s[D3DTSS_COLOROP];
        // The first disabled stage ends the chain; whatever the later stages hold is not examined.
        if (colourOp == D3DTOP_DISABLE)
            break;
        if (stage >= d.wMaxTextureBlendStages)
            return D3DERR_TOOMANYOPERATIONS;
        if (!opSupported(d, colourOp))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (colourOp == D3DTOP_BUMPENVMAP) {
            // Its dU/dV pairs move the next stage's coordinates: that stage must sample.
            const DWORD next = stage + 1;
            // The bound is tested first, since stages[next] and textures[next] would lie past the
            // arrays for the last stage.
            if (next >= D3DMAXSTAGES || stages[next][D3DTSS_COLOROP] == D3DTOP_DISABLE ||
                textures[next] == StageTexture::None)
                return D3DERR_UNSUPPORTEDCOLOROPERATION;
            if (textures[stage] != StageTexture::DuDv)
                return D3DERR_WRONGTEXTUREFORMAT;
        }
        const unsigned colourArgs = argumentsRead(colourOp);
        if (((colourArgs & 1) && !argumentSupported(s[D3DTSS_COLORARG1])) ||
            ((colourArgs & 2) && !argumentSupported(s[D3DTSS_COLORARG2])))
            return D3DERR_UNSUPPORTEDCOLORARG;
        const DWORD alphaOp = s[D3DTSS_ALPHAOP];
        // A disabled alpha operation passes here and reads no arguments, so it is valid beside an
        // active colour operation. Bump mapping is accepted as a colour operation alone.
        if (!opSupported(d, alphaOp) || alphaOp == D3DTOP_BUMPENVMAP)
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
        const unsigned alphaArgs = argumentsRead(alphaOp);
        if (((alphaArgs & 1) && !argumentSupported(s[D3DTSS_ALPHAARG1])) ||
            ((alphaArgs & 2) && !argumentSupported(s[D3DTSS_ALPHAARG2])))
            return D3DERR_UNSUPPORTEDALPHAARG;
        if (textures[stage] != StageTexture::None) {
            if (++sampled > d.wMaxSimultaneousTextures)
                return D3DERR_TOOMANYOPERATIONS;
            // Filters matter only where a texture is sampled, so an untextured stage may hold
            // unsupported ones.
            if (const HRESULT filters = validateFilters(d, s); FAILED(filters))
                return filters;
        }
    }
    return D3D_OK;
}

}  // namespace dx6
