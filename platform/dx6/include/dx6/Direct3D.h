/*
 * Declares the constants, structures and interfaces through which a program finds a device,
 * configures it and draws. IDirect3D3 is the starting point: it describes devices and creates the
 * device, its viewports and vertex buffers. The caller then adds a viewport to the device and
 * makes it current, sets render and stage states, and issues draws between BeginScene and
 * EndScene. Capability masks travel the other way, telling the caller which of those state values
 * a device supports.
 */
#pragma once
// Direct3D-shaped rendering over OpenGL 3.3 core: the Direct3D object of a display, devices,
// viewports, vertex buffers and textures, for pre-transformed vertices
// (XYZRHW | DIFFUSE | SPECULAR | TEXn). State numbers and values are those of DirectX 6.
//
// Conventions kept: pixel centres at integer coordinates with the top-left fill rule, y down,
// depth 0..1 (clamped, never clipped), culling judged on screen with y down.

#include "dx6/DirectDraw.h"

typedef DWORD D3DCOLOR;  // 0xAARRGGBB
typedef float D3DVALUE;

// Device identifiers answered by FindDevice.
extern const GUID IID_IDirect3DRGBDevice;  // software rasteriser (Mesa llvmpipe)
extern const GUID IID_IDirect3DHALDevice;  // the display's GL device

// One layout serves both lines and triangles. The words from dwMiscCaps to dwTextureAddressCaps
// are masks built from the constant groups below, while the two stipple members are plain sizes.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// The D3DDD bits in dwFlags tell which members hold valid data, so a reader should test the bit
// before trusting the member it stands for.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    BOOL bClipping;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    // A mixed word: its low 16 bits are a number, the count of texture coordinate sets, to be read
    // through D3DFVFCAPS_TEXCOORDCOUNTMASK and not tested as flags.
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
};

// D3DDEVICEDESC::dwFlags
constexpr DWORD D3DDD_COLORMODEL = 0x1;
constexpr DWORD D3DDD_DEVCAPS = 0x2;
constexpr DWORD D3DDD_BCLIPPING = 0x10;
constexpr DWORD D3DDD_TRICAPS = 0x40;
constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x80;
constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;
// A value for dcmColorModel, not a bit of dwFlags like the constants above it.
constexpr DWORD D3DCOLOR_RGB = 2;

// dwDevCaps
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;
constexpr DWORD D3DDEVCAPS_SORTINCREASINGZ = 0x2;
constexpr DWORD D3DDEVCAPS_SORTDECREASINGZ = 0x4;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800;
constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x2000;
constexpr DWORD D3DDEVCAPS_SEPARATETEXTUREMEMORIES = 0x4000;

// dwMiscCaps
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x2;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x10;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x20;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x40;

// dwRasterCaps
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x10;
constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x20;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x80;
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT = 0x400;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x800;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASEDGES = 0x1000;
constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
constexpr DWORD D3DPRASTERCAPS_ZBIAS = 0x4000;
constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;
constexpr DWORD D3DPRASTERCAPS_FOGRANGE = 0x10000;
constexpr DWORD D3DPRASTERCAPS_ANISOTROPY = 0x20000;
constexpr DWORD D3DPRASTERCAPS_WBUFFER = 0x40000;
constexpr DWORD D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT = 0x80000;
constexpr DWORD D3DPRASTERCAPS_WFOG = 0x100000;

// dwZCmpCaps / dwAlphaCmpCaps: bit (value - 1) of each D3DCMPFUNC.
constexpr DWORD D3DPCMPCAPS_LESS = 0x2;
// D3DCMP_LESSEQUAL is 4, so its bit is 1 << 3 = 0x8.
constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x8;
// The eight functions run from 1 to 8 and so fill bits 0 to 7 exactly.
constexpr DWORD D3DPCMPCAPS_ALL = 0xFF;

// dwSrcBlendCaps / dwDestBlendCaps: bit (value - 1) of each D3DBLEND.
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x1;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x2;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x4;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x10;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x20;
constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x100;
// D3DBLEND_BOTHSRCALPHA is 12, giving 1 << 11 = 0x800. The factors without a constant here still
// own their bits by the same rule.
constexpr DWORD D3DPBLENDCAPS_BOTHSRCALPHA = 0x800;

// dwShadeCaps
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x2;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x8;
constexpr DWORD D3DPSHADECAPS_SPECULARFLATRGB = 0x40;
constexpr DWORD D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x200;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x1000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000;
constexpr DWORD D3DPSHADECAPS_FOGFLAT = 0x40000;
constexpr DWORD D3DPSHADECAPS_FOGGOURAUD = 0x80000;

// dwTextureCaps
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;

// dwTextureFilterCaps
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1;
// The six low bits follow D3DTEXTUREFILTER by the (value - 1) rule: D3DFILTER_LINEARMIPLINEAR is
// 6, hence 0x20.
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x4;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x8;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
// From here on the bits describe the separate stage filters, with minification starting at bit 8,
// mip at bit 16 and magnification at bit 24. They can't all be computed from the filter values:
// D3DTFG_ANISOTROPIC is 5, yet its capability is the third magnification bit.
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

// dwTextureAddressCaps
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x2;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;
constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x8;
// Not an addressing mode like the four bits before it: it says that U and V may use different
// modes.
constexpr DWORD D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10;

// dwTextureOpCaps: bit (op - 1) of each D3DTEXTUREOP.
constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x1;
constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x2;
constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x4;
constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x8;
constexpr DWORD D3DTEXOPCAPS_MODULATE2X = 0x10;
constexpr DWORD D3DTEXOPCAPS_MODULATE4X = 0x20;
constexpr DWORD D3DTEXOPCAPS_ADD = 0x40;
constexpr DWORD D3DTEXOPCAPS_ADDSIGNED = 0x80;
constexpr DWORD D3DTEXOPCAPS_ADDSIGNED2X = 0x100;
constexpr DWORD D3DTEXOPCAPS_SUBTRACT = 0x200;
constexpr DWORD D3DTEXOPCAPS_ADDSMOOTH = 0x400;
constexpr DWORD D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x800;
constexpr DWORD D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x1000;
constexpr DWORD D3DTEXOPCAPS_BLENDFACTORALPHA = 0x2000;
// Op 16 gives 1 << 15 = 0x8000. The skipped bit 0x4000 belongs to op 15,
// D3DTOP_BLENDTEXTUREALPHAPM.
constexpr DWORD D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x8000;
constexpr DWORD D3DTEXOPCAPS_BUMPENVMAP = 0x200000;

constexpr DWORD D3DFVFCAPS_TEXCOORDCOUNTMASK = 0xFFFF;

// A search by example. The colour model, GUID and hardware members each have a D3DFDS bit in
// dwFlags, because their contents alone can't say "any": a bHardware of FALSE is itself a request.
struct D3DFINDDEVICESEARCH {
    DWORD dwSize;
    DWORD dwFlags;
    BOOL bHardware;
    DWORD dcmColorModel;
    GUID guid;
    DWORD dwCaps;
    D3DPRIMCAPS dpcPrimCaps;
};
constexpr DWORD D3DFDS_COLORMODEL = 0x1;
constexpr DWORD D3DFDS_GUID = 0x2;
constexpr DWORD D3DFDS_HARDWARE = 0x4;

// The guid found here is what CreateDevice takes. Hardware and software abilities come in separate
// descriptions, so a caller must look at the one that matches the device it wants.
struct D3DFINDDEVICERESULT {
    DWORD dwSize;
    GUID guid;
    D3DDEVICEDESC ddHwDesc;
    D3DDEVICEDESC ddSwDesc;
};

// Render states.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_MONOENABLE = 11,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_ZVISIBLE = 30,
    D3DRENDERSTATE_SUBPIXEL = 31,
    D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35,
    D3DRENDERSTATE_STIPPLEENABLE = 39,
    D3DRENDERSTATE_EDGEANTIALIAS = 40,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_BORDERCOLOR = 43,
    D3DRENDERSTATE_TEXTUREADDRESSU = 44,
    D3DRENDERSTATE_TEXTUREADDRESSV = 45,
    D3DRENDERSTATE_MIPMAPLODBIAS = 46,
    D3DRENDERSTATE_ZBIAS = 47,
    D3DRENDERSTATE_RANGEFOGENABLE = 48,
    D3DRENDERSTATE_ANISOTROPY = 49,
    D3DRENDERSTATE_STENCILENABLE = 52,
    D3DRENDERSTATE_TEXTUREFACTOR = 60,
    // One state for each coordinate set, numbered in sequence, so set n is D3DRENDERSTATE_WRAP0 +
    // n and set 7 is 135. The value combines D3DWRAP_U and D3DWRAP_V.
    D3DRENDERSTATE_WRAP0 = 128,
    D3DRENDERSTATE_WRAP1 = 129,
    D3DRENDERSTATE_WRAP7 = 135,
};
// One past the highest state, 135, so an array of this size can be indexed by state directly. The
// numbering has gaps, so a number below the count need not be a named state.
constexpr DWORD D3DRENDERSTATE_COUNT = 136;

// Depth buffering has three settings, so D3DRENDERSTATE_ZENABLE can't be treated as a plain
// boolean.
constexpr DWORD D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2;
constexpr DWORD D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
// The name gives the winding that is thrown away, not the one kept: D3DCULL_CCW leaves clockwise
// triangles visible.
constexpr DWORD D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr DWORD D3DANTIALIAS_NONE = 0;
constexpr DWORD D3DFOG_NONE = 0;
constexpr DWORD D3DWRAP_U = 1, D3DWRAP_V = 2;

// Value minus one is a three-bit mask of the outcomes that pass: 1 for less, 2 for equal, 4 for
// greater. D3DCMP_GREATEREQUAL is 7, so 6 = 4 + 2. OpenGL's comparison constants run in the same
// order from GL_NEVER.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    // Used as the source factor, this sets both sides at once, source alpha for the source and its
    // inverse for the destination, overriding the destination blend state. The next value does the
    // same with the two swapped.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};

// Legacy filter values of TEXTUREMAG / TEXTUREMIN (they act on stage 0).
enum D3DTEXTUREFILTER : DWORD {
    D3DFILTER_NEAREST = 1,
    D3DFILTER_LINEAR = 2,
    // From here on one value covers both the filter within a level and the choice between levels,
    // which the stage states split into D3DTSS_MINFILTER and D3DTSS_MIPFILTER.
    D3DFILTER_MIPNEAREST = 3,
    D3DFILTER_MIPLINEAR = 4,
    D3DFILTER_LINEARMIPNEAREST = 5,
    D3DFILTER_LINEARMIPLINEAR = 6,
};

// Texture-stage states.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    // Selects which of the vertex's coordinate sets the stage reads, so two stages can share one
    // set.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,  // a signed whole number of levels (the drivers convert their float)
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
};
// One past the highest stage state, 23. Numbering starts at 1, so slot 0 of a table indexed by
// state stays unused.
constexpr DWORD D3DTSS_COUNT = 24;
constexpr DWORD D3DMAXSTAGES = 8;

enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // Doubles the product to make up for the darkening of a plain modulate: 0.5 x 0.5 gives 0.25,
    // doubled to 0.5.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Adds and then subtracts 0.5, so an argument of 0.5 changes nothing, a larger one brightens
    // and a smaller one darkens.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    // Sum minus product, which approaches 1 without overshooting: 0.5 and 0.5 give 0.75.
    D3DTOP_ADDSMOOTH = 11,
    // The blend operations mix the arguments as arg1 x a + arg2 x (1 - a); the name tells where
    // the factor a comes from.
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    // For textures whose colour is already multiplied by alpha: arg1 is added whole and only arg2
    // is scaled by (1 - a).
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_BUMPENVMAP = 22,
};

// Texture arguments and modifiers.
constexpr DWORD D3DTA_SELECTMASK = 0xF;
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;
constexpr DWORD D3DTA_SPECULAR = 4;
// Modifiers sit above the four selector bits and are combined with them: D3DTA_TEXTURE |
// D3DTA_COMPLEMENT is 0x12, and masking with D3DTA_SELECTMASK gives back 2.
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

// The three filter families number their values differently, so they must not be interchanged: 2
// means linear for magnification and minification but point for mip, and anisotropic is 5 in one
// family and 3 in another.
constexpr DWORD D3DTFG_POINT = 1, D3DTFG_LINEAR = 2, D3DTFG_ANISOTROPIC = 5;
constexpr DWORD D3DTFN_POINT = 1, D3DTFN_LINEAR = 2, D3DTFN_ANISOTROPIC = 3;
constexpr DWORD D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3;
constexpr DWORD D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4;

// The type decides how many primitives a vertex count yields: six vertices make two triangles as a
// list, but four as a strip or a fan.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format: only pre-transformed vertices are drawn.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
// For D3DFVF_TLVERTEX, (0x1C4 & 0xF00) >> 8 = 1 coordinate set. With two floats in that set a
// vertex takes 16 + 4 + 4 + 8 = 32 bytes.
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4

// Draw flags.
constexpr DWORD D3DDP_WAIT = 0x1;
constexpr DWORD D3DDP_DONOTCLIP = 0x4;
constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x8;
constexpr DWORD D3DDP_DONOTLIGHT = 0x10;

// The clear bits combine, so one Clear2 call can reset colour and depth together.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX, dwY;
    DWORD dwWidth, dwHeight;
    D3DVALUE dvClipX, dvClipY;
    D3DVALUE dvClipWidth, dvClipHeight;
    D3DVALUE dvMinZ, dvMaxZ;
};

// Two corners, unlike the origin and size of D3DVIEWPORT2. The second corner is exclusive: 0, 0,
// 640, 480 covers 640 by 480 pixels.
struct D3DRECT {
    int32_t x1, y1, x2, y2;
};

// The size is given in vertices, not bytes; dwFVF supplies the bytes for each. A hundred
// D3DFVF_TLVERTEX vertices need 3200 bytes.
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwFVF;
    DWORD dwNumVertices;
};
constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD D3DVBCAPS_WRITEONLY = 0x10000;
// Shares its value with D3DDP_DONOTCLIP, which is a draw flag; the two are told apart only by the
// call they are passed to.
constexpr DWORD D3DDP_DONOTCLIPINFO = 0x4;  // CreateVertexBuffer flag: no clip information

struct IDirect3DDevice3;
struct IDirect3DViewport3;
struct IDirect3DVertexBuffer;

// The texture facet of a texture surface (QueryInterface(IID_IDirect3DTexture2) on it).
struct IDirect3DTexture2 : IUnknownShape {
protected:
    // Protected and not virtual, here and in the interfaces below, so deleting through an
    // interface pointer doesn't compile. References are given up with Release instead.
    ~IDirect3DTexture2() = default;
};

typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

struct IDirect3D3 : IUnknownShape {
    virtual HRESULT FindDevice(D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) = 0;
    // Takes a GUID rather than a device, so a caller can pick a depth format and attach the
    // z-buffer to its target before CreateDevice.
    virtual HRESULT EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT CreateDevice(const GUID& device, IDirectDrawSurface4* target, IDirect3DDevice3** result,
                                 void* outer) = 0;
    // The new viewport belongs to no device yet; AddViewport and then SetCurrentViewport put it to
    // use.
    virtual HRESULT CreateViewport(IDirect3DViewport3** viewport, void* outer) = 0;
    virtual HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* description, IDirect3DVertexBuffer** buffer,
                                       DWORD flags, void* outer) = 0;
    // Drops the GL copies of every managed texture; they load again from their surfaces on use.
    virtual HRESULT EvictManagedTextures() = 0;

protected:
    ~IDirect3D3() = default;
};

struct IDirect3DDevice3 : IUnknownShape {
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) = 0;
    // Answers whether the current stage states can be drawn in one pass (the profile's rules).
    virtual HRESULT ValidateDevice(DWORD* passes) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface4** target) = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) = 0;
    // The vertex data is untyped, so fvf alone tells how it is laid out and must match the
    // caller's structure. The count is of vertices, not primitives.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                  DWORD flags) = 0;
    // A quad drawn as a triangle list has a vertexCount of 4 and an indexCount of 6. Indices are
    // 16 bits wide, so they can't reach past vertex 65535.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                         WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, DWORD startVertex,
                                    DWORD vertexCount, DWORD flags) = 0;
    // There is no start vertex as in DrawPrimitiveVB; the indices themselves choose the part of
    // the buffer to draw.
    virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, WORD* indices,
                                           DWORD indexCount, DWORD flags) = 0;

protected:
    ~IDirect3DDevice3() = default;
};

struct IDirect3DViewport3 : IUnknownShape {
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    // Rectangles in screen pixels, clipped to the viewport. The viewport must be added to a device.
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z,
                           DWORD stencil) = 0;

protected:
    ~IDirect3DViewport3() = default;
};

struct IDirect3DVertexBuffer : IUnknownShape {
    // The memory handed out may be used only until Unlock, which should come before any draw from
    // the buffer.
    virtual HRESULT Lock(DWORD flags, void** memory, DWORD* size) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* description) = 0;

protected:
    ~IDirect3DVertexBuffer() = default;
};
