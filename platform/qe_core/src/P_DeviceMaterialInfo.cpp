/*
 * Turns a material's layers into rendering passes for the initialised driver. P_Material::validate
 * builds a layer array and hands it to the device info, which fills passes greedily: a layer is
 * checked against the caps, then tried on a copy of the pass through setStages, and a refusal
 * closes the pass. Two records grow side by side under the same index, the stage states in
 * P_RenderPass and the colour expressions in P_MaterialInfo::Pass. Fog is added once the passes
 * stand, and the usage bits are derived last, from the finished expressions.
 */
#include "qe_core/P_DeviceMaterialInfo.h"

#include "qe_core/P_Driver.h"
#include "qe_core/P_DriverCaps.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"

#include "yr_core/R_Exception.h"

#include <memory>

namespace {

using Variable = P_MaterialInfo::Variable;

// D3DBLEND values.
constexpr int32_t kBlendZero = 1, kBlendOne = 2, kBlendSourceAlpha = 5, kBlendInverseSourceAlpha = 6,
                  kBlendDestinationColor = 9;
// Direct3D values as well: D3DTOP_DISABLE, then the wrap and clamp texture address modes.
constexpr int32_t kOpDisable = 1;
constexpr int32_t kAddressWrap = 1, kAddressClamp = 3;

// (magnification, minification, mip) D3D filter values of the layer filters 1 to 7.
constexpr int32_t kFilters[8][3] = {
    {1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}, {5, 3, 3},
};

// The standard variables' single terms, in the order of P_DeviceMaterialInfo::Standard.
constexpr uint32_t kStandardTerms[] = {4, 8, 68, 64, 60, 64, 52, 64, 76, 80};

}  // namespace

void P_RenderPass::reset()
{
    *this = P_RenderPass{};
    // Source times one plus destination times zero: the pass overwrites the target until a blend
    // mode is chosen.
    zWrite = 0;
    sourceBlend = kBlendOne;
    destinationBlend = kBlendZero;
    for (int s = 0; s < MAX_STAGES; ++s) {
        // Unset is -1 because 0 is a valid texture, UV and coordinate set index.
        colorArg1[s] = colorArg2[s] = alphaArg1[s] = alphaArg2[s] = -1;
        colorOp[s] = alphaOp[s] = kOpDisable;
        texture[s] = uvIndex[s] = coordIndex[s] = -1;
    }
}

// What the pass under construction has used up so far. It is copied as a plain value: tryLayer
// lets an attempt change a copy and writes it back only on success. The free flags tell whether
// the pass's single diffuse, constant or specular colour can still be given out.
struct P_DeviceMaterialInfo::PassState {
    P_RenderPass pass;
    P_MaterialInfo::Pass info;
    bool diffuseFree = true;
    bool constantFree = true;
    // Starts false and is raised by validate only when the caps have specularGouraud, so without
    // that cap no layer is placed as specular.
    bool specularFree = false;
    // Set when a stage already multiplies by the diffuse colour. A later multiply then needs only
    // a new source expression, not a new stage.
    bool diffuseMultiplied = false;
    int unitTexture[P_RenderPass::MAX_STAGES];  // texture index held by unit u, -1 none
    int setUV[P_RenderPass::MAX_STAGES];        // UV index carried by coordinate set c, -1 none
    // Format of the pass's first texture, which later textures of the pass must match.
    uint32_t format = 0;
    bool formatRecorded = false;
    // Blending of the layer that opened the pass, after fitBlending; it decides which layers may
    // join.
    uint32_t firstMode = 0;

    PassState()
    {
        pass.reset();
        for (int i = 0; i < P_RenderPass::MAX_STAGES; ++i)
            unitTexture[i] = setUV[i] = -1;
    }
};

P_DeviceMaterialInfo::~P_DeviceMaterialInfo() = default;

void P_DeviceMaterialInfo::prefetchForDraw(int) const {}

// The alpha modes share the default branch. OPAQUE would land there too, so callers ask only for
// blended modes.
void P_DeviceMaterialInfo::blendFactors(uint32_t mode, int32_t& source, int32_t& destination) const
{
    switch (mode) {
    case ADDITIVE:
        source = kBlendOne, destination = kBlendOne;
        break;
    case MULTIPLICATIVE:
        source = kBlendDestinationColor, destination = kBlendZero;
        break;
    default:
        source = kBlendSourceAlpha, destination = kBlendInverseSourceAlpha;
        break;
    }
}

// Bits per texel with 0x100 added for an alpha channel: a 16-bit map with alpha gives 0x110. A
// missing map or a texture index past the material's layers gives 0.
uint32_t P_DeviceMaterialInfo::formatOf(int texture) const
{
    if (!m_material || texture >= m_material->getTextureLayerCount())
        return 0;
    const P_Map* map = m_material->getTexture(texture);
    if (!map)
        return 0;
    return static_cast<uint32_t>(map->getBitsPerTexel()) | (map->hasAlphaChannel() ? 0x100u : 0u);
}

// Replaces a frame buffer blend that the caps lack. The layer is changed in the array itself, so
// newPassReason and the fog step later read the fitted mode. It is applied to the layer that opens
// a pass, since the layers joining it are blended in texture stages.
void P_DeviceMaterialInfo::fitBlending(P_LayerArray::Layer& layer)
{
    uint32_t mode = P_LayerArray::blendingOf(layer.code);
    switch (mode) {
    case ADDITIVE:
        mode = m_caps->blendAdditive ? mode : OPAQUE;
        break;
    case MULTIPLICATIVE:
        mode = m_caps->blendMultiplicative ? mode : OPAQUE;
        break;
    case VERTEX_ALPHA:
        mode = m_caps->blendVertexAlpha ? mode : OPAQUE;
        break;
    case TEXTURE_ALPHA:
        mode = m_caps->blendAlpha ? mode : OPAQUE;
        break;
    case BOTH_ALPHA:
        // Without the copy cap one of the two alphas has to be given up. The texture's is kept if
        // possible, then the vertex's: caps with only blendVertexAlpha end at VERTEX_ALPHA.
        if (!m_caps->blendVertexAlphaCopy)
            mode = m_caps->blendAlpha ? TEXTURE_ALPHA : m_caps->blendVertexAlpha ? VERTEX_ALPHA : OPAQUE;
        break;
    default:
        mode = OPAQUE;
        break;
    }
    layer.code = P_LayerArray::withBlending(layer.code, mode);
}

// Returns null if the layer may join the pass, else the log text of the refusal. These are tests
// on the caps and the bookkeeping alone; whether the device accepts the stages is found out
// afterwards in tryLayer. The one thing written to the state is the texture format.
const char* P_DeviceMaterialInfo::newPassReason(PassState& state, P_LayerArray& layers, int layer, int first)
{
    const uint32_t code = layers.getLayer(layer).code;
    const bool texture = (code & P_LayerArray::KIND_MASK) == P_LayerArray::KIND_TEXTURE;
    const int textureIndex = static_cast<int>(code & P_LayerArray::TEXTURE_MASK);
    const int uv = static_cast<int>((code & P_LayerArray::UV_MASK) >> P_LayerArray::UV_SHIFT);
    const bool firstOfPass = layer == first;

    // Specular is added after the texture stages, so no layer can follow it. The cap has to be
    // tested as well: without it specularFree is false from the start and even the first layer
    // would be refused.
    if (m_caps->specularGouraud && !state.specularFree)
        return "newPass: specular is the last operation\n";
    bool recordedHere = false;
    if (texture) {
        bool held = false, free = false;
        // A texture the pass already holds needs no further unit, so a full pass can still take a
        // layer that reuses one of its maps. UV sets are handled alike below.
        for (int u = 0; u < static_cast<int>(m_caps->simultaneousTextures) && u < P_RenderPass::MAX_STAGES; ++u) {
            held = held || state.unitTexture[u] == textureIndex;
            free = free || state.unitTexture[u] < 0;
        }
        if (!held && !free)
            return "newPass: no more texture mapping units\n";
        // The first texture sets the format even if a colour layer opened the pass, and
        // recordedHere spares it the comparison with itself. A refusal further down closes the
        // pass, so the recorded format need not be undone.
        if (!state.formatRecorded) {
            state.format = formatOf(textureIndex);
            state.formatRecorded = recordedHere = true;
        }
        bool carried = false, setFree = false;
        for (int c = 0; c < static_cast<int>(m_caps->textureCoordinateSets) && c < P_RenderPass::MAX_STAGES; ++c) {
            carried = carried || state.setUV[c] == uv;
            setFree = setFree || state.setUV[c] < 0;
        }
        if (!carried && !setFree)
            return "newPass: no more uv coordinates\n";
    }
    // The opening layer is blended with the frame buffer and not with an earlier stage, so the
    // combining rules below do not concern it. Past this point layer - 1 lies in the same pass.
    if (firstOfPass)
        return nullptr;
    if (layers.isAssociative(layer) || layers.isAssociative(layer - 1))
        return "newPass: another layer was associative\n";
    const uint32_t mode = P_LayerArray::blendingOf(code);
    // Two additive layers can be summed before they reach the target, since t + a + b = t + (a +
    // b), and multiplicative ones likewise. Mixed modes cannot be regrouped this way. On an opaque
    // first layer other modes can be combined, as the target plays no part.
    const bool bothAdd = mode == ADDITIVE && state.firstMode == ADDITIVE;
    const bool bothMul = mode == MULTIPLICATIVE && state.firstMode == MULTIPLICATIVE;
    if (!bothAdd && !bothMul && state.firstMode != OPAQUE)
        return "newPass: both layers must have add/mul blending mode or first layer must be opaque\n";
    if (texture && !recordedHere && formatOf(textureIndex) != state.format)
        return "newPass: wrong texture format\n";
    // These caps concern operations between stages, unlike the frame buffer blends in fitBlending.
    // A mode without a test here, such as VERTEX_ALPHA, is left for setStages to decide.
    if (mode == ADDITIVE && !m_caps->opAdd)
        return "newPass: no additive blending mode\n";
    if (mode == MULTIPLICATIVE && !m_caps->opModulate)
        return "newPass: no multiplicative blending mode\n";
    if (mode == TEXTURE_ALPHA && !m_caps->opBlendTextureAlpha)
        return "newPass: no alpha blending mode\n";
    return nullptr;
}

namespace {

// The layer's own colour expression, or the standard one.
const Variable& sourceOf(const P_LayerArray& layers, int layer, int standardIndex)
{
    const Variable& own = layers.getLayer(layer).variable;
    return own.hasTerms() ? own : layers.getVariable(standardIndex);
}

// A colour computed per vertex with the layer's diffuse and specular handling folded in.
Variable shaded(Variable colour, uint32_t code)
{
    // The colour is a copy, so the layer's own expression stays unchanged. Diffuse is appended
    // before specular; a layer that multiplies diffuse and adds specular gains two terms, in that
    // order.
    auto fold = [&](uint32_t source, uint32_t handling, uint32_t multiply, uint32_t add) {
        if (handling == multiply)
            colour.append(source | uint32_t{P_MaterialInfo::OP_MULTIPLY});
        else if (handling == add)
            colour.append(source | uint32_t{P_MaterialInfo::OP_ADD});
    };
    fold(P_MaterialInfo::SRC_DIFFUSE, code & P_LayerArray::DIFFUSE_MASK, P_LayerArray::DIFFUSE_MULTIPLY,
         P_LayerArray::DIFFUSE_ADD);
    fold(P_MaterialInfo::SRC_SPECULAR, code & P_LayerArray::SPECULAR_MASK, P_LayerArray::SPECULAR_MULTIPLY,
         P_LayerArray::SPECULAR_ADD);
    return colour;
}

}  // namespace

bool P_DeviceMaterialInfo::tryTextureLayer(PassState& work, P_LayerArray& layers, int layer)
{
    const uint32_t code = layers.getLayer(layer).code;
    const uint32_t mode = P_LayerArray::blendingOf(code);
    const int textureIndex = static_cast<int>(code & P_LayerArray::TEXTURE_MASK);
    const int uv = static_cast<int>((code & P_LayerArray::UV_MASK) >> P_LayerArray::UV_SHIFT);

    // Each search first looks for a slot that already holds the value, then for the first empty
    // one. With units {5, -1}, texture 5 gets unit 0 and texture 7 gets unit 1. newPassReason has
    // already made sure that a slot exists, so neither index is still -1 when it is written below.
    int unit = -1, set = -1;
    for (int u = 0; u < P_RenderPass::MAX_STAGES && unit < 0; ++u)
        if (work.unitTexture[u] == textureIndex)
            unit = u;
    for (int u = 0; u < P_RenderPass::MAX_STAGES && unit < 0; ++u)
        if (work.unitTexture[u] < 0)
            unit = u;
    for (int c = 0; c < P_RenderPass::MAX_STAGES && set < 0; ++c)
        if (work.setUV[c] == uv)
            set = c;
    for (int c = 0; c < P_RenderPass::MAX_STAGES && set < 0; ++c)
        if (work.setUV[c] < 0)
            set = c;

    // The stage is filled in on a copy, and the working pass takes it over only after setStages
    // has accepted it.
    P_RenderPass attempt = work.pass;
    const int s = attempt.stageCount;
    if (s >= P_RenderPass::MAX_STAGES)
        return false;
    attempt.texture[s] = textureIndex;
    attempt.uvIndex[s] = uv;
    attempt.coordIndex[s] = set;
    attempt.lodBias[s] = 0.0f;
    attempt.maxMipLevel[s] = 0;
    if (keepsDeviceStates()) {
        const uint32_t filter = (code & P_LayerArray::FILTER_MASK) >> P_LayerArray::FILTER_SHIFT;
        attempt.magFilter[s] = kFilters[filter][0];
        attempt.minFilter[s] = kFilters[filter][1];
        attempt.mipFilter[s] = kFilters[filter][2];
        attempt.maxAnisotropy[s] = maxAnisotropy();
        // Clamping needs both the layer's flag and the cap; otherwise the texture wraps.
        attempt.address[s] = (code & P_LayerArray::CLAMP) && m_caps->addressClamp ? kAddressClamp : kAddressWrap;
    }
    P_MaterialInfo::verbose(" trying texture\n");
    uint32_t outCode = 0;
    if (!setStages(attempt, (mode << P_LayerArray::BLEND_SHIFT) | KIND_TEXTURE, outCode))
        return false;
    work.pass = attempt;
    work.unitTexture[unit] = textureIndex;
    work.setUV[set] = uv;
    // The accepted stages read the diffuse colour, so it is set to white to leave the texture
    // unchanged. A later diffuse multiply only swaps this white for its own source, and the
    // diffuse colour is no longer free for other uses.
    if (outCode == OUT_WHITE_DIFFUSE) {
        work.info.diffuse = layers.getVariable(m_standard[STD_WHITE]);
        work.diffuseMultiplied = true;
        work.diffuseFree = false;
    }

    // If the layer has an expression of its own, it takes the place of both standard sources.
    placeShading(work, code, sourceOf(layers, layer, m_standard[STD_DIFFUSE]),
                 sourceOf(layers, layer, m_standard[STD_SPECULAR]));
    return true;
}

// Adds the stages for a layer's diffuse and specular handling. This is best effort: a part that
// finds no stage is logged and dropped, while the layer itself stays in the pass, so nothing is
// reported to the caller.
void P_DeviceMaterialInfo::placeShading(PassState& work, uint32_t code, const Variable& diffuse,
                                        const Variable& specular)
{
    // Tries one more stage for code on the working pass; a success stays.
    auto place = [&](uint32_t stageCode) {
        P_RenderPass next = work.pass;
        uint32_t out = 0;
        if (!setStages(next, stageCode, out))
            return false;
        work.pass = next;
        return true;
    };
    // A pass has one diffuse colour, which every diffuse stage reads: once a stage reads it,
    // whatever it was placed for, a later layer must not replace it.
    //
    // Diffuse or specular added: as diffuse when diffuse is free, else as specular. A drop after
    // a failed attempt as specular is logged by the attempt and, for specular, once more.
    auto placeAdded = [&](const Variable& source, const char* asDiffuse, const char* asSpecular, const char* dropped,
                          bool dropLoggedTwice) {
        if (!work.diffuseMultiplied && work.diffuseFree && m_caps->opAdd) {
            P_MaterialInfo::verbose("%s", asDiffuse);
            if (place(DIFFUSE_ADDED)) {
                work.info.diffuse = source;
                work.diffuseFree = false;
                return;
            }
        }
        if (work.specularFree) {
            P_MaterialInfo::verbose("%s", asSpecular);
            if (place(AS_SPECULAR)) {
                work.pass.specular = 1;
                work.specularFree = false;
                work.info.specular = source;
                return;
            }
            P_MaterialInfo::verbose("%s", dropped);
            if (!dropLoggedTwice)
                return;
        }
        P_MaterialInfo::verbose("%s", dropped);
    };
    // Diffuse or specular multiplied: into the diffuse stage.
    auto placeMultiplied = [&](const Variable& source, const char* asDiffuse, const char* dropped) {
        // The multiplying stage is already in place and accepted, so only the colour it reads
        // changes and no new device test is needed.
        if (work.diffuseMultiplied) {
            P_MaterialInfo::verbose(" diff_mul already validated, changing source\n");
            work.info.diffuse = source;
        } else if (work.diffuseFree && m_caps->opModulate) {
            P_MaterialInfo::verbose("%s", asDiffuse);
            if (place(DIFFUSE_MULTIPLIED)) {
                work.info.diffuse = source;
                work.diffuseFree = false;
            } else {
                P_MaterialInfo::verbose("%s", dropped);
            }
        } else {
            P_MaterialInfo::verbose("%s", dropped);
        }
    };

    // Diffuse is placed before specular and so has first claim on the diffuse colour. If both are
    // to be added and both colours are free, diffuse takes the diffuse colour and specular the
    // specular one, provided setStages accepts each.
    switch (code & P_LayerArray::DIFFUSE_MASK) {
    case P_LayerArray::DIFFUSE_MULTIPLY:
        placeMultiplied(diffuse, " trying diff_mul as diffuse\n", " dropping diffuse\n");
        break;
    case P_LayerArray::DIFFUSE_ADD:
        placeAdded(diffuse, " trying diff_add as diffuse\n", " trying diff_add as specular\n", " dropping diffuse\n",
                   false);
        break;
    default:
        break;
    }
    switch (code & P_LayerArray::SPECULAR_MASK) {
    case P_LayerArray::SPECULAR_ADD:
        placeAdded(specular, " trying spec_add as diffuse\n", " trying spec_add as specular\n", " dropping specular\n",
                   true);
        break;
    case P_LayerArray::SPECULAR_MULTIPLY:
        placeMultiplied(specular, " trying spec_mul as diffuse\n", " dropping specular\n");
        break;
    default:
        break;
    }
}

// Offers the layer the pass's colours in a fixed order: constant, diffuse, specular. The constant
// comes first because it leaves the diffuse colour free for the layer's shading or for a later
// layer. False means that none of the three was both free and accepted.
bool P_DeviceMaterialInfo::tryColorLayer(PassState& work, P_LayerArray& layers, int layer, bool firstOfPass)
{
    const P_LayerArray::Layer& l = layers.getLayer(layer);
    const uint32_t mode = P_LayerArray::blendingOf(l.code);
    const uint32_t modeBits = mode << P_LayerArray::BLEND_SHIFT;
    uint32_t outCode = 0;
    if (l.variable.isConstant() && work.constantFree) {
        P_MaterialInfo::verbose(" trying color as constant\n");
        P_RenderPass attempt = work.pass;
        if (setStages(attempt, modeBits | KIND_CONSTANT, outCode)) {
            work.pass = attempt;
            work.info.constant = l.variable;
            work.constantFree = false;
            // The constant is one colour for the whole pass: the vertex colours the layer is
            // shaded with need stages of their own, read from the standard sources (the
            // layer's own expression is its colour).
            placeShading(work, l.code, layers.getVariable(m_standard[STD_DIFFUSE]),
                         layers.getVariable(m_standard[STD_SPECULAR]));
            return true;
        }
    }
    // As a vertex colour the layer's shading folds into the colour's own expression.
    if (work.diffuseFree) {
        P_MaterialInfo::verbose(" trying color as diffuse\n");
        P_RenderPass attempt = work.pass;
        if (setStages(attempt, modeBits | KIND_DIFFUSE, outCode)) {
            work.pass = attempt;
            work.info.diffuse = shaded(l.variable, l.code);
            work.diffuseFree = false;
            return true;
        }
    }
    // Specular is added on top of the stages' result, so it can only stand for an additive layer
    // with something beneath it in the same pass.
    if (work.specularFree && mode == ADDITIVE && !firstOfPass) {
        P_MaterialInfo::verbose(" trying color as specular\n");
        P_RenderPass attempt = work.pass;
        attempt.specular = 1;
        if (setStages(attempt, AS_SPECULAR, outCode)) {
            work.pass = attempt;
            work.info.specular = shaded(l.variable, l.code);
            work.specularFree = false;
            return true;
        }
    }
    return false;
}

// The attempt works on a copy of the state, so stages or colours taken by a failed layer do not
// reach the real pass.
bool P_DeviceMaterialInfo::tryLayer(PassState& state, P_LayerArray& layers, int layer, bool firstOfPass)
{
    PassState work = state;
    const bool texture = (layers.getLayer(layer).code & P_LayerArray::KIND_MASK) == P_LayerArray::KIND_TEXTURE;
    const bool combined =
        texture ? tryTextureLayer(work, layers, layer) : tryColorLayer(work, layers, layer, firstOfPass);
    if (combined)
        state = work;
    return combined;
}

// Layers are consumed in order, and the array is changed on the way: standard variables are
// appended and the blending of pass-opening layers is rewritten. The material and the array are
// only borrowed. P_Material::validate passes a local array, so m_layers must not be used once this
// call has returned.
void P_DeviceMaterialInfo::validate(P_Material* material, P_LayerArray* layers)
{
    // The record of the driver in use: a record from before a re-initialisation may be gone.
    const P_Driver* driver = P_Driver::m_initializedDriver;
    m_caps = driver ? driver->getCaps() : nullptr;
    if (!m_caps) {
        R_raise("Material validation needs an initialised rendering driver");
    }
    m_material = material;
    m_layers = layers;
    P_MaterialInfo& info = material->getMaterialInfo();
    // The indexes hold only for this layer array, so they are taken anew at each validation. The
    // term table needs one entry for each standard variable.
    for (int i = 0; i < STD_COUNT; ++i)
        m_standard[i] = layers->appendVariable(Variable(kStandardTerms[i]));
    resetDevice();
    // Earlier results are cleared first, so a validation that stops early leaves only the passes
    // it built itself.
    info = P_MaterialInfo{};
    m_passCount = 0;

    const int count = layers->getLayerCount();
    const int last = count - 1;
    int layer = 0;
    while (layer < count) {
        if (m_passCount == P_MaterialInfo::MAX_PASSES) {
            // The pass records hold 8 passes; the layers beyond them are not drawn.
            P_MaterialInfo::verbose("too many passes, dropping layers %d to %d\n", layer, last);
            break;
        }
        const int w = m_passCount;
        P_MaterialInfo::verbose("pass %d, layer %d / %d \n", w, layer, last);
        PassState state;
        state.specularFree = m_caps->specularGouraud != 0;

        P_LayerArray::Layer& firstLayer = layers->getLayer(layer);
        // This has to come before the mode is read. A blend the caps lack becomes OPAQUE here, and
        // past the first pass that ends the loop: this layer and those after it are not drawn.
        fitBlending(firstLayer);
        const uint32_t mode = P_LayerArray::blendingOf(firstLayer.code);
        if (mode == OPAQUE && w > 0)
            break;  // an opaque layer would cover every pass before it
        state.firstMode = mode;
        state.pass.alphaBlend = mode != OPAQUE;
        // Only an opaque pass writes depth; a blended one leaves the stored depth as it is.
        state.pass.zWrite = mode == OPAQUE;
        if (mode != OPAQUE && keepsDeviceStates())
            blendFactors(mode, state.pass.sourceBlend, state.pass.destinationBlend);
        if (mode == VERTEX_ALPHA || mode == BOTH_ALPHA)
            state.info.alpha = layers->getVariable(m_standard[STD_ALPHA]);

        const int first = layer;
        bool fatal = false;
        // A refused layer is not skipped: the index stays on it, and it opens the next pass. If
        // the third of three layers is refused, pass 0 holds layers 0 and 1 and pass 1 starts at
        // layer 2.
        for (; layer < count; ++layer) {
            P_MaterialInfo::verbose("trying to combine layer %d / %d into pass %d:", layer, last, w);
            if (const char* reason = newPassReason(state, *layers, layer, first)) {
                P_MaterialInfo::verbose("%s", reason);
                break;
            }
            if (!tryLayer(state, *layers, layer, layer == first)) {
                P_MaterialInfo::verbose(" layer combine failed\n");
                if (layer != first) {
                    P_MaterialInfo::verbose("newPass: hardware didn't support needed operations\n");
                    break;
                }
                P_MaterialInfo::verbose(" FATAL ERROR: failed to validate even one layer\n");
                // The pass that failed on its first layer is not stored, and validation stops
                // there with the passes finished before it.
                fatal = true;
                break;
            }
            P_MaterialInfo::verbose(" layer combined to pass\n");
        }
        if (fatal)
            break;
        m_passes[w] = state.pass;
        info.passes[w] = state.info;
        info.passCount = ++m_passCount;
    }

    // Fog waits until here because its method depends on the number of passes and on the first
    // layer's fitted blending.
    if (material->isFoggingEnabled())
        addFog(info, count > 0 ? P_LayerArray::blendingOf(layers->getLayer(0).code) : OPAQUE);

    // The texture usage and coordinate sets of each pass.
    for (int w = 0; w < m_passCount; ++w) {
        const P_RenderPass& pass = m_passes[w];
        P_MaterialInfo::Pass& p = info.passes[w];
        p.transparent = pass.alphaBlend ? 1 : 0;
        p.usage = 0;
        // The usage bits follow from which expressions have terms, so they have to be set after
        // addFog, which may replace expressions or append a pass.
        if (p.diffuse.hasTerms())
            p.usage |= P_MaterialInfo::USE_DIFFUSE;
        if (p.specular.hasTerms())
            p.usage |= P_MaterialInfo::USE_SPECULAR;
        if (p.fog.hasTerms())
            p.usage |= P_MaterialInfo::USE_FOG;
        if (p.alpha.hasTerms())
            p.usage |= P_MaterialInfo::USE_ALPHA;
        if (p.constant.hasTerms())
            p.usage |= P_MaterialInfo::USE_CONSTANT;
        for (int& uv : p.uvIndex)
            uv = -1;
        for (int s = 0; s < pass.stageCount && s < P_RenderPass::MAX_STAGES; ++s) {
            if (pass.texture[s] < 0)
                continue;
            // Bit s marks a texture in stage s: textures in stages 0 and 2 set 0x5. Stages without
            // a texture were skipped above.
            p.usage |= 1u << s;
            // Indexed by coordinate set and not by stage. Two textures that share a UV index share
            // a set too, so they fill one entry and raise texCoordCount by only one.
            if (pass.coordIndex[s] >= 0 && pass.coordIndex[s] < P_MaterialInfo::MAX_COORDINATE_SETS)
                p.uvIndex[pass.coordIndex[s]] = pass.uvIndex[s];
        }
        p.texCoordCount = 0;
        for (int uv : p.uvIndex)
            p.texCoordCount += uv >= 0 ? 1 : 0;
    }
    dumpPasses(info);
}

// Chooses the fog method by how the first pass meets the frame buffer. Modes not listed, such as
// TEXTURE_ALPHA, are left without fog.
void P_DeviceMaterialInfo::addFog(P_MaterialInfo& info, uint32_t firstMode)
{
    const P_LayerArray& layers = *m_layers;
    switch (firstMode) {
    case OPAQUE:
        // Vertex fog is used only when there is a single pass, since fogging several passes would
        // count the fog more than once. Otherwise one blended pass on top fogs their combined
        // result. If the blend cap, a free pass or the device's consent is missing, the passes
        // stay unfogged.
        if (m_passCount == 1 && m_caps->vertexFog) {
            info.passes[0].fog = layers.getVariable(m_standard[STD_VERTEX_FOG]);
            m_passes[0].fog = 1;
        } else if (m_caps->blendVertexAlpha && m_passCount < P_MaterialInfo::MAX_PASSES) {
            P_MaterialInfo::verbose("trying to create separate fog pass\n");
            P_RenderPass pass;
            pass.reset();
            pass.alphaBlend = 1;
            pass.zWrite = 0;
            if (keepsDeviceStates())
                blendFactors(VERTEX_ALPHA, pass.sourceBlend, pass.destinationBlend);
            uint32_t outCode = 0;
            if (setStages(pass, FOG_PASS, outCode)) {
                P_MaterialInfo::Pass fogPass;
                // Under the vertex alpha blend the alpha of this expression is the share of fog:
                // at 0.25 the target keeps three quarters of its colour.
                fogPass.diffuse = fogPass.alpha = layers.getVariable(m_standard[STD_FOG_PASS]);
                m_passes[m_passCount] = pass;
                info.passes[m_passCount] = fogPass;
                info.passCount = ++m_passCount;
            }
        }
        break;
    case ADDITIVE:
    case MULTIPLICATIVE:
        if (m_passCount > 0) {
            const Variable& fogged = layers.getVariable(m_standard[firstMode == ADDITIVE ? STD_ADD_FOG : STD_MUL_FOG]);
            // The fogged expression replaces the first pass's diffuse colour, or its specular
            // colour if there is no diffuse. A pass with neither, such as one with only a
            // constant, is left alone.
            if (info.passes[0].diffuse.hasTerms())
                info.passes[0].diffuse = fogged;
            else if (info.passes[0].specular.hasTerms())
                info.passes[0].specular = fogged;
        }
        break;
    case BOTH_ALPHA:
        if (m_passCount > 0 && info.passes[0].alpha.hasTerms())
            info.passes[0].alpha = layers.getVariable(m_standard[STD_ALPHA_FOG]);
        break;
    default:
        break;
    }
}

namespace {

P_Driver& initializedDriver()
{
    if (!P_Driver::m_initializedDriver) {
        R_raise("P_Material::validate: no rendering driver is initialised");
    }
    return *P_Driver::m_initializedDriver;
}

}  // namespace

// The device info is kept while the driver that made it is still the initialised one; null tells
// the other overload to reuse it. After a change of driver a new info is created, because the old
// one belongs to the other driver.
void P_Material::validate()
{
    P_Driver& driver = initializedDriver();
    if (m_deviceInfo && m_validatedDriver == &driver)
        validate(nullptr);
    else
        validate(driver.DRV_createDeviceMaterialInfo());
}

// Takes ownership of a given info and deletes the one before it. Null is allowed only if an info
// is already held, since it is used without a further test.
void P_Material::validate(P_DeviceMaterialInfo* deviceInfo)
{
    P_Driver& driver = initializedDriver();
    if (deviceInfo) {
        m_deviceInfo.reset(deviceInfo);
        m_validatedDriver = &driver;
    }
    P_LayerArray layers = P_LayerArray::fromMaterial(*this);
    m_deviceInfo->validate(this, &layers);
}

// Called while the drivers' code is still loaded, as P_Device's destructor does. Clearing the pass
// record along with the info leaves no passes behind that describe a driver about to vanish; the
// next validate() creates both anew.
void P_Material::releaseDeviceMaterialInfos()
{
    for (P_Material* material = first(); material; material = next(material)) {
        material->m_deviceInfo.reset();
        material->m_validatedDriver = nullptr;
        material->m_info = P_MaterialInfo{};
    }
}
