/*
 * Turns material layers into texture-stage settings that the device has accepted, and puts those
 * settings on the device for drawing. For a layer's code, setStages lets makeAlternatives choose
 * lists of candidate settings, and tryAlternatives applies them one by one until ValidateDevice
 * takes one. Once validation ends, validate fetches a shared record for each pass from the driver,
 * and drawing reads these through drawnPass. When a shared pass is applied, it is compared with
 * the one the driver remembers as applied last, and only the differences are sent; that memory
 * counts only while the count of device state changes has not moved. A live device is needed both
 * to validate and to apply.
 */
#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include "ExactCast.h"

#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Prefetch.h>

#include <px_display/G_DisplayDriverException.h>
#include <dx6/StateChanges.h>
#include <yr_core/R_Exception.h>
#include <yr_core/R_System.h>

#include <algorithm>


namespace {

// The text goes through "%s", so a percent sign in a message is not read as a format.
void log(const char* text)
{
    P_MaterialInfo::verbose("%s", text);
}

// Shorthand for the candidate tables below. {T, D, SEL1} takes the texture and ignores the diffuse
// colour, and {D, T, SEL2} gives the same result with the arguments swapped, for devices that
// accept only one of the two forms.
constexpr int32_t D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, T = D3DTA_TEXTURE, F = D3DTA_TFACTOR;
constexpr int32_t DIS = D3DTOP_DISABLE, SEL1 = D3DTOP_SELECTARG1, SEL2 = D3DTOP_SELECTARG2, MOD = D3DTOP_MODULATE,
                  ADD = D3DTOP_ADD;

struct Candidate {
    int32_t arg1, arg2, op;
};

// The order of the candidates is the order in which tryAlternatives tries them, so the preferred
// form comes first.
P_D3DMaterialInfo::StageAlternatives listOf(std::initializer_list<Candidate> candidates)
{
    P_D3DMaterialInfo::StageAlternatives list;
    for (const Candidate& c : candidates)
        list.add(c.arg1, c.arg2, c.op);
    return list;
}

// An argument not listed gives an empty text and not null, since the result goes straight into a
// "%s". The value 0x12 is the texture argument with the complement bit set, and -1 stands in the
// log as a dash.
const char* argumentName(int32_t argument)
{
    switch (argument) {
    case D3DTA_DIFFUSE:
        return " DIFFUSE ";
    case D3DTA_CURRENT:
        return " CURRENT ";
    case D3DTA_TEXTURE:
        return " TEXTURE ";
    case D3DTA_TFACTOR:
        return " TFACTOR ";
    case 0x12:
        return " ~TEXTURE";
    case -1:
        return "    -    ";
    default:
        return "";
    }
}

const char* operationName(int32_t operation)
{
    switch (operation) {
    case D3DTOP_DISABLE:
        return "      DISABLE      ";
    case D3DTOP_SELECTARG1:
        return "     SELECTARG1    ";
    case D3DTOP_SELECTARG2:
        return "     SELECTARG2    ";
    case D3DTOP_MODULATE:
        return "      MODULATE     ";
    case D3DTOP_ADD:
        return "        ADD        ";
    case D3DTOP_ADDSIGNED:
        return "     ADDSIGNED     ";
    case D3DTOP_BLENDTEXTUREALPHA:
        return " BLENDTEXTUREALPHA ";
    default:
        return "";
    }
}

// The cases are D3DBLEND values. One that is not listed prints as nothing.
const char* blendName(int32_t blend)
{
    switch (blend) {
    case 1:
        return "ZERO ";
    case 2:
        return "ONE ";
    case 3:
        return "SRCCOLOR ";
    case 5:
        return "SRCALPHA ";
    case 6:
        return "INVSRCALPHA ";
    case 9:
        return "DESTCOLOR ";
    case 12:
        return "BOTHSRCALPHA ";
    default:
        return "";
    }
}

// Also serves as a test: null means that the result is not a refusal tryAlternatives can answer,
// and it then gives up. The names carry their own line end because they are logged as they are.
const char* refusalName(HRESULT result)
{
    switch (result) {
    case D3DERR_WRONGTEXTUREFORMAT:
        return "D3DERR_WRONGTEXTUREFORMAT\n";
    case D3DERR_UNSUPPORTEDCOLOROPERATION:
        return "D3DERR_UNSUPPORTEDCOLOROPERATION\n";
    case D3DERR_UNSUPPORTEDCOLORARG:
        return "D3DERR_UNSUPPORTEDCOLORARG\n";
    case D3DERR_UNSUPPORTEDALPHAOPERATION:
        return "D3DERR_UNSUPPORTEDALPHAOPERATION\n";
    case D3DERR_UNSUPPORTEDALPHAARG:
        return "D3DERR_UNSUPPORTEDALPHAARG\n";
    case D3DERR_TOOMANYOPERATIONS:
        return "D3DERR_TOOMANYOPERATIONS\n";
    case D3DERR_CONFLICTINGTEXTUREFILTER:
        return "D3DERR_CONFLICTINGTEXTUREFILTER\n";
    case D3DERR_UNSUPPORTEDTEXTUREFILTER:
        return "D3DERR_UNSUPPORTEDTEXTUREFILTER\n";
    default:
        return nullptr;
    }
}

void setState(IDirect3DDevice3* device, DWORD stage, D3DTEXTURESTAGESTATETYPE state, int32_t value)
{
    device->SetTextureStageState(stage, state, static_cast<DWORD>(value));
}

// Sets a render state only when the device holds another value.
void changeState(IDirect3DDevice3* device, D3DRENDERSTATETYPE state, int32_t value)
{
    // A failed read counts as a difference, so the state is then set and not assumed.
    DWORD current = 0;
    if (FAILED(device->GetRenderState(state, &current)) || current != static_cast<DWORD>(value))
        device->SetRenderState(state, static_cast<DWORD>(value));
}

// Fetched anew on each use, because P_D3D::DRV_freeMode clears the device and a later mode creates
// another one. Raises when the driver has no display mode.
IDirect3DDevice3* deviceOf(const P_D3D& driver)
{
    IDirect3DDevice3* device = driver.getD3DDevice();
    if (!device) {
        R_raise("P_D3DMaterialInfo: the Direct3D driver has no device (no display mode)");
    }
    return device;
}

}  // namespace

const char P_D3DMaterialInfo::kKind = 0;

P_D3DMaterialInfo::~P_D3DMaterialInfo() = default;

// Ties this object to the initialised driver, lets the base class build and test the passes, and
// then swaps them for the driver's shared records. Driver and caps are set before the base class
// runs because the methods below read them without a test.
void P_D3DMaterialInfo::validate(P_Material* material, P_LayerArray* layers)
{
    m_driver = dynamic_cast<P_D3D*>(P_Driver::m_initializedDriver);
    if (!m_driver || !m_driver->getD3DCaps()) {
        R_raise("P_D3DMaterialInfo::validate: the initialised driver is not a Direct3D driver");
    }
    // Called only for its check: without a device this fails here, before any pass is tried.
    deviceOf(*m_driver);
    m_d3dCaps = m_driver->getD3DCaps();
    // The passes written before a refusal are drawn as before, so they are shared either way.
    const auto share = [this] {
        // Slots past the pass count are emptied, so no pass from an earlier validation with more
        // passes remains.
        for (int i = 0; i < P_MaterialInfo::MAX_PASSES; ++i)
            m_drawnPasses[i] = i < getPassCount() ? m_driver->sharedPass(getPass(i)) : nullptr;
    };
    try {
        P_DeviceMaterialInfo::validate(material, layers);
    } catch (...) {
        share();
        throw;
    }
    share();
}

namespace {

// Not a function's static: every draw asks for passes, and a local static's guard is one more
// line to fetch.
const std::shared_ptr<const P_RenderPass> noPass;

}  // namespace

// An index out of range yields the empty pointer, so the reference returned is valid for any i,
// but the caller must test what it points to. A later validate call replaces the contents of the
// slots.
const std::shared_ptr<const P_D3DMaterialInfo::D3DPassInfo>& P_D3DMaterialInfo::drawnPass(int i) const
{
    return i >= 0 && i < P_MaterialInfo::MAX_PASSES ? m_drawnPasses[i] : noPass;
}

// The count is clamped, so a negative one fetches nothing and one too large stops at the end of
// the array.
void P_D3DMaterialInfo::prefetchForDraw(int passes) const
{
    prefetchRange(m_drawnPasses, m_drawnPasses + std::clamp(passes, 0, P_MaterialInfo::MAX_PASSES));
}

// Modes other than additive and multiplicative all get the alpha blending factors. The factors
// come from the device's caps and are not fixed here.
void P_D3DMaterialInfo::blendFactors(uint32_t mode, int32_t& source, int32_t& destination) const
{
    switch (mode) {
    case ADDITIVE:
        source = static_cast<int32_t>(m_d3dCaps->additiveSourceBlend);
        destination = static_cast<int32_t>(m_d3dCaps->additiveDestinationBlend);
        break;
    case MULTIPLICATIVE:
        source = static_cast<int32_t>(m_d3dCaps->multiplicativeSourceBlend);
        destination = static_cast<int32_t>(m_d3dCaps->multiplicativeDestinationBlend);
        break;
    default:
        source = static_cast<int32_t>(m_d3dCaps->alphaSourceBlend);
        destination = static_cast<int32_t>(m_d3dCaps->alphaDestinationBlend);
        break;
    }
}

float P_D3DMaterialInfo::maxAnisotropy() const
{
    return static_cast<float>(m_d3dCaps->maxAnisotropy);
}

// Clears the texture factor and unbinds the textures, neither of which belongs to the states that
// setPass sends. The texture-stage states themselves stay as they are.
void P_D3DMaterialInfo::resetDevice()
{
    IDirect3DDevice3* device = deviceOf(*m_driver);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0);
    for (DWORD stage = 0; stage < P_RenderPass::MAX_STAGES; ++stage)
        device->SetTexture(stage, nullptr);
}

// Returns null for a missing material and for an index out of range, which includes the -1 that
// marks a stage without texture.
P_Map* P_D3DMaterialInfo::stageMap(const P_Material* material, int textureIndex)
{
    if (!material || textureIndex < 0 || textureIndex >= material->getTextureLayerCount())
        return nullptr;
    return material->getTexture(textureIndex);
}

IDirect3DTexture2* P_D3DMaterialInfo::stageTexture(P_D3D& driver, P_Map* map, unsigned unit)
{
    if (!map)
        return nullptr;
    try {
        // Maps not put into texture memory beforehand are uploaded when first drawn.
        if (map->getDriver() != &driver || !map->isInTextureMemory())
            map->addToTextureMemory();
    } catch (R_Exception* e) {
        // The frame goes on untextured rather than half drawn; the log says why.
        Sys->verbose("P_D3DMaterialInfo::stageTexture - %s\n", e->getErrorMessage());
        return nullptr;
    }
    const auto* driverMap = exactCast<P_D3DMap>(map->getDriverMap());
    const P_D3DDriverCaps* caps = driver.getD3DCaps();
    // With separate texture memories each unit reads its own copy, as P_D3D::allocateMap made
    // them; otherwise all stages share copy 0.
    const unsigned copy = caps && caps->separateTextureMemories ? unit : 0;
    return driverMap && copy < P_D3DMap::kMaxUnits ? driverMap->m_textures[copy] : nullptr;
}

namespace {

// One entry of the list that stageStates writes and setPass compares.
struct StageValue {
    D3DTEXTURESTAGESTATETYPE state;
    int32_t value;
};

// The texture-stage states a pass gives stage j, in the order they are set: the colour and alpha
// operations (disabled beyond the pass's stages), then a textured stage's sampling.
int stageStates(const P_RenderPass& pass, int j, bool lodBias, bool anisotropy, StageValue* out)
{
    // The count returned is 6 for a disabled or untextured stage and 12 to 14 for a textured one,
    // depending on the two options.
    int n = 0;
    const auto put = [&](D3DTEXTURESTAGESTATETYPE state, int32_t value) { out[n++] = {state, value}; };
    // A disabled stage gets fixed arguments as well, so that disabled stages of any two passes
    // compare as equal.
    if (j >= std::min(pass.stageCount, int32_t{P_RenderPass::MAX_STAGES})) {
        put(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        put(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        put(D3DTSS_COLOROP, D3DTOP_DISABLE);
        put(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        put(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        put(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        return n;
    }
    put(D3DTSS_COLORARG1, pass.colorArg1[j]);
    put(D3DTSS_COLORARG2, pass.colorArg2[j]);
    put(D3DTSS_COLOROP, pass.colorOp[j]);
    put(D3DTSS_ALPHAARG1, pass.alphaArg1[j]);
    put(D3DTSS_ALPHAARG2, pass.alphaArg2[j]);
    put(D3DTSS_ALPHAOP, pass.alphaOp[j]);
    // An untextured stage lists no sampling states, and whatever the device holds for them stays
    // in place.
    if (pass.texture[j] == -1)
        return n;
    put(D3DTSS_MAGFILTER, pass.magFilter[j]);
    put(D3DTSS_MINFILTER, pass.minFilter[j]);
    put(D3DTSS_MIPFILTER, pass.mipFilter[j]);
    if (lodBias)
        put(D3DTSS_MIPMAPLODBIAS, static_cast<int32_t>(pass.lodBias[j]));
    if (anisotropy)
        put(D3DTSS_MAXANISOTROPY, static_cast<int32_t>(pass.maxAnisotropy[j]));
    put(D3DTSS_MAXMIPLEVEL, pass.maxMipLevel[j]);
    put(D3DTSS_TEXCOORDINDEX, pass.coordIndex[j]);
    put(D3DTSS_ADDRESS, pass.address[j]);
    return n;
}

// Size of the buffers that stageStates fills without a bounds check. A textured stage with both
// options writes 14 entries, so a state added there may need more room here.
constexpr int kMaxStageStates = 15;

// Sets the device up for `pass`. `held` is the pass the device was set up for last, with no state
// changed since, or none: a state that pass set to the value wanted is left out, so that moving
// between two kinds of material sets only where they differ instead of some sixty states.
void setPass(IDirect3DDevice3* device, const P_RenderPass& pass, bool lodBias, bool anisotropy,
             const P_RenderPass* held)
{
    const auto stagesOf = [](const P_RenderPass& p) { return std::clamp(p.stageCount, 0, P_RenderPass::MAX_STAGES); };
    // Beyond both passes' stages, both leave every stage disabled alike.
    const int stages = held ? std::max(stagesOf(pass), stagesOf(*held)) : P_RenderPass::MAX_STAGES;
    StageValue wanted[kMaxStageStates], holding[kMaxStageStates];
    // When a two-stage pass follows a three-stage one, stages 0 to 2 are visited, and stage 2
    // receives its disabling states.
    for (int j = 0; j < stages; ++j) {
        const int count = stageStates(pass, j, lodBias, anisotropy, wanted);
        const int heldCount = held ? stageStates(*held, j, lodBias, anisotropy, holding) : 0;
        // An entry beyond the held list has an unknown value on the device and is sent in any
        // case. If the held stage was untextured, its list ends after 6 entries, so a textured
        // stage now sends all its sampling states.
        for (int i = 0; i < count; ++i)
            if (i >= heldCount || holding[i].state != wanted[i].state || holding[i].value != wanted[i].value)
                setState(device, static_cast<DWORD>(j), wanted[i].state, wanted[i].value);
    }
    const std::pair<D3DRENDERSTATETYPE, int32_t P_RenderPass::*> renderStates[] = {
        {D3DRENDERSTATE_SPECULARENABLE, &P_RenderPass::specular},
        {D3DRENDERSTATE_FOGENABLE, &P_RenderPass::fog},
        {D3DRENDERSTATE_ALPHABLENDENABLE, &P_RenderPass::alphaBlend},
        {D3DRENDERSTATE_ZWRITEENABLE, &P_RenderPass::zWrite},
        {D3DRENDERSTATE_SRCBLEND, &P_RenderPass::sourceBlend},
        {D3DRENDERSTATE_DESTBLEND, &P_RenderPass::destinationBlend},
    };
    // Equal fields skip even the read in changeState; where they differ, or no pass is held, the
    // device is asked before it is changed.
    for (const auto& [state, value] : renderStates)
        if (!held || held->*value != pass.*value)
            changeState(device, state, pass.*value);
}

}  // namespace

// Applies a material's shared pass with as few calls as possible. Passes are recognised by their
// pointer, which works because equal passes share one record, and the driver's memory keeps a
// shared pointer, so the address cannot be reused by another pass in the meantime.
void P_D3DMaterialInfo::applyPass(P_D3D& driver, const std::shared_ptr<const D3DPassInfo>& pass)
{
    IDirect3DDevice3* device = deviceOf(driver);
    const auto [lodBias, anisotropy] = driver.stageOptions();
    // The pass applied last, with no device state changed since: every call would set a state to
    // the value it holds. Materials of one kind drawn in turn skip some sixty calls, and as
    // they share the record, none of them reads it.
    P_D3D::AppliedPass& last = driver.appliedPass();
    // The remembered pass counts only on the same device, with the same options and with no state
    // change in between. If one of these fails, setPass gets no held pass and goes through all
    // stages.
    const bool holds = last.pass && last.device == device && last.changesAfter == dx6::deviceStateChanges() &&
                       last.lodBias == lodBias && last.anisotropy == anisotropy;
    if (holds && last.pass == pass)
        return;
    setPass(device, *pass, lodBias, anisotropy, holds ? last.pass.get() : nullptr);
    // The counter is read after setPass, so that the changes just made are included. Read before,
    // it would not match at the next call and each pass would be sent in full.
    last = {pass, device, dx6::deviceStateChanges(), lodBias, anisotropy};
}

// The trial form, for a pass that its owner goes on changing between calls, so neither its address
// nor its earlier contents can serve for comparison. The driver's memory is dropped before the
// first state is set, and all stages are sent.
void P_D3DMaterialInfo::applyPass(P_D3D& driver, const D3DPassInfo& pass)
{
    IDirect3DDevice3* device = deviceOf(driver);
    const auto [lodBias, anisotropy] = driver.stageOptions();
    // A pass other than a material's shared one (validation's trials) is no pass to recognise.
    driver.appliedPass().pass.reset();
    setPass(device, pass, lodBias, anisotropy, nullptr);
}

// Separates refusals from real errors. The codes listed here mean that the device cannot draw the
// current setup and are returned for the caller to try something else; any other failure is logged
// and thrown.
HRESULT P_D3DMaterialInfo::validateDevice(P_D3D& driver)
{
    DWORD passes = 0;
    const HRESULT result = deviceOf(driver)->ValidateDevice(&passes);
    const auto code = static_cast<uint32_t>(result);
    if (result == D3D_OK || (code >= 0x88760818u && code <= 0x8876081Fu) || code == 0x88760822u)
        return result;
    G_DisplayDriverException_DirectDrawError error("ValidateDevice ", result);
    Sys->verbose("  %s\n", error.getErrorMessage());
    G_throwDirectDrawError("ValidateDevice ", result);
}

// Binds textures for stages 0 to `last`, unbinds the rest, applies the pass and asks the device
// about the whole. The textures must be bound before the question, since the device judges what is
// currently set. A `last` of -1 leaves no texture bound.
HRESULT P_D3DMaterialInfo::applyAndValidate(const D3DPassInfo& pass, int last)
{
    IDirect3DDevice3* device = deviceOf(*m_driver);
    for (int s = 0; s < P_RenderPass::MAX_STAGES; ++s) {
        IDirect3DTexture2* texture = nullptr;
        if (s <= last && pass.texture[s] != -1)
            texture = stageTexture(*m_driver, stageMap(m_material, pass.texture[s]), static_cast<unsigned>(s));
        device->SetTexture(static_cast<DWORD>(s), texture);
    }
    applyPass(*m_driver, pass);
    return validateDevice(*m_driver);
}

// Tries to add one stage to the pass by combining colour and alpha candidates. The colour index
// runs faster: with two colours and two alphas the order is (0,0), (1,0), (0,1), (1,1). On success
// the stage stays and 1 is returned. On failure the stage count is what it was on entry, although
// the fields of the tried stage keep their last values.
int P_D3DMaterialInfo::tryAlternatives(D3DPassInfo& pass, const StageAlternatives& colour,
                                       const StageAlternatives& alpha)
{
    int a = 0, i = 0, tries = 0;
    while (a < colour.count && i < alpha.count) {
        P_MaterialInfo::verbose("    try %d:", ++tries);
        // The new stage must fit both the device's limit and the arrays of the pass.
        if (pass.stageCount >= static_cast<int32_t>(m_caps->blendStages) || pass.stageCount >= P_RenderPass::MAX_STAGES) {
            log(" no more blending stages\n");
            return 0;
        }
        const int s = pass.stageCount;
        pass.colorArg1[s] = colour.arg1[a];
        pass.colorArg2[s] = colour.arg2[a];
        pass.colorOp[s] = colour.op[a];
        pass.alphaArg1[s] = alpha.arg1[i];
        pass.alphaArg2[s] = alpha.arg2[i];
        pass.alphaOp[s] = alpha.op[i];
        verboseStage(pass, s);
        // Raised before the trial, because stages at or beyond the count are sent as disabled. A
        // refusal takes it back below.
        ++pass.stageCount;
        const HRESULT result = applyAndValidate(pass, s);
        if (result == D3D_OK) {
            P_MaterialInfo::verbose("DD_OK stages:%d\n", pass.stageCount);
            return 1;
        }
        --pass.stageCount;
        const char* name = refusalName(result);
        if (!name) {
            log(" unknown errorcode\n");
            return 0;
        }
        log(name);
        switch (result) {
        // These two end the search at once, without trying the remaining pairs.
        case D3DERR_WRONGTEXTUREFORMAT:
        case D3DERR_TOOMANYOPERATIONS:
            return 0;
        // The indices stay put, so the same pair is tried again. A stage with linear mipmapping
        // and anisotropic filtering gets up to three more tries: mipmaps by point, then linear
        // filtering, then point filtering. Each step only goes down, so the retries end, and the
        // lowered filter remains for the pairs that follow.
        case D3DERR_CONFLICTINGTEXTUREFILTER:
        case D3DERR_UNSUPPORTEDTEXTUREFILTER:
            // The same pair again with a cheaper filter.
            if (pass.mipFilter[s] == static_cast<int32_t>(D3DTFP_LINEAR)) {
                pass.mipFilter[s] = D3DTFP_POINT;
            } else if (pass.magFilter[s] == static_cast<int32_t>(D3DTFG_ANISOTROPIC)) {
                pass.magFilter[s] = D3DTFG_LINEAR;
                pass.minFilter[s] = D3DTFN_LINEAR;
            } else if (pass.magFilter[s] == static_cast<int32_t>(D3DTFG_LINEAR)) {
                pass.magFilter[s] = D3DTFG_POINT;
                pass.minFilter[s] = D3DTFN_POINT;
            } else {
                log(" couldn't find any filtering mode\n");
                return 0;
            }
            break;
        default:  // an unsupported operation or argument: the next candidate pair
            // When the colours are used up, start over with the next alpha candidate.
            if (++a == colour.count) {
                a = 0;
                if (++i == alpha.count) {
                    log(" no more alternatives\n");
                    return 0;
                }
            }
            break;
        }
    }
    return 0;
}

// Adds the stages for one layer. The code holds the kind under KIND_MASK and the blend mode in
// bits 21 to 23, and the two together choose the candidate lists. Returns 1 when the device
// accepted a form. `outCode` is written only where that form depends on white vertex colours, so
// the caller clears it first.
int P_D3DMaterialInfo::makeAlternatives(D3DPassInfo& pass, uint32_t code, uint32_t& outCode)
{
    const int s = pass.stageCount;
    // When the stage before produces alpha, the new stage must hand it on. The shorter alpha lists
    // used then mostly select CURRENT and leave out disabling.
    const bool previousAlpha = s >= 1 && pass.alphaOp[s - 1] != D3DTOP_DISABLE;
    const uint32_t kind = code & KIND_MASK;
    uint32_t mode = (code >> 21) & 7;
    // The first stage has no earlier result to blend with, so an additive or multiplicative layer
    // there is treated as opaque.
    if (s == 0 && (mode == ADDITIVE || mode == MULTIPLICATIVE))
        mode = OPAQUE;
    const int32_t op = mode == ADDITIVE ? ADD : MOD;
    const bool firstOnly = s == 0, notFirst = s > 0;
    const char* whiteDiffuse =
        " trying to emulate by using white diffuse. this counts on that if texture has no alpha component, texture "
        "alpha is 255. blame 3dfx if nothing is visible...\n ";

    if (kind == 0) {
        log(" no new stages introduced\n");
        return 1;
    }
    if (kind == KIND_CONSTANT) {
        // The constant colour comes from the texture factor. Alpha may be disabled here, since an
        // opaque first stage has none to hand on.
        if (mode == OPAQUE && firstOnly)
            return tryAlternatives(pass, listOf({{F, D, SEL1}, {D, F, SEL2}, {F, T, SEL1}, {T, F, SEL2}}),
                                   listOf({{T, D, DIS}, {D, T, DIS}, {F, D, SEL1}, {D, F, SEL2}, {F, T, SEL1},
                                           {T, F, SEL2}}));
        if ((mode == ADDITIVE || mode == MULTIPLICATIVE) && notFirst) {
            const StageAlternatives colour = listOf({{F, C, op}, {C, F, op}});
            if (previousAlpha)
                return tryAlternatives(pass, colour, listOf({{C, D, SEL1}, {D, C, SEL2}, {C, T, SEL1}, {T, C, SEL2}}));
            return tryAlternatives(pass, colour,
                                   listOf({{F, D, DIS}, {D, F, DIS}, {F, T, DIS}, {T, F, DIS}, {F, C, DIS},
                                           {C, F, DIS}, {F, D, SEL1}, {D, F, SEL2}, {F, T, SEL1}, {T, F, SEL2},
                                           {F, C, SEL1}, {C, F, SEL2}, {F, D, op}, {D, F, op}, {F, T, op},
                                           {T, F, op}, {F, C, op}, {C, F, op}}));
        }
        return 0;
    }
    if (kind == KIND_TEXTURE) {
        const StageAlternatives selectTexture = listOf({{T, D, SEL1}, {D, T, SEL2}});
        const StageAlternatives modulate = listOf({{T, D, MOD}, {D, T, MOD}});
        switch (mode) {
        case OPAQUE:
            if (!firstOnly)
                return 0;
            return tryAlternatives(pass, selectTexture,
                                   listOf({{T, D, DIS}, {D, T, DIS}, {T, D, SEL1}, {D, T, SEL2}, {C, D, SEL1},
                                           {T, C, SEL2}, {C, T, SEL1}, {D, C, SEL2}}));
        case ADDITIVE:
        case MULTIPLICATIVE: {
            if (!notFirst)
                return 0;
            // The colour is combined with CURRENT, the result of the stage before. The four alpha
            // forms that follow when there is earlier alpha all come down to selecting CURRENT.
            const StageAlternatives colour = listOf({{T, C, op}, {C, T, op}});
            if (previousAlpha)
                return tryAlternatives(pass, colour, listOf({{C, D, SEL1}, {T, C, SEL2}, {C, T, SEL1}, {D, C, SEL2}}));
            return tryAlternatives(pass, colour,
                                   listOf({{T, D, DIS}, {D, T, DIS}, {T, D, SEL1}, {D, T, SEL2}, {T, D, op},
                                           {D, T, op}, {C, D, SEL1}, {T, C, SEL2}, {C, T, SEL1}, {D, C, SEL2}}));
        }
        case VERTEX_ALPHA:
            if (!firstOnly)
                return 0;
            // Texture colour with vertex alpha. If the device refuses that, both are multiplied
            // with the diffuse colour instead: with white vertices the texture colour is
            // unchanged, and a texture alpha of 1 times a vertex alpha of 0.5 is still 0.5.
            if (tryAlternatives(pass, selectTexture, listOf({{T, D, SEL2}, {D, T, SEL1}})))
                return 1;
            log(whiteDiffuse);
            if (!tryAlternatives(pass, modulate, modulate))
                return 0;
            outCode = OUT_WHITE_DIFFUSE;
            return 1;
        case TEXTURE_ALPHA:
            if (!firstOnly)
                return 0;
            return tryAlternatives(pass, selectTexture, selectTexture);
        case BOTH_ALPHA:
            if (!firstOnly)
                return 0;
            if (tryAlternatives(pass, selectTexture, modulate))
                return 1;
            log(whiteDiffuse);
            if (tryAlternatives(pass, modulate, modulate)) {
                outCode = OUT_WHITE_DIFFUSE;
                return 1;
            }
            log(" trying separate stages\n ");
            if (!tryAlternatives(pass, modulate, selectTexture))
                return 0;
            log(" texture alpha succeeded\n");
            if (tryAlternatives(pass, listOf({{C, D, SEL1}, {T, C, SEL2}, {C, T, SEL1}, {D, C, SEL2}}),
                                listOf({{C, D, MOD}, {D, C, MOD}})))
                return 1;
            log(" trying to emulate vertex alpha by using white diffuse. this counts on that if texture has no "
                "alpha component, texture alpha is 255. blame 3dfx if nothing is visible...\n ");
            // The first stage has already been accepted. If this last attempt fails too,
            // tryAlternatives leaves the stage count at that stage, and the layer counts as done
            // with texture alpha alone.
            if (tryAlternatives(pass, listOf({{C, D, MOD}, {D, C, MOD}}), modulate)) {
                outCode = OUT_WHITE_DIFFUSE;
                log(" vertex alpha succeeded\n");
            } else {
                log(" dropping vertex alpha\n");
            }
            return 1;
        default:
            return 0;
        }
    }
    if (kind == KIND_DIFFUSE) {
        switch (mode) {
        case OPAQUE:
            if (!firstOnly)
                return 0;
            return tryAlternatives(pass, listOf({{T, D, SEL2}, {D, T, SEL1}}),
                                   listOf({{T, D, DIS}, {D, T, DIS}, {T, D, SEL2}, {D, T, SEL1}}));
        case ADDITIVE:
        case MULTIPLICATIVE: {
            if (!notFirst)
                return 0;
            // Tells whether stage 0 does nothing but select the texture, in either argument order.
            // Then the vertex colour can be worked into that same stage, which saves a stage.
            const bool textureFirst = pass.colorArg1[0] == T && pass.colorOp[0] == SEL1;
            const bool textureSecond = pass.colorArg2[0] == T && pass.colorOp[0] == SEL2;
            if (s == 1 && (textureFirst || textureSecond)) {
                log(" trying to combine diffuse into the first stage\n");
                const D3DPassInfo before = pass;
                // With the count at 0, tryAlternatives rewrites stage 0 in place, with the texture
                // times or plus the diffuse colour and with the stage's own alpha settings. The
                // copy above brings everything back on refusal, lowered filters included.
                pass.stageCount = 0;
                const StageAlternatives colour =
                    textureFirst ? listOf({{T, D, op}}) : listOf({{D, T, op}});
                const StageAlternatives ownAlpha = listOf({{before.alphaArg1[0], before.alphaArg2[0], before.alphaOp[0]}});
                if (tryAlternatives(pass, colour, ownAlpha))
                    return 1;
                pass = before;  // stage 0 gets its old operation back
            }
            // The merge was impossible or refused, so the vertex colour gets a stage of its own.
            const StageAlternatives colour = listOf({{C, D, op}, {D, C, op}});
            if (previousAlpha)
                return tryAlternatives(pass, colour, listOf({{C, D, SEL1}, {D, C, SEL2}, {C, T, SEL1}, {T, C, SEL2}}));
            return tryAlternatives(pass, colour,
                                   listOf({{T, D, DIS}, {D, T, DIS}, {T, D, SEL2}, {D, T, SEL1}, {T, D, SEL1},
                                           {D, T, SEL2}, {T, D, op}, {D, T, op}, {C, D, op}, {D, C, op},
                                           {C, T, op}, {T, C, op}}));
        }
        case VERTEX_ALPHA:
            if (!firstOnly)
                return 0;
            return tryAlternatives(pass, listOf({{T, D, SEL2}, {D, T, SEL1}}), listOf({{T, D, SEL2}, {D, T, SEL1}}));
        default:
            return 0;
        }
    }
    return 0;
}

// Adds a layer to the pass or leaves the stage count as it was. If the layer is refused, a stage
// that only hands on the earlier result is put in between, and the layer is tried once more one
// stage further up, since a device may not support an operation in all its stages.
int P_D3DMaterialInfo::setStages(D3DPassInfo& pass, uint32_t code, uint32_t& outCode)
{
    outCode = 0;
    const int32_t remembered = pass.stageCount;
    for (int round = 0; round < 2; ++round) {
        if (makeAlternatives(pass, code, outCode)) {
            log(" setStages succeeded\n ");
            return 1;
        }
        // There must be an earlier result to hand on, and room for both the passing stage and the
        // layer's own. With one stage in use, two blend stages are too few and three are enough.
        if (pass.stageCount < 1 || pass.stageCount + 1 >= static_cast<int32_t>(m_caps->blendStages))
            break;
        log(" trying to pass data on in case that some operations are not supported in all stages\n ");
        StageAlternatives alpha;
        // If the earlier stage has no alpha, disabling it is tried first; otherwise only forms
        // that hand the alpha on are offered.
        if (pass.alphaOp[pass.stageCount - 1] == D3DTOP_DISABLE) {
            alpha.add(T, D, DIS);
            alpha.add(D, T, DIS);
        }
        for (const Candidate& c : {Candidate{C, D, SEL1}, Candidate{T, C, SEL2}, Candidate{C, T, SEL1},
                                   Candidate{D, C, SEL2}})
            alpha.add(c.arg1, c.arg2, c.op);
        if (!tryAlternatives(pass, listOf({{C, D, SEL1}, {T, C, SEL2}, {C, T, SEL1}, {D, C, SEL2}}), alpha))
            break;
    }
    // Drops any passing stages added above. The trials left the device set to a refused form, so
    // the pass is applied once more as it was before; the outcome is only logged.
    pass.stageCount = remembered;
    log(" setStages failed, trying to reset the device: ");
    if (applyAndValidate(pass, pass.stageCount - 1) == D3D_OK)
        log("DD_OK\n");
    return 0;
}

// Prints a stage as first argument, operation, second argument, for colour and then alpha. It does
// not look at the stage count, because tryAlternatives logs a stage before it counts it.
void P_D3DMaterialInfo::verboseStage(const D3DPassInfo& pass, int s)
{
    P_MaterialInfo::verbose(" color: %s%s%s alpha: %s%s%s", argumentName(pass.colorArg1[s]),
                            operationName(pass.colorOp[s]), argumentName(pass.colorArg2[s]),
                            argumentName(pass.alphaArg1[s]), operationName(pass.alphaOp[s]),
                            argumentName(pass.alphaArg2[s]));
    if (pass.texture[s] != -1)
        P_MaterialInfo::verbose(" T%d UV%d CRD%d", pass.texture[s], pass.uvIndex[s], pass.coordIndex[s]);
    log("\n");
}

void P_D3DMaterialInfo::verboseStages(const D3DPassInfo& pass)
{
    log(" blend: ");
    if (pass.alphaBlend)
        P_MaterialInfo::verbose("%s%s", blendName(pass.sourceBlend), blendName(pass.destinationBlend));
    else
        log("OFF ");
    log(pass.zWrite ? "\n zwrite: ON\n" : "\n zwrite: OFF\n");
    // Bounded by the array size as well as by the count, so a count too large cannot read past the
    // end.
    for (int s = 0; s < pass.stageCount && s < P_RenderPass::MAX_STAGES; ++s)
        verboseStage(pass, s);
    if (pass.specular)
        log(" SPECULAR\n");
    if (pass.fog)
        log(" FOG\n");
}

// Logs each pass with its variables, its textured stages and its stage settings. The pass count
// comes from `info`, while the stages are read from m_passes, so both must describe the same
// material.
void P_D3DMaterialInfo::dumpPasses(P_MaterialInfo& info)
{
    log("\n");
    for (int w = 0; w < info.passCount; ++w) {
        const D3DPassInfo& pass = m_passes[w];
        P_MaterialInfo::verbose("pass%d : ", w);
        log(pass.alphaBlend ? "transparent\n" : "opaque\n");
        P_MaterialInfo::verboseVariables(info.passes[w]);
        // Keeps the heading to the first textured stage, so that a pass without textures prints no
        // texture line at all.
        bool listed = false;
        for (int s = 0; s < pass.stageCount && s < P_RenderPass::MAX_STAGES; ++s) {
            if (pass.texture[s] == -1)
                continue;
            if (!listed)
                log("Texture  = ");
            listed = true;
            P_MaterialInfo::verbose("T%d", s);
            log(pass.address[s] == 3 ? "C " : "W ");
        }
        if (listed)
            log("\n");
        verboseStages(pass);
        log("\n");
    }
}
