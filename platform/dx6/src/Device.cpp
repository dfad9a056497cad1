/*
 * Keeps the Direct3D states as plain arrays and turns them into GL state when something is drawn.
 * The setters store a value and mark what it affects: the program, the fixed-function state, the
 * framebuffer, the uniforms or a stage's sampler. The four draw calls pass checkDraw, make the
 * context current, bring indices into GL where there are any, and meet in draw, which calls
 * applyState to apply what is marked and then issues the GL call. The GL context is shared, so its
 * epoch is compared with the one left by the last draw, and a difference discards everything
 * remembered about GL. Vertices arrive already transformed, in pixels.
 */
#include "DrawCapture.h"
#include "Objects.h"

#include "dx6/StateChanges.h"

#include "yr_core/R_System.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>

#include <emmintrin.h>

namespace dx6 {
namespace {

// Pixel centres sit at integer coordinates. The geometry is moved up and left by a small,
// unequal amount so that no centre lies on an edge through integer points: the centre on a
// left or top edge falls inside, on a right or bottom edge outside (the top-left rule).
constexpr float kSampleOffsetX = 1.0f / 16.0f;
// Both offsets enter through the translation part of the scale uniform in applyState; vertex data
// is left as it came.
constexpr float kSampleOffsetY = 1.0f / 64.0f;

// Sets the size of the vertex layout: the sets occupy attributes 3 to 10 in applyLayout, and each
// takes two bits of the wrap flags.
constexpr unsigned kMaxTextureSets = 8;

// Counts read on every draw, in one line: device states set, and changes of which surfaces are
// lost (surfaceLossChanged).
struct alignas(16) Changes {
    // Two eight-byte counters aligned to sixteen bytes cannot straddle a cache line.
    std::atomic<uint64_t> states{0};
    std::atomic<uint64_t> surfaceLosses{0};
};
Changes g_changes;

// Relaxed order publishes the count and nothing else: a thread that sees a new value may not
// conclude that it also sees the states stored before it. Setters call this after an actual change
// of value, not for a repeated one.
void stateChanged()
{
    g_changes.states.fetch_add(1, std::memory_order_relaxed);
}

// The default stands for the triangle fan. checkDraw has already refused types outside the
// enumeration.
GLenum primitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// The table is indexed by the D3DCMP value, 1 to 8, with entry 0 as a filler: D3DCMP_LESSEQUAL, 4,
// gives GL_LEQUAL. Larger values let everything pass, which also keeps the lookup within the
// table.
GLenum compareFunction(DWORD value)
{
    static const GLenum functions[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value <= 8 ? functions[value] : GL_ALWAYS;
}

// The default covers D3DBLEND_ONE and everything without a GL factor of its own. The two BOTH
// factors set source and destination together, so applyFixedFunction handles them before it would
// call this for the source.
GLenum blendFactor(DWORD value)
{
    switch (value) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Unknown modes repeat, as D3DTADDRESS_WRAP does.
GLenum addressMode(DWORD value)
{
    switch (value) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// GL folds the minification and mip filters into one value. An anisotropic minification counts as
// linear here; its amount is a separate sampler parameter set in applySamplers. Without a mip
// filter the texture's base level alone is used.
GLenum minification(DWORD min, DWORD mip)
{
    const bool linear = min != D3DTFN_POINT;
    if (mip == D3DTFP_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == D3DTFP_LINEAR)
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

// Unpacks 0xAARRGGBB into red, green, blue, alpha between 0 and 1: 0x80FF0000 gives 1, 0, 0 and
// about 0.502.
void colourOf(D3DCOLOR colour, float out[4])
{
    out[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[3] = static_cast<float>(colour >> 24) / 255.0f;
}

// The lowest and highest of the indices, eight at a time: the compiler leaves a plain loop
// scalar, at seven instructions an index. SSE2 compares 16-bit words as signed only, so the
// values are moved by 0x8000 into that order and back.
void findRange(const WORD* indices, DWORD count, WORD& lowest, WORD& highest)
{
    // These starting values give way to any index. For an empty list they would be returned as
    // they are, lowest above highest, so the indexed draws return before they get here with a
    // count of zero.
    lowest = 0xFFFF;
    highest = 0;
    DWORD i = 0;
    if (count >= 8) {
        const __m128i bias = _mm_set1_epi16(INT16_MIN);
        __m128i low = _mm_set1_epi16(INT16_MAX), high = bias;
        for (; i + 8 <= count; i += 8) {
            // Flipping the top bit maps unsigned order onto signed order: 0x0000 becomes -32768
            // and 0xFFFF becomes 32767.
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
            low = _mm_min_epi16(low, v);
            high = _mm_max_epi16(high, v);
        }
        // Folds eight lanes to four, two and then one. The shifts bring zeros into the upper
        // lanes, which spoils those lanes but not the lower ones that the next fold uses; lane 0
        // ends up with the result of all eight.
        low = _mm_min_epi16(low, _mm_srli_si128(low, 8));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 8));
        low = _mm_min_epi16(low, _mm_srli_si128(low, 4));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 4));
        low = _mm_min_epi16(low, _mm_srli_si128(low, 2));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 2));
        // The extracted word comes back zero-extended, and flipping the top bit again restores the
        // unsigned index.
        lowest = static_cast<WORD>(_mm_extract_epi16(low, 0) ^ 0x8000);
        highest = static_cast<WORD>(_mm_extract_epi16(high, 0) ^ 0x8000);
    }
    // Takes the up to seven indices left over, or the whole list when it is shorter than eight.
    for (; i < count; ++i) {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
}

// Whether `held` holds the indices less the lowest, eight at a time.
bool holdsRebased(const WORD* indices, DWORD count, WORD lowest, const WORD* held)
{
    const __m128i base = _mm_set1_epi16(static_cast<short>(lowest));
    // Differences are gathered over all full blocks and examined once afterwards, which keeps the
    // loop free of branches.
    __m128i differ = _mm_setzero_si128();
    DWORD i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i rebased = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), base);
        differ = _mm_or_si128(differ, _mm_xor_si128(rebased, _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + i))));
    }
    // All sixteen bytes must be zero for the mask to be 0xFFFF. With fewer than eight indices no
    // block ran, so this starts out true and the loop below decides.
    bool same = _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
    for (; i < count && same; ++i)
        same = held[i] == static_cast<WORD>(indices[i] - lowest);
    return same;
}

// The indices less the lowest into both the copy kept and GL's buffer, eight at a time: one
// pass instead of writing the copy and then copying it.
void writeRebased(const WORD* indices, DWORD count, WORD lowest, WORD* held, WORD* target)
{
    const __m128i base = _mm_set1_epi16(static_cast<short>(lowest));
    DWORD i = 0;
    for (; i + 8 <= count; i += 8) {
        // With lowest 100, the indices 100, 101, 102, 102, 101, 103 are stored as 0, 1, 2, 2, 1,
        // 3. No lane can go below zero, because lowest is the smallest of the list.
        const __m128i rebased = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), base);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held + i), rebased);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), rebased);
    }
    for (; i < count; ++i)
        held[i] = target[i] = static_cast<WORD>(indices[i] - lowest);
}

// The count field in the format can hold more than eight sets, while the attributes and wrap flags
// are laid out for eight.
bool textureSetsOk(DWORD fvf)
{
    return ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) <= kMaxTextureSets;
}

}  // namespace

uint64_t deviceStateChanges()
{
    return g_changes.states.load(std::memory_order_relaxed);
}

// Has to be called whenever a surface becomes lost or is restored: checkDraw keeps the target's
// last answer until this count moves.
void surfaceLossChanged()
{
    g_changes.surfaceLosses.fetch_add(1, std::memory_order_relaxed);
}

DWORD vertexSize(DWORD fvf)
{
    // Zero means the format cannot be drawn, and checkDraw uses that as its test. Positions have
    // to be pre-transformed and no bits outside this set may be present. Position, diffuse,
    // specular and one coordinate set come to 16 + 4 + 4 + 8 = 32 bytes.
    constexpr DWORD known = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    if ((fvf & ~known) || !(fvf & D3DFVF_XYZRHW) || !textureSetsOk(fvf))
        return 0;
    return 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0) +
           8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

// Tells draw whether it can go without the depth clamp. Negative zero has its sign bit set and so
// counts as outside, which costs a clamp but changes no pixel. No vertices at all count as inside.
bool depthsInUnitRange(const unsigned char* vertices, DWORD stride, DWORD count)
{
    // As 32-bit integers the floats in [+0, 1] are those from 0 to 1's bits: a negative number
    // (and a NaN with its sign bit) has the sign bit, a value above 1 or any other NaN lies above
    // 1's bits. A lane's sign bit gathers both, four vertices a step.
    auto depth = [stride, z = vertices + 8](size_t vertex) {
        // Depth is the third float of the position, hence the start at byte 8. Copying the bits
        // makes no demand on the alignment of the caller's vertices.
        int32_t bits;
        std::memcpy(&bits, z + vertex * stride, sizeof bits);
        return _mm_cvtsi32_si128(bits);
    };
    // 1.0f is 0x3F800000 as an integer; 0.5f, 0x3F000000, compares below it and 2.0f, 0x40000000,
    // above.
    const __m128i one = _mm_set1_epi32(std::bit_cast<int32_t>(1.0f));
    __m128i outside = _mm_setzero_si128();
    auto gather = [&](__m128i v) { outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(v, one), v)); };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        gather(_mm_unpacklo_epi64(_mm_unpacklo_epi32(depth(i), depth(i + 1)),
                                  _mm_unpacklo_epi32(depth(i + 2), depth(i + 3))));
    // A leftover depth is loaded alone, and the three other lanes are zero, which lies inside the
    // range.
    for (; i < count; ++i)
        gather(depth(i));
    // The mask collects the four sign bits: set by the comparison for a value too large, or by the
    // value itself when negative.
    return _mm_movemask_ps(_mm_castsi128_ps(outside)) == 0;
}

// The initialisers build on one another: the context comes from the display, and the description
// and the program cache from the context's probe. The display parameter has been moved from, so
// m_gl reads the member. The active profile is read here, and ValidateDevice later checks against
// the description made with it.
Device::Device(std::shared_ptr<Display> display, Surface* target, bool software)
    : m_display(std::move(display)),
      m_gl(m_display->gl()),
      m_target(target),
      m_software(software),
      m_desc(makeDeviceDesc(m_gl->probe(), software, activeProfile())),
      m_programs(m_gl->probe().clipControl)
{
    // The device owns a reference to its target until SetRenderTarget replaces it or the
    // destructor runs. The target must be set before setDefaultStates, which asks it for a depth
    // buffer.
    m_target->AddRef();
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_streamBuffer);
    glGenBuffers(kIndexSlots, m_indexUse.buffer);
    glGenSamplers(D3DMAXSTAGES, m_samplers);
    setDefaultStates();
    // A new device starts from default states, so a caller comparing counts must not believe that
    // the states it set on an earlier device still hold.
    stateChanged();
}

Device::~Device()
{
    // Viewports may outlive the device through other references, so their back pointer is cleared
    // before the device's own reference goes.
    for (Viewport* viewport : m_viewports) {
        viewport->device = nullptr;
        viewport->Release();
    }
    for (Surface*& texture : m_textures)
        if (texture)
            texture->Release();
    m_target->Release();
    // GL names belong to a context, so the context has to be current before they are deleted.
    m_gl->makeCurrent();
    m_gl->touch();
    glDeleteSamplers(D3DMAXSTAGES, m_samplers);
    glDeleteBuffers(1, &m_streamBuffer);
    glDeleteBuffers(kIndexSlots, m_indexUse.buffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

// Writes the arrays directly, past the setters, so nothing is counted as changed here; the
// constructor counts once for the whole set.
void Device::setDefaultStates()
{
    DWORD* r = m_renderStates;
    r[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    // Depth testing starts enabled if the target has a depth buffer at this moment. A later
    // SetRenderTarget leaves the state as it is, and applyFixedFunction checks for the buffer
    // again.
    r[D3DRENDERSTATE_ZENABLE] = m_target->zBuffer() ? D3DZB_TRUE : D3DZB_FALSE;
    r[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    r[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    r[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    r[D3DRENDERSTATE_LASTPIXEL] = 1;
    r[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    r[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    r[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    r[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    r[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    r[D3DRENDERSTATE_SUBPIXEL] = 1;
    r[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage) {
        DWORD* s = m_stages[stage];
        // Stage 0 multiplies its texture with the current colour and takes the texture's alpha.
        // The others are disabled, and since a disabled stage ends the chain, stage 1 stops it
        // until the application enables it.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESS] = s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        s[D3DTSS_MINFILTER] = D3DTFN_POINT;
        s[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        s[D3DTSS_MAXANISOTROPY] = 1;
    }
}

// No interface can be reached from here; the output is still cleared so that the caller is not
// left with a stale pointer.
HRESULT Device::QueryInterface(const IID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Device::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software)
{
    // The real description goes to whichever of the two outputs matches this device's kind. The
    // other gets a structure with its size filled in and no capabilities.
    D3DDEVICEDESC none;
    std::memset(&none, 0, sizeof(none));
    none.dwSize = sizeof(none);
    if (hardware)
        *hardware = m_software ? none : m_desc;
    if (software)
        *software = m_software ? m_desc : none;
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    // Scenes do not nest. A lost target is refused here, and checkDraw tests for it again in case
    // it is lost during the scene.
    if (m_inScene)
        return D3DERR_SCENE_IN_SCENE;
    if (m_target->lost())
        return DDERR_SURFACELOST;
    m_inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!m_inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    m_inScene = false;
    m_gl->makeCurrent();
    // The target hears of the rendering once per scene, not per draw; clear, which works outside
    // scenes too, reports for itself.
    m_target->drawn();
    return D3D_OK;
}

namespace {

// The older interface's filter values as (minification, mip) filters of a stage.
constexpr DWORD kLegacyMinFilters[][2] = {
    {D3DTFN_POINT, D3DTFP_NONE},    // (none)
    {D3DTFN_POINT, D3DTFP_NONE},    // NEAREST
    {D3DTFN_LINEAR, D3DTFP_NONE},   // LINEAR
    {D3DTFN_POINT, D3DTFP_POINT},   // MIPNEAREST: point within the nearest level
    {D3DTFN_LINEAR, D3DTFP_POINT},  // MIPLINEAR: bilinear within the nearest level
    {D3DTFN_POINT, D3DTFP_LINEAR},  // LINEARMIPNEAREST: point within two levels, blended
    {D3DTFN_LINEAR, D3DTFP_LINEAR}, // LINEARMIPLINEAR
};

// These are the states applySamplers reads. D3DTSS_ADDRESS is absent because SetTextureStageState
// resolves it into U and V before asking.
bool isSamplerState(D3DTEXTURESTAGESTATETYPE state)
{
    switch (state) {
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
        return true;
    default:
        return false;
    }
}

// Wrap states affect which program is chosen and no fixed-function state, so SetRenderState leaves
// the latter alone for them.
bool isWrapState(D3DRENDERSTATETYPE state)
{
    return state >= D3DRENDERSTATE_WRAP0 && state <= D3DRENDERSTATE_WRAP7;
}

}  // namespace

// The older interface's texture states act on stage 0: they are written to and read from its
// stage states, never from a copy of their own, so that a stage state set since shows through.
bool Device::writesStageZero(D3DRENDERSTATETYPE state, DWORD value)
{
    // Returns true when the state belonged to stage 0 and has been dealt with, even if its value
    // was already set. The nested setters do the comparing, counting and marking.
    switch (state) {
    case D3DRENDERSTATE_TEXTUREMAG:
        // Anything but the nearest filter magnifies linearly, the mip variants included.
        SetTextureStageState(0, D3DTSS_MAGFILTER, value == D3DFILTER_NEAREST ? D3DTFG_POINT : D3DTFG_LINEAR);
        return true;
    case D3DRENDERSTATE_TEXTUREMIN: {
        // The older value carries two filters in one. Values past the end of the table are read as
        // nearest, so the index stays within it.
        const DWORD* filters = kLegacyMinFilters[value <= D3DFILTER_LINEARMIPLINEAR ? value : D3DFILTER_NEAREST];
        SetTextureStageState(0, D3DTSS_MINFILTER, filters[0]);
        SetTextureStageState(0, D3DTSS_MIPFILTER, filters[1]);
        return true;
    }
    case D3DRENDERSTATE_TEXTUREADDRESS:
        SetTextureStageState(0, D3DTSS_ADDRESS, value);
        return true;
    case D3DRENDERSTATE_TEXTUREADDRESSU:
        SetTextureStageState(0, D3DTSS_ADDRESSU, value);
        return true;
    case D3DRENDERSTATE_TEXTUREADDRESSV:
        SetTextureStageState(0, D3DTSS_ADDRESSV, value);
        return true;
    case D3DRENDERSTATE_MIPMAPLODBIAS:
        SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, value);
        return true;
    case D3DRENDERSTATE_ANISOTROPY:
        SetTextureStageState(0, D3DTSS_MAXANISOTROPY, value);
        return true;
    // The older wrapping flags are coordinate set 0's.
    case D3DRENDERSTATE_WRAPU:
    case D3DRENDERSTATE_WRAPV: {
        // Changes one bit of set 0's flags and keeps the other: switching U on while V is set
        // leaves both. The nested call uses D3DRENDERSTATE_WRAP0, which this switch does not
        // handle, so it goes no deeper.
        const DWORD bit = state == D3DRENDERSTATE_WRAPU ? D3DWRAP_U : D3DWRAP_V;
        const DWORD wrap0 = m_renderStates[D3DRENDERSTATE_WRAP0];
        SetRenderState(D3DRENDERSTATE_WRAP0, value ? wrap0 | bit : wrap0 & ~bit);
        return true;
    }
    default:
        return false;
    }
}

// The reverse of writesStageZero. States that do not belong to stage 0 come straight from the
// render states, so the caller must have checked the index.
DWORD Device::readStageZero(D3DRENDERSTATETYPE state) const
{
    const DWORD* stage0 = m_stages[0];
    switch (state) {
    case D3DRENDERSTATE_TEXTUREMAG:
        return stage0[D3DTSS_MAGFILTER] == D3DTFG_POINT ? D3DFILTER_NEAREST : D3DFILTER_LINEAR;
    case D3DRENDERSTATE_TEXTUREMIN: {
        // The older interface has no anisotropic minification, so it reads back as linear.
        const DWORD min = stage0[D3DTSS_MINFILTER] == D3DTFN_POINT ? D3DTFN_POINT : D3DTFN_LINEAR;
        // Searches the table the writer uses, from its first real entry. The six entries cover
        // both minifications with each of the three mip filters, so the fallback is reached only
        // for an unknown mip value.
        for (DWORD value = D3DFILTER_NEAREST; value <= D3DFILTER_LINEARMIPLINEAR; ++value)
            if (kLegacyMinFilters[value][0] == min && kLegacyMinFilters[value][1] == stage0[D3DTSS_MIPFILTER])
                return value;
        return D3DFILTER_NEAREST;
    }
    case D3DRENDERSTATE_TEXTUREADDRESS:
    // A single address value cannot express two directions, so the U mode answers for both.
    case D3DRENDERSTATE_TEXTUREADDRESSU:
        return stage0[D3DTSS_ADDRESSU];
    case D3DRENDERSTATE_TEXTUREADDRESSV:
        return stage0[D3DTSS_ADDRESSV];
    case D3DRENDERSTATE_MIPMAPLODBIAS:
        return stage0[D3DTSS_MIPMAPLODBIAS];
    case D3DRENDERSTATE_ANISOTROPY:
        return stage0[D3DTSS_MAXANISOTROPY];
    case D3DRENDERSTATE_WRAPU:
        return (m_renderStates[D3DRENDERSTATE_WRAP0] & D3DWRAP_U) != 0;
    case D3DRENDERSTATE_WRAPV:
        return (m_renderStates[D3DRENDERSTATE_WRAP0] & D3DWRAP_V) != 0;
    default:
        return m_renderStates[state];
    }
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= D3DRENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    // The older texture states are diverted before the comparison, because their slots in
    // m_renderStates are not kept up to date. An unchanged value returns here without marking
    // anything.
    if (writesStageZero(state, value) || m_renderStates[state] == value)
        return D3D_OK;
    m_renderStates[state] = value;
    stateChanged();
    switch (state) {
    // These three are uniforms, not part of a program's key. Raising the serial makes each program
    // upload them again the next time it is used.
    case D3DRENDERSTATE_TEXTUREFACTOR:
    case D3DRENDERSTATE_FOGCOLOR:
    case D3DRENDERSTATE_ALPHAREF:
        ++m_uniformSerial;
        break;
    default:
        // Everything else may alter the program key or the fixed-function state. Marking the
        // program costs a lookup at the next draw, and if the key finds the same program nothing
        // is bound.
        m_programDirty = true;
        if (!isWrapState(state))
            m_fixedDirty = true;
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (state >= D3DRENDERSTATE_COUNT || !value)
        return DDERR_INVALIDPARAMS;
    *value = readStageZero(state);
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (stage >= D3DMAXSTAGES || state >= D3DTSS_COUNT || state == 0)
        return DDERR_INVALIDPARAMS;
    DWORD* s = m_stages[stage];
    if (state == D3DTSS_ADDRESS) {
        // Both directions at once: unchanged when both already hold the value.
        if (s[D3DTSS_ADDRESSU] == value && s[D3DTSS_ADDRESSV] == value)
            return D3D_OK;
        // The combined state's own slot is left untouched: GetTextureStageState reads the U mode
        // in its place.
        s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = value;
        m_staleSamplers |= 1u << stage;
        stateChanged();
        return D3D_OK;
    }
    if (s[state] == value)
        return D3D_OK;
    s[state] = value;
    stateChanged();
    switch (state) {
    // These go into programKey, so the next draw must look its program up again.
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXCOORDINDEX:
        m_programDirty = true;
        break;
    // The bump matrix is a uniform, so a new value needs an upload but no other program.
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
        ++m_uniformSerial;
        break;
    // A state in none of these groups is stored and counted, without marking any GL state.
    default:
        if (isSamplerState(state))
            m_staleSamplers |= 1u << stage;
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value)
{
    if (stage >= D3DMAXSTAGES || state >= D3DTSS_COUNT || !value)
        return DDERR_INVALIDPARAMS;
    *value = m_stages[stage][state == D3DTSS_ADDRESS ? D3DTSS_ADDRESSU : state];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture2* texture)
{
    if (stage >= D3DMAXSTAGES)
        return DDERR_INVALIDPARAMS;
    Surface* surface = texture ? Surface::from(texture) : nullptr;
    // The texture held passed the display check when it was set: most draws set the same one
    // again, and leaving its surface untouched spares a cache miss a stage.
    if (surface == m_textures[stage])
        return D3D_OK;
    if (surface && surface->display() != m_display)
        return DDERR_INVALIDPARAMS;
    // Only whether a stage has a texture, and whether its values are signed, reach the program;
    // samplers do not depend on it.
    const unsigned signedBit = surface && surface->format()->bump ? 1u << stage : 0u;
    // Replacing one ordinary texture with another leaves the program alone; bindTextures notices
    // the different GL name at the next draw. Adding or removing a texture, or swapping a signed
    // one for an unsigned one, changes the key.
    if (!surface != !m_textures[stage] || signedBit != (m_signedTextures & (1u << stage)))
        m_programDirty = true;
    m_signedTextures = (m_signedTextures & ~(1u << stage)) | signedBit;
    // The device holds one reference for each stage's texture, and takes the new one before it
    // gives up the old. Texture changes are not counted as state changes, so an unchanged
    // deviceStateChanges says nothing about them.
    if (surface)
        surface->AddRef();
    if (m_textures[stage])
        m_textures[stage]->Release();
    m_textures[stage] = surface;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DTexture2** texture)
{
    if (stage >= D3DMAXSTAGES || !texture)
        return DDERR_INVALIDPARAMS;
    *texture = m_textures[stage];
    // The caller receives a reference of its own to release. An empty stage gives a null pointer
    // and still succeeds.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

bool Device::stageTextured(DWORD stage) const
{
    return m_textures[stage] != nullptr;
}

// Sorts the bound textures into none, signed or colour and leaves the rules to validateStages, so
// the answer follows the description the application was given. An accepted setup takes a single
// pass.
HRESULT Device::ValidateDevice(DWORD* passes)
{
    StageTexture textures[D3DMAXSTAGES];
    for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
        textures[stage] = !m_textures[stage]                ? StageTexture::None
                          : m_textures[stage]->format()->bump ? StageTexture::DuDv
                                                              : StageTexture::Colour;
    const HRESULT result = validateStages(m_desc, m_stages, textures);
    if (passes)
        *passes = SUCCEEDED(result) ? 1 : 0;
    return result;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    unsigned count = 0;
    const PixelFormatInfo* formats = textureFormats(count);
    for (unsigned i = 0; i < count; ++i) {
        // Each call gets a fresh structure, so whatever the callback writes into it does not reach
        // the next one. A callback that returns 0 ends the enumeration, which still counts as
        // success.
        DDPIXELFORMAT format = describe(formats[i]);
        if (callback(&format, context) == 0)
            break;
    }
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirectDrawSurface4* target, DWORD)
{
    Surface* surface = target ? Surface::from(target) : nullptr;
    if (!surface || surface->kind() != Surface::Kind::Colour || surface->display() != m_display)
        return DDERR_INVALIDPARAMS;
    // The new target is referenced before the old one is released, so setting the current target
    // again cannot drop its last reference in between.
    surface->AddRef();
    m_target->Release();
    m_target = surface;
    // No count of losses reaches this value in practice, so the next checkDraw asks the new target
    // whether it is lost.
    m_lossesSeen = ~uint64_t{0};
    // The target decides more than the framebuffer: whether there is a depth buffer to test, and,
    // through its pixel format, the dithering and unused-alpha flags of the program key.
    m_framebufferDirty = m_fixedDirty = m_programDirty = true;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirectDrawSurface4** target)
{
    if (!target)
        return DDERR_INVALIDPARAMS;
    // The caller receives its own reference and has to release it.
    m_target->AddRef();
    *target = m_target;
    return D3D_OK;
}

HRESULT Device::AddViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = viewport ? Viewport::from(viewport) : nullptr;
    // A viewport belongs to one device at a time, so one already attached is refused, even when
    // attached to this device. The list owns a reference until DeleteViewport or the destructor.
    if (!v || v->device)
        return DDERR_INVALIDPARAMS;
    v->AddRef();
    v->device = this;
    m_viewports.push_back(v);
    return D3D_OK;
}

HRESULT Device::DeleteViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = viewport ? Viewport::from(viewport) : nullptr;
    // A null viewport is not in the list and is refused along with those of other devices.
    auto it = std::find(m_viewports.begin(), m_viewports.end(), v);
    if (it == m_viewports.end())
        return DDERR_INVALIDPARAMS;
    m_viewports.erase(it);
    // The current viewport is a plain pointer kept alive by the list's reference, so it must be
    // forgotten before that reference is released.
    if (m_currentViewport == v)
        m_currentViewport = nullptr;
    v->device = nullptr;
    v->Release();
    return D3D_OK;
}

HRESULT Device::SetCurrentViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = viewport ? Viewport::from(viewport) : nullptr;
    // Requiring this device as the owner ensures that the viewport is in the list, which keeps it
    // alive while current. It must also have been given its data, which applyFramebuffer reads
    // without asking.
    if (!v || v->device != this || !v->hasData())
        return DDERR_INVALIDPARAMS;
    m_currentViewport = v;
    m_framebufferDirty = true;
    return D3D_OK;
}

HRESULT Device::GetCurrentViewport(IDirect3DViewport3** viewport)
{
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    *viewport = m_currentViewport;
    // With no current viewport the output is set to null and the call fails, unlike GetTexture,
    // where an empty stage succeeds.
    if (!m_currentViewport)
        return DDERR_NOTFOUND;
    m_currentViewport->AddRef();
    return D3D_OK;
}

void Device::viewportChanged(const Viewport* viewport)
{
    // A viewport that is not current can be ignored: SetCurrentViewport marks the framebuffer
    // itself when it is chosen.
    if (viewport == m_currentViewport)
        m_framebufferDirty = true;
}

HRESULT Device::clear(const Viewport& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                      float z)
{
    if (count && !rects)
        return DDERR_INVALIDPARAMS;
    if (m_target->lost())
        return DDERR_SURFACELOST;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && m_target->zBuffer())
        mask |= GL_DEPTH_BUFFER_BIT;
    // Nothing to clear is a success that leaves GL alone. Zero rectangles clear nothing; they do
    // not stand for the whole viewport.
    if (!mask || !count)
        return D3D_OK;
    m_gl->makeCurrent();
    // The clear changes only what these two groups apply again.
    m_framebufferDirty = m_fixedDirty = true;
    const D3DVIEWPORT2& v = viewport.data();
    const int32_t left = static_cast<int32_t>(v.dwX), top = static_cast<int32_t>(v.dwY);
    // The viewport is cut to the target's size here, and each rectangle is then cut to the result.
    const int32_t right = std::min(left + static_cast<int32_t>(v.dwWidth), static_cast<int32_t>(m_target->width()));
    const int32_t bottom = std::min(top + static_cast<int32_t>(v.dwHeight), static_cast<int32_t>(m_target->height()));
    glBindFramebuffer(GL_FRAMEBUFFER, m_target->framebuffer());
    glDisable(GL_DITHER);  // a clear writes the colour exactly
    // GL's clears obey the colour and depth masks and the scissor. The last draw may have switched
    // depth writes off, and the depth buffer would then keep its contents.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    float c[4];
    colourOf(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    for (DWORD i = 0; i < count; ++i) {
        // On a 640 pixel wide target with a viewport covering it, a rectangle from 600 to 700 is
        // cleared from 600 to 640, a width of 40. Rows are passed on without flipping: row 0 in GL
        // is the top of the target.
        const int32_t x1 = std::max(rects[i].x1, left), y1 = std::max(rects[i].y1, top);
        const int32_t x2 = std::min(rects[i].x2, right), y2 = std::min(rects[i].y2, bottom);
        // A rectangle outside the viewport, or one whose edges are reversed, comes out empty and
        // is skipped; its negative size would be a GL error.
        if (x1 >= x2 || y1 >= y2)
            continue;
        setScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    m_target->drawn();
    return D3D_OK;
}

// Both clear and applyFramebuffer go through here. The scissor test is left on or off afterwards,
// which is why clear marks the framebuffer for the next draw.
void Device::setScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The software rasteriser clears and draws whole tiles faster without a scissor.
    if (x <= 0 && y <= 0 && x + width >= static_cast<GLint>(m_target->width()) &&
        y + height >= static_cast<GLint>(m_target->height())) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

bool Device::targetHas565() const
{
    return m_target->format() && m_target->format()->targetFormat == GL_RGB565;
}

// Lets the program leave alpha out when nothing can observe it: the target stores none, no alpha
// test reads it, and blending is off or uses no factor built from source alpha. The test looks at
// the first two conditions together and returns false if the format is unknown.
bool Device::fragmentAlphaUnused() const
{
    const DWORD* r = m_renderStates;
    if (!m_target->format() || m_target->format()->hasAlpha() || r[D3DRENDERSTATE_ALPHATESTENABLE])
        return false;
    if (!r[D3DRENDERSTATE_ALPHABLENDENABLE])
        return true;
    // The two BOTH factors are built from source alpha as well, so they count although they name
    // no single factor.
    auto readsSourceAlpha = [](DWORD factor) {
        return factor == D3DBLEND_SRCALPHA || factor == D3DBLEND_INVSRCALPHA || factor == D3DBLEND_SRCALPHASAT ||
               factor == D3DBLEND_BOTHSRCALPHA || factor == D3DBLEND_BOTHINVSRCALPHA;
    };
    return !readsSourceAlpha(r[D3DRENDERSTATE_SRCBLEND]) && !readsSourceAlpha(r[D3DRENDERSTATE_DESTBLEND]);
}

// Packs everything that shapes the generated program into a small value for the cache. A state
// that influences the program has to appear here and also set m_programDirty when it changes, or
// draws would go on with a program made for the old value.
ProgramKey Device::programKey(DWORD fvf, D3DPRIMITIVETYPE type, uint32_t wrap) const
{
    ProgramKey key;
    for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage) {
        const DWORD* s = m_stages[stage];
        // Stages from the first disabled one on are left out, so leftovers in them do not produce
        // separate programs.
        if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        // The operation takes bits 0 to 7, the arguments 8 to 15 and 16 to 23, the textured flag
        // bit 24 and the coordinate set bits 25 to 27, with a flag for signed textures. The masks
        // keep an oversized state from spilling into its neighbours.
        key.stages[stage][0] = (s[D3DTSS_COLOROP] & 0xFF) | (s[D3DTSS_COLORARG1] & 0xFF) << 8 |
                               (s[D3DTSS_COLORARG2] & 0xFF) << 16 | (stageTextured(stage) ? 1u << 24 : 0u) |
                               (s[D3DTSS_TEXCOORDINDEX] & 7) << 25 |
                               (m_signedTextures & (1u << stage) ? ProgramKey::kSignedTexture : 0u);
        key.stages[stage][1] = (s[D3DTSS_ALPHAOP] & 0xFF) | (s[D3DTSS_ALPHAARG1] & 0xFF) << 8 |
                               (s[D3DTSS_ALPHAARG2] & 0xFF) << 16;
    }
    const DWORD* r = m_renderStates;
    const unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    key.wrap = wrap;
    // The line flag is set only when wrapping is needed, so otherwise lines share their programs
    // with the other primitives.
    if (wrap && (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP))
        key.flags |= ProgramKey::kLines;
    // The low bits hold the number of coordinate sets and bits 8 to 11 the alpha function:
    // D3DCMP_LESSEQUAL, 4, adds 0x400. Zero there means no alpha test. Dithering counts only for a
    // 565 target, so elsewhere switching it does not multiply programs.
    key.flags |= sets | (r[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? ProgramKey::kFlat : 0u) |
                (r[D3DRENDERSTATE_SPECULARENABLE] ? ProgramKey::kSpecular : 0u) |
                (r[D3DRENDERSTATE_FOGENABLE] ? ProgramKey::kFog : 0u) |
                (r[D3DRENDERSTATE_DITHERENABLE] && targetHas565() ? ProgramKey::kDither565 : 0u) |
                (r[D3DRENDERSTATE_ALPHATESTENABLE] ? (r[D3DRENDERSTATE_ALPHAFUNC] & 0xF) << 8 : 0u) |
                (fragmentAlphaUnused() ? ProgramKey::kAlphaUnused : 0u);
    return key;
}

uint32_t Device::wrapNeeded(DWORD fvf, D3DPRIMITIVETYPE type, const Corners& corners) const
{
    // Wrapping joins a primitive's corners; points have none to join.
    const unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Collects two bits a set, u then v: wrapping set 1 in v alone gives 2 << 2 = 8. These are the
    // flags asked for; the rest of the method keeps those that some primitive needs, meaning that
    // its corners lie half a turn or more apart. Corners at 0.9 and 0.1 do, being 0.8 apart, and
    // corners at 0.2 and 0.4 do not.
    uint32_t wrap = 0;
    if (type != D3DPT_POINTLIST)
        for (unsigned set = 0; set < sets; ++set)
            wrap |= (m_renderStates[D3DRENDERSTATE_WRAP0 + set] & (D3DWRAP_U | D3DWRAP_V)) << (2 * set);
    if (!wrap)
        return 0;
    // Flag bit b stands for the float at coordinates + 4 b: u and v of each set in turn. Four
    // flags (two sets) are tested at once; min and max keep std::min and std::max's operand order,
    // so a NaN coordinate counts as it did one float at a time.
    const DWORD stride = vertexSize(fvf);
    // The first coordinate set follows the position and whichever colours the format has, between
    // 16 and 24 bytes in.
    const DWORD coordinates = 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0);
    const unsigned floats = 2 * sets;
    const __m128 halfTurn = _mm_set1_ps(0.5f);
    // The common case, a triangle list wrapping within its first two sets: the four floats lie
    // together, and the triangles' flags gather in a register, looked at every 32 triangles for
    // the early end. The same answer as the general loop below, at a fraction of its work.
    if (type == D3DPT_TRIANGLELIST && floats >= 4 && !(wrap >> 4)) {
        // Four floats from here are the u and v of sets 0 and 1. The condition above requires at
        // least two sets, so a sixteen-byte load stays within its vertex.
        const unsigned char* chunk = corners.vertices + coordinates;
        // The vertex lookup is a parameter so that the choice between indexed and plain drawing is
        // made once, outside the loop.
        auto scan = [&](auto vertexOf) {
            auto load = [&](DWORD corner) {
                return _mm_loadu_ps(reinterpret_cast<const float*>(chunk + static_cast<size_t>(vertexOf(corner)) * stride));
            };
            // The division drops an incomplete last triangle, which GL does not draw either.
            const DWORD triangles = corners.count / 3;
            __m128 apart = _mm_setzero_ps();
            for (DWORD t = 0; t < triangles;) {
                for (const DWORD end = std::min(triangles, t + 32); t < end; ++t) {
                    const __m128 a = load(3 * t), b = load(3 * t + 1), c = load(3 * t + 2);
                    const __m128 low = _mm_min_ps(c, _mm_min_ps(b, a)), high = _mm_max_ps(c, _mm_max_ps(b, a));
                    apart = _mm_or_ps(apart, _mm_cmpge_ps(_mm_sub_ps(high, low), halfTurn));
                }
                // Leaves once every flag asked for has been found; later triangles could add
                // nothing.
                if ((static_cast<uint32_t>(_mm_movemask_ps(apart)) & wrap) == wrap)
                    break;
            }
            return static_cast<uint32_t>(_mm_movemask_ps(apart)) & wrap;
        };
        return corners.indices ? scan([&](DWORD corner) { return corners.indices[corner]; })
                               : scan([&](DWORD corner) { return corners.first + corner; });
    }
    uint32_t needed = 0;
    // True once every flag is needed: the rest of the draw cannot change the answer.
    auto primitive = [&](std::initializer_list<DWORD> at) {
        for (unsigned first = 0; first < floats; first += 4) {
            // The flags of this group of four that are asked for and still unanswered, moved down
            // to bits 0 to 3. With wrapping on set 2 alone, wrap is 0x30: the group at 0 is
            // skipped and the group at 4 gives 3.
            const uint32_t open = ((wrap & ~needed) >> first) & 0xFu;
            if (!open)
                continue;
            // The chunk's floats of a corner: two when it holds the last set alone, so that no
            // read passes the vertex.
            auto load = [&](DWORD corner) {
                const DWORD vertex = corners.indices ? corners.indices[corner] : corners.first + corner;
                const unsigned char* p = corners.vertices + static_cast<size_t>(vertex) * stride + coordinates + 4 * first;
                // With three sets there are six floats, and the group at 4 has two left. The
                // eight-byte load fills the other two lanes with zeros, whose spread is 0, so they
                // raise no flag.
                return floats - first >= 4 ? _mm_loadu_ps(reinterpret_cast<const float*>(p))
                                           : _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
            };
            __m128 low = load(*at.begin()), high = low;
            for (DWORD corner : at) {
                const __m128 v = load(corner);
                low = _mm_min_ps(v, low);
                high = _mm_max_ps(v, high);
            }
            const auto apart = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpge_ps(_mm_sub_ps(high, low), halfTurn)));
            // Moves the group's flags back to their place in the whole word.
            needed |= (apart & open) << first;
        }
        return needed == wrap;
    };
    // The loops compare i + 1 or i + 2 with the count instead of subtracting from it, so a count
    // below a full primitive runs no step and cannot wrap around.
    const DWORD n = corners.count;
    switch (type) {
    case D3DPT_LINELIST:
        for (DWORD i = 0; i + 1 < n; i += 2)
            if (primitive({i, i + 1}))
                break;
        break;
    case D3DPT_LINESTRIP:
        for (DWORD i = 0; i + 1 < n; ++i)
            if (primitive({i, i + 1}))
                break;
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every second triangle of a strip has its winding reversed, but the spread of its corners
        // does not depend on their order.
        for (DWORD i = 0; i + 2 < n; ++i)
            if (primitive({i, i + 1, i + 2}))
                break;
        break;
    case D3DPT_TRIANGLEFAN:
        // All triangles of a fan share corner 0, so the loop starts at 1 and pairs neighbouring
        // corners with it.
        for (DWORD i = 1; i + 1 < n; ++i)
            if (primitive({0, i, i + 1}))
                break;
        break;
    // Reached by the triangle lists that the faster scan does not take: those with a single
    // coordinate set, or with wrapping on set 2 or higher.
    default:
        for (DWORD i = 0; i + 2 < n; i += 3)
            if (primitive({i, i + 1, i + 2}))
                break;
        break;
    }
    return needed;
}

void Device::applyFramebuffer()
{
    const GLsizei width = static_cast<GLsizei>(m_target->width()), height = static_cast<GLsizei>(m_target->height());
    glBindFramebuffer(GL_FRAMEBUFFER, m_target->framebuffer());
    // The GL viewport covers the whole target because the scale uniform maps target pixels to clip
    // space; the Direct3D viewport becomes a scissor instead.
    glViewport(0, 0, width, height);
    // Pre-transformed vertices ignore the viewport's placement; it only clips.
    if (m_currentViewport) {
        const D3DVIEWPORT2& v = m_currentViewport->data();
        setScissor(static_cast<GLint>(v.dwX), static_cast<GLint>(v.dwY), static_cast<GLsizei>(v.dwWidth),
                   static_cast<GLsizei>(v.dwHeight));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // The scale uniform is derived from the target's size, so each program has to receive it
    // again. This must run before applyState compares the serials.
    ++m_uniformSerial;
    m_framebufferDirty = false;
}

void Device::applyFixedFunction()
{
    const DWORD* r = m_renderStates;
    // Both the state and an actual depth buffer are needed. With the test disabled GL writes no
    // depth either, so the depth mask can be left as it is.
    const bool depth = r[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE && m_target->zBuffer();
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(compareFunction(r[D3DRENDERSTATE_ZFUNC]));
        glDepthMask(r[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Writes the remembered value again, since other users of the context may have changed GL's.
    // applyDepthClamp relies on the two agreeing when it skips a call.
    m_depthClamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
    // The program cache was made with the same probe value, so the depth range its programs write
    // and the range GL expects have to be switched together.
    if (m_gl->probe().clipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    if (r[D3DRENDERSTATE_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        const DWORD source = r[D3DRENDERSTATE_SRCBLEND];
        // These two source factors set both sides of the blend, and the destination state is
        // ignored.
        if (source == D3DBLEND_BOTHSRCALPHA)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else if (source == D3DBLEND_BOTHINVSRCALPHA)
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        else
            glBlendFunc(blendFactor(source), blendFactor(r[D3DRENDERSTATE_DESTBLEND]));
    } else {
        glDisable(GL_BLEND);
    }
    // On screen with y down, clockwise is what GL's window coordinates call counter-clockwise.
    const DWORD cull = r[D3DRENDERSTATE_CULLMODE];
    // GL_CCW is declared the front, which is clockwise on screen, so culling clockwise faces means
    // culling the front ones. Any other value disables culling.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    const DWORD fill = r[D3DRENDERSTATE_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    // Dithering is the programs' (GL's own may be ignored, as the software rasteriser does).
    glDisable(GL_DITHER);
    // Flat shading takes the first vertex's colours; any other convention costs the software
    // rasteriser its fast vertex path, so it is asked for only when it matters.
    glProvokingVertex(r[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? GL_FIRST_VERTEX_CONVENTION
                                                                   : GL_LAST_VERTEX_CONVENTION);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_fixedDirty = false;
}

// Depth is clamped, never clipped: pre-transformed vertices are drawn as given. A draw whose
// depths all lie in [0, 1] goes without the clamp: the vertex program puts such a depth within
// the near and far planes (z * w between 0 and w, or 2z - 1 times w between -w and w, rounded
// toward neither outside), so nothing is clipped there, and the rasteriser keeps a fragment's
// depth within [0, 1] for every depth format whether clamped or not. Its pixels are the same;
// the software rasteriser's fragments skip the clamp to the viewport's depth range.
void Device::applyDepthClamp(bool clamp)
{
    // draw calls this after applyState, so any rewrite of the remembered value in
    // applyFixedFunction has happened and this comparison has the last word.
    if (clamp == m_depthClamp)
        return;
    clamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
    m_depthClamp = clamp;
}

void Device::applySamplers()
{
    const float maxAnisotropy = m_gl->probe().maxAnisotropy;
    // Only the stages the program samples; the others keep their mark until they are enabled.
    for (DWORD stage = 0; stage < D3DMAXSTAGES && m_stages[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage) {
        // The mark outlives a period of being disabled: a nonzero m_staleSamplers brings
        // applyState back here, and the stage is written once it is part of the chain again.
        if (!(m_staleSamplers & (1u << stage)))
            continue;
        const DWORD* s = m_stages[stage];
        const GLuint sampler = m_samplers[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[D3DTSS_MAGFILTER] == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            static_cast<GLint>(minification(s[D3DTSS_MINFILTER], s[D3DTSS_MIPFILTER])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(s[D3DTSS_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(s[D3DTSS_ADDRESSV])));
        float border[4];
        colourOf(s[D3DTSS_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        // A signed whole number of levels, as the drivers write it (the float converted to an integer).
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS,
                            static_cast<float>(static_cast<int32_t>(s[D3DTSS_MIPMAPLODBIAS])));
        // The largest mip level allowed becomes the lowest level of detail: 0 permits all levels,
        // and 2 keeps levels 0 and 1 from being used.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DTSS_MAXMIPLEVEL]));
        // A probed maximum of 0 leaves the parameter alone.
        if (maxAnisotropy > 0.0f) {
            const bool anisotropic = s[D3DTSS_MAGFILTER] == D3DTFG_ANISOTROPIC || s[D3DTSS_MINFILTER] == D3DTFN_ANISOTROPIC;
            // The state is limited to what GL offers: 16 on a device with a maximum of 8 gives 8.
            // Without an anisotropic filter 1 is written, which removes an amount left by an
            // earlier setting.
            const float amount = anisotropic ? std::clamp(static_cast<float>(s[D3DTSS_MAXANISOTROPY]), 1.0f, maxAnisotropy)
                                             : 1.0f;
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, amount);
        }
        m_staleSamplers &= ~(1u << stage);
    }
}

void Device::bindTextures()
{
    // Textures: loaded again when their memory changed, bound where the binding moved. Loading
    // one may evict another (a texture budget) and GL may hand a freed name out again, so after
    // any load every stage is bound once more.
    for (int pass = 0; pass < 2; ++pass) {
        // Notes the epoch so that a load made by bindableTexture shows as a change. If it stays
        // the same, one pass is enough.
        const unsigned before = m_gl->epoch();
        for (DWORD stage = 0; stage < D3DMAXSTAGES && m_stages[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stage) {
            if (!m_textures[stage])
                continue;
            const GLuint texture = m_textures[stage]->bindableTexture();
            // Once something was loaded in this pass, the remembered names no longer prove
            // anything, so the remaining stages are bound whatever their names.
            if (texture != m_boundTextures[stage] || m_gl->epoch() != before) {
                glActiveTexture(GL_TEXTURE0 + stage);
                glBindTexture(GL_TEXTURE_2D, texture);
                m_boundTextures[stage] = texture;
            }
        }
        if (m_gl->epoch() == before)
            break;
        // The value stands for no known binding, so the second pass binds each textured stage,
        // including those that came before the load.
        for (GLuint& texture : m_boundTextures)
            texture = ~0u;
    }
}

void Device::applyState(DWORD fvf, D3DPRIMITIVETYPE type, uint32_t wrap)
{
    // The epoch stored at the end of the last applyState no longer matches, so GL has been used
    // for something else since. Everything remembered about it is dropped and applied afresh.
    if (m_gl->epoch() != m_epoch) {
        m_programDirty = m_fixedDirty = m_framebufferDirty = true;
        // Clearing the layout memory makes applyLayout set the attributes again, along with the
        // constant colours that stand in for missing ones.
        m_layoutBuffer = ~0u;
        m_layoutFvf = ~0u;
        m_program = nullptr;
        for (GLuint& texture : m_boundTextures)
            texture = ~0u;
        for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
            glBindSampler(stage, m_samplers[stage]);
    }
    // The framebuffer comes first because it raises the uniform serial, which is compared further
    // down in this same call.
    if (m_framebufferDirty)
        applyFramebuffer();
    if (m_fixedDirty)
        applyFixedFunction();
    // A program also depends on the vertex format, the primitive type and the wrapping found for
    // this draw, none of which has a dirty mark. While there is no program the lookup is repeated
    // at each draw.
    if (m_programDirty || fvf != m_programFvf || type != m_programPrimitive || wrap != m_programWrap || !m_program) {
        Program* program = m_programs.get(programKey(fvf, type, wrap));
        // A failed lookup binds program 0, and draw then gives up with an error before drawing.
        if (program != m_program || !m_program)
            glUseProgram(program ? program->id : 0);
        m_program = program;
        m_programFvf = fvf;
        m_programPrimitive = type;
        m_programWrap = wrap;
        m_programDirty = false;
    }
    // Uniform values live in each GL program, so each remembers the serial it was last filled for.
    // Returning to one that is up to date uploads nothing.
    if (m_program && m_program->serial != m_uniformSerial) {
        const float width = static_cast<float>(m_target->width()), height = static_cast<float>(m_target->height());
        // Maps pixels to clip space. At a width of 640, x = 0 becomes 0.4375 * 2 / 640 - 1, which
        // GL's viewport turns back into 0.4375: the pixel centre at 0.5 less the offset of 1/16.
        glUniform4f(m_program->scale, 2.0f / width, 2.0f / height, (0.5f - kSampleOffsetX) * 2.0f / width - 1.0f,
                    (0.5f - kSampleOffsetY) * 2.0f / height - 1.0f);
        float colour[4];
        colourOf(m_renderStates[D3DRENDERSTATE_TEXTUREFACTOR], colour);
        glUniform4fv(m_program->factor, 1, colour);
        colourOf(m_renderStates[D3DRENDERSTATE_FOGCOLOR], colour);
        glUniform4fv(m_program->fogColour, 1, colour);
        // The low byte alone counts: 0x80 gives about 0.502.
        glUniform1f(m_program->alphaRef, static_cast<float>(m_renderStates[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f);
        // A negative location marks a stage whose program has no bump matrix.
        for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
            if (m_program->bumpMatrix[stage] >= 0) {
                // The states are DWORDs that hold the bits of floats, so they are reinterpreted,
                // not converted.
                const DWORD* st = m_stages[stage];
                glUniform4f(m_program->bumpMatrix[stage], std::bit_cast<float>(st[D3DTSS_BUMPENVMAT00]),
                            std::bit_cast<float>(st[D3DTSS_BUMPENVMAT01]), std::bit_cast<float>(st[D3DTSS_BUMPENVMAT10]),
                            std::bit_cast<float>(st[D3DTSS_BUMPENVMAT11]));
            }
        m_program->serial = m_uniformSerial;
    }
    if (m_staleSamplers)
        applySamplers();
    bindTextures();
    // Stored last, because loading textures just above can move the epoch. An earlier value would
    // make the next draw apply everything again.
    m_epoch = m_gl->epoch();
}

// The checks shared by the four draw calls, made before any GL work. A caller may rely on the type
// being in range and on vertexSize being nonzero once this succeeds.
HRESULT Device::checkDraw(D3DPRIMITIVETYPE type, DWORD fvf)
{
    if (!m_inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    // The target's answer changes only with a change of which surfaces are lost: its records (the
    // root's and the display's lines) are read again only after one.
    if (const uint64_t losses = g_changes.surfaceLosses.load(std::memory_order_relaxed); losses != m_lossesSeen) {
        m_targetLost = m_target->lost();
        m_lossesSeen = losses;
    }
    if (m_targetLost)
        return DDERR_SURFACELOST;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (!vertexSize(fvf))
        return D3DERR_INVALIDVERTEXTYPE;
    return D3D_OK;
}

// Binds an element buffer that holds the list less its lowest index, reusing one that already
// does. Returns false when an index reaches past the vertices, so callers must wait for the answer
// before reading any vertex the indices name. The count must not be zero.
bool Device::takeIndices(const WORD* indices, DWORD count, DWORD vertexCount, IndexRange& range)
{
    findRange(indices, count, range.lowest, range.highest);
    // The element buffer binding is part of the vertex array, so the array has to be bound before
    // the buffer is.
    glBindVertexArray(m_vertexArray);
    // GL holds the indices less the lowest, which the draw adds back as its base vertex: batches of
    // one shape (a quad at a time) then find their indices in the buffer already.
    IndexUse& use = m_indexUse;
    // Looks for a slot with the same list. The counts are compared first, which spares most
    // mismatches the comparison of contents.
    int at = 0;
    while (at < kIndexSlots
           && !(use.heldCount[at] == count && holdsRebased(indices, count, range.lowest, m_indexSlots[at].held.data())))
        ++at;
    const bool held = at < kIndexSlots;
    // Without a match the slot used longest ago is overwritten.
    if (!held)
        at = static_cast<int>(std::min_element(std::begin(use.lastUse), std::end(use.lastUse)) - std::begin(use.lastUse));
    use.lastUse[at] = ++use.uses;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, use.buffer[at]);
    // A match still needs the range check, since the lists agree only after rebasing: 4, 5, 6, 7
    // and 8, 9, 10, 11 share a slot, but the second needs twelve vertices.
    if (held)
        return range.highest < vertexCount;
    // If mapping fails below, the slot then claims no contents. Zero matches no later list,
    // because empty lists do not get here.
    use.heldCount[at] = 0;  // until the new list is in
    IndexSlot* slot = &m_indexSlots[at];
    const size_t bytes = static_cast<size_t>(count) * sizeof(WORD);
    if (bytes > slot->capacity) {
        // At least doubles, so that slowly growing lists do not need new storage each time: a
        // capacity of 96 bytes asked for 100 becomes 192.
        slot->capacity = std::max(bytes, 2 * slot->capacity);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(slot->capacity), nullptr, GL_STREAM_DRAW);
    }
    // The copy grows and does not shrink; heldCount says how much of it is valid.
    if (slot->held.size() < count)
        slot->held.resize(count);
    // The old contents are given up, so the driver can supply fresh storage instead of waiting for
    // draws that still read them.
    void* target = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (!target)
        return false;
    writeRebased(indices, count, range.lowest, slot->held.data(), static_cast<WORD*>(target));
    use.heldCount[at] = count;
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    return range.highest < vertexCount;
}

void Device::applyLayout(DWORD fvf, GLuint buffer)
{
    // The attribute setup is kept in the vertex array, which draw has bound, so it is repeated
    // only for another buffer or another format.
    if (buffer == m_layoutBuffer && fvf == m_layoutFvf)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = static_cast<GLsizei>(vertexSize(fvf));
    // Runs through the vertex in its fixed order, position, colours, coordinate sets, and advances
    // past each part that is present. At the end it equals vertexSize.
    uintptr_t offset = 0;
    auto pointer = [&offset]() { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, pointer());
    offset += 16;
    if (fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(1);
        // A colour is a DWORD 0xAARRGGBB, stored as the bytes blue, green, red, alpha; GL_BGRA
        // puts them in order and normalising maps 255 to 1.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer());
        offset += 4;
    } else {
        glDisableVertexAttribArray(1);
        // Without a diffuse colour the vertex is white, so modulating with it changes nothing. The
        // constant belongs to the context, not to the vertex array.
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (fvf & D3DFVF_SPECULAR) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer());
        offset += 4;
    } else {
        glDisableVertexAttribArray(2);
        // Black adds nothing to the colour. In Direct3D the alpha of a transformed vertex's
        // specular colour is its fog factor, where 1 means no fog.
        glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    const unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (unsigned set = 0; set < kMaxTextureSets; ++set) {
        if (set < sets) {
            glEnableVertexAttribArray(3 + set);
            glVertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, stride, pointer());
            offset += 8;
        } else {
            // An attribute left enabled by an earlier format would go on reading from that
            // format's buffer and offset.
            glDisableVertexAttribArray(3 + set);
        }
    }
    m_layoutBuffer = buffer;
    m_layoutFvf = fvf;
}

// Where the four draw calls meet. A buffer of 0 means the vertices are in the application's memory
// and must be uploaded first; otherwise they are already in that GL buffer. The corners describe
// the same draw in processor memory, with the application's original indices, for the wrapping
// test and the recorder.
HRESULT Device::draw(D3DPRIMITIVETYPE type, DWORD fvf, GLuint buffer, GLint first, GLuint lastIndex,
                     const void* vertices, size_t vertexBytes, DWORD vertexCount, DWORD indexCount,
                     const Corners& corners)
{
    applyState(fvf, type, wrapNeeded(fvf, type, corners));
    if (!m_program)
        return DDERR_GENERIC;
    // Follows applyState, which may have rewritten the clamp from the remembered value.
    applyDepthClamp(!corners.depthsInUnitRange);
    glBindVertexArray(m_vertexArray);
    if (!buffer) {
        // The stream buffer keeps its name when given new storage: the layout stays valid.
        buffer = m_streamBuffer;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // New storage for each draw means that GL need not wait for earlier draws still reading
        // the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STREAM_DRAW);
    }
    applyLayout(fvf, buffer);
    const GLenum mode = primitiveMode(type);
    // Placed after all state has been applied, so that what the recorder queries from GL is what
    // the call below draws with. Without processor-side vertices there is nothing to record.
    if (recordingDraws() && corners.vertices)
        recordDraw(mode, static_cast<unsigned>(vertexSize(fvf)), (fvf & D3DFVF_DIFFUSE) != 0, (fvf & D3DFVF_SPECULAR) != 0,
                   (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, corners.vertices, corners.first,
                   indexCount ? vertexCount : corners.count, corners.indices, indexCount);
    // The element buffer holds rebased indices, so the range starts at 0 and the lowest index is
    // added back as the base vertex. For indices 40 to 43 the last index is 3 and first is 40.
    if (indexCount)
        // With the range the driver fetches and shades the vertices in one run instead of looking
        // each index up in its vertex cache.
        glDrawRangeElementsBaseVertex(mode, 0, lastIndex, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr,
                                      first);
    else
        glDrawArrays(mode, first, static_cast<GLsizei>(vertexCount));
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, DWORD)
{
    if (const HRESULT status = checkDraw(type, fvf); FAILED(status))
        return status;
    // An empty draw succeeds before the pointer is looked at, so a null pointer with a count of
    // zero is accepted.
    if (!vertexCount)
        return D3D_OK;
    if (!vertices)
        return DDERR_INVALIDPARAMS;
    m_gl->makeCurrent();
    const auto* memory = static_cast<const unsigned char*>(vertices);
    const DWORD size = vertexSize(fvf);
    // Passes buffer 0, so draw streams the vertices and starts at the first.
    return draw(type, fvf, 0, 0, 0, vertices, static_cast<size_t>(vertexCount) * size, vertexCount, 0,
                {memory, nullptr, 0, vertexCount, depthsInUnitRange(memory, size, vertexCount)});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                     WORD* indices, DWORD indexCount, DWORD)
{
    if (const HRESULT status = checkDraw(type, fvf); FAILED(status))
        return status;
    if (!indexCount)
        return D3D_OK;
    if (!vertices || !indices)
        return DDERR_INVALIDPARAMS;
    m_gl->makeCurrent();
    IndexRange range;
    // Checks the highest index against the vertex count, and has to come before the depth test
    // below reads the vertices in that range.
    if (!takeIndices(indices, indexCount, vertexCount, range))
        return DDERR_INVALIDPARAMS;
    const auto* memory = static_cast<const unsigned char*>(vertices);
    const DWORD size = vertexSize(fvf);
    // The whole vertex array is uploaded, and the lowest index as base vertex finds its place in
    // it. Depths are tested only over the range the indices span, so an unused vertex outside it
    // does not bring the clamp back.
    return draw(type, fvf, 0, range.lowest, range.highest - range.lowest, vertices,
                static_cast<size_t>(vertexCount) * size, vertexCount, indexCount,
                {memory, indices, 0, indexCount,
                 depthsInUnitRange(memory + static_cast<size_t>(range.lowest) * size, size,
                                   static_cast<DWORD>(range.highest - range.lowest) + 1)});
}

HRESULT Device::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, DWORD startVertex,
                                DWORD vertexCount, DWORD)
{
    VertexBuffer* vb = buffer ? VertexBuffer::from(buffer) : nullptr;
    if (!vb)
        return DDERR_INVALIDPARAMS;
    // The format comes from the buffer's description, not from the caller, and goes through the
    // same checks.
    const D3DVERTEXBUFFERDESC& d = vb->description();
    if (const HRESULT status = checkDraw(type, d.dwFVF); FAILED(status))
        return status;
    // While the application holds the buffer locked it may still be writing the vertices, so the
    // draw is refused.
    if (vb->locked())
        return DDERR_SURFACEBUSY;
    // Compares with what remains instead of adding, since the sum could overflow. Of 100 vertices,
    // a start of 90 leaves 10, so a count of 20 is refused; the first test keeps the subtraction
    // from wrapping.
    if (startVertex > d.dwNumVertices || vertexCount > d.dwNumVertices - startVertex)
        return DDERR_INVALIDPARAMS;
    if (!vertexCount)
        return D3D_OK;
    m_gl->makeCurrent();
    const GLuint id = vb->glBuffer(startVertex, vertexCount);
    // The vertices are in a GL buffer already, so no bytes are passed for upload. The corners
    // still point at the start of the buffer's memory, with startVertex as the first.
    return draw(type, d.dwFVF, id, static_cast<GLint>(startVertex), 0, nullptr, 0, vertexCount, 0,
                {vb->memory(), nullptr, startVertex, vertexCount, vb->depthsInUnitRange(startVertex, vertexCount)});
}

HRESULT Device::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, WORD* indices,
                                       DWORD indexCount, DWORD)
{
    VertexBuffer* vb = buffer ? VertexBuffer::from(buffer) : nullptr;
    if (!vb)
        return DDERR_INVALIDPARAMS;
    const D3DVERTEXBUFFERDESC& d = vb->description();
    if (const HRESULT status = checkDraw(type, d.dwFVF); FAILED(status))
        return status;
    if (vb->locked())
        return DDERR_SURFACEBUSY;
    if (!indexCount)
        return D3D_OK;
    if (!indices)
        return DDERR_INVALIDPARAMS;
    m_gl->makeCurrent();
    IndexRange range;
    // Checked against the size of the whole buffer, since an indexed draw has no start vertex of
    // its own.
    if (!takeIndices(indices, indexCount, d.dwNumVertices, range))
        return DDERR_INVALIDPARAMS;
    // Only the vertices the indices reach need to be in GL.
    const DWORD used = static_cast<DWORD>(range.highest - range.lowest) + 1;
    const GLuint id = vb->glBuffer(range.lowest, used);
    // The corners take the original indices, which count from the start of the buffer's memory;
    // the rebased ones are in GL and reach the same vertices through the base vertex.
    return draw(type, d.dwFVF, id, range.lowest, range.highest - range.lowest, nullptr, 0, d.dwNumVertices, indexCount,
                {vb->memory(), indices, 0, indexCount, vb->depthsInUnitRange(range.lowest, used)});
}

}  // namespace dx6
