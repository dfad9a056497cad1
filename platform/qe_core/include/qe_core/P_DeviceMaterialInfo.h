#pragma once
// Material validation: a rendering driver packs a material's layers, in order, into as few
// render passes as its device allows. The algorithm is the engine's (validate below); a driver
// supplies how a stage combination is proven on its device (setStages), how the device is
// reset before validation and how the passes are written to the material log. The result goes
// to the material's P_MaterialInfo; the device's own pass records stay in the driver's object
// for applying the passes later.

#include "qe_core/P_LayerArray.h"
#include "qe_core/P_MaterialInfo.h"

#include <cstdint>

class P_DriverCaps;
class P_Material;

// One render pass as a device applies it: blending, z write, specular and fog switches and up
// to 8 texture stages. Arguments are D3DTA values, operations D3DTOP values, filters
// D3DTFG/D3DTFN/D3DTFP values, blends D3DBLEND values (the dx6 layer's numbers).
struct P_RenderPass {
    static constexpr int MAX_STAGES = 8;

    int32_t stageCount;
    int32_t alphaBlend;
    int32_t zWrite;
    int32_t specular;
    int32_t fog;
    int32_t sourceBlend;
    int32_t destinationBlend;
    int32_t colorArg1[MAX_STAGES];
    int32_t colorArg2[MAX_STAGES];
    int32_t colorOp[MAX_STAGES];
    int32_t alphaArg1[MAX_STAGES];
    int32_t alphaArg2[MAX_STAGES];
    int32_t alphaOp[MAX_STAGES];
    int32_t magFilter[MAX_STAGES];
    int32_t minFilter[MAX_STAGES];
    int32_t mipFilter[MAX_STAGES];
    int32_t address[MAX_STAGES];
    float lodBias[MAX_STAGES];
    float maxAnisotropy[MAX_STAGES];
    int32_t maxMipLevel[MAX_STAGES];
    int32_t texture[MAX_STAGES];     // texture index of the material, -1 none
    int32_t uvIndex[MAX_STAGES];     // texture coordinate record of the material
    int32_t coordIndex[MAX_STAGES];  // coordinate set of the device vertex

    // No stages, no blending, no z write, blend ONE / ZERO, every stage disabled and empty.
    void reset();
};

class P_DeviceMaterialInfo {
public:
    // Operation codes handed to setStages: a blending mode (bits 21-23) with a kind.
    enum StageCode : uint32_t {
        KIND_CONSTANT = 0x8000,
        KIND_TEXTURE = 0x10000,
        KIND_DIFFUSE = 0x20000,
        KIND_MASK = 0x78000,
        DIFFUSE_MULTIPLIED = 0x420000,
        DIFFUSE_ADDED = 0x220000,
        AS_SPECULAR = 0x280000,
        FOG_PASS = 0x620000,
        OUT_WHITE_DIFFUSE = 0x40000,  // outCode: the stage emulates alpha with white diffuse
    };
    // Blending modes of a layer (bits 21-23).
    enum Mode : uint32_t { OPAQUE = 0, ADDITIVE = 1, MULTIPLICATIVE = 2, VERTEX_ALPHA = 3, TEXTURE_ALPHA = 4, BOTH_ALPHA = 5 };

    P_DeviceMaterialInfo() = default;
    // `kind` tells a driver's own records from any other: the address of something of the
    // driver's that no other class of record is made with (see kind()).
    explicit P_DeviceMaterialInfo(const void* kind) : m_kind(kind) {}
    P_DeviceMaterialInfo(const P_DeviceMaterialInfo&) = delete;
    P_DeviceMaterialInfo& operator=(const P_DeviceMaterialInfo&) = delete;
    virtual ~P_DeviceMaterialInfo();

    // Packs the layers into passes: the material's info receives them (see P_Material), this
    // object keeps the device records. A material that would need more than MAX_PASSES passes
    // keeps the first MAX_PASSES and logs that the rest are dropped.
    virtual void validate(P_Material* material, P_LayerArray* layers);

    // What the record was made with; none for a record made without. A driver tells its own by
    // it with one compare of the object's first line, not a type check reading the class's
    // type records, lines away, on every draw.
    const void* kind() const { return m_kind; }

    int getPassCount() const { return m_passCount; }
    const P_RenderPass& getPass(int i) const { return m_passes[i]; }
    // Asks for what a draw of the material's first `passes` passes reads of this record beyond
    // its first cache line (P_Material::prefetchForDraw); nothing else happens.
    virtual void prefetchForDraw(int passes) const;

protected:
    // The standard variables validation appends behind the layers' own, in this order.
    enum Standard { STD_DIFFUSE, STD_SPECULAR, STD_ALPHA, STD_ADD_FOG, STD_MUL_FOG, STD_ALPHA_FOG, STD_FOG_PASS,
                    STD_VERTEX_FOG, STD_WHITE, STD_UNUSED, STD_COUNT };

    // Adds the stages for code to the pass; 1 when done (stage count grown), 0 when the pass is
    // as before. outCode 0, or OUT_WHITE_DIFFUSE.
    virtual int setStages(P_RenderPass& pass, uint32_t code, uint32_t& outCode) = 0;
    // Before the first pass: the device's texture factor and stage textures are cleared.
    virtual void resetDevice() {}
    // Writes the finished passes and the info record to the material log.
    virtual void dumpPasses(P_MaterialInfo& info) = 0;
    // Device records: blend factors and filter, address and anisotropy values of stages.
    virtual bool keepsDeviceStates() const { return true; }
    virtual void blendFactors(uint32_t mode, int32_t& source, int32_t& destination) const;
    virtual float maxAnisotropy() const { return 0.0f; }

    const void* const m_kind = nullptr;  // first: beside the object's vtable pointer
    const P_DriverCaps* m_caps = nullptr;
    P_Material* m_material = nullptr;
    P_RenderPass m_passes[P_MaterialInfo::MAX_PASSES] = {};
    int m_passCount = 0;

private:
    struct PassState;
    void fitBlending(P_LayerArray::Layer& layer);
    const char* newPassReason(PassState& state, P_LayerArray& layers, int layer, int first);
    bool tryLayer(PassState& state, P_LayerArray& layers, int layer, bool firstOfPass);
    bool tryTextureLayer(PassState& state, P_LayerArray& layers, int layer);
    bool tryColorLayer(PassState& state, P_LayerArray& layers, int layer, bool firstOfPass);
    // The diffuse and specular handling of a placed layer's code: stages after the layer's
    // own, or only logged as dropped when the pass has no room for them.
    void placeShading(PassState& state, uint32_t code, const P_MaterialInfo::Variable& diffuse,
                      const P_MaterialInfo::Variable& specular);
    void addFog(P_MaterialInfo& info, uint32_t firstMode);
    uint32_t formatOf(int texture) const;

    int m_standard[STD_COUNT] = {};
    const P_LayerArray* m_layers = nullptr;
};
