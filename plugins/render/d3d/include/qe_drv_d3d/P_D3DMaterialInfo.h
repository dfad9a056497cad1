#pragma once
// Material validation on a Direct3D device: every stage combination the engine's algorithm
// wants is proven with ValidateDevice, trying alternative argument orders, cheaper filters, a
// pass-through stage or emulations before a layer goes to a new pass. Every decision is
// written to the material log.

#include <qe_core/P_DeviceMaterialInfo.h>

#include <dx6/Direct3D.h>

#include <memory>

class P_D3D;
class P_D3DDriverCaps;
class P_Map;

class P_D3DMaterialInfo final : public P_DeviceMaterialInfo {
public:
    using D3DPassInfo = P_RenderPass;

    // Up to 32 candidate settings of one side (colour or alpha) of a stage.
    struct StageAlternatives {
        static constexpr int MAX = 32;
        int32_t arg1[MAX];
        int32_t arg2[MAX];
        int32_t op[MAX];
        int count = 0;

        void add(int32_t a1, int32_t a2, int32_t operation)
        {
            if (count < MAX) {
                arg1[count] = a1, arg2[count] = a2, op[count] = operation;
                ++count;
            }
        }
    };

    P_D3DMaterialInfo() : P_DeviceMaterialInfo(&kKind) {}
    ~P_D3DMaterialInfo() override;

    // The kind (P_DeviceMaterialInfo::kind) that this class's records alone are made with.
    static const char kKind;

    // Validates for the initialised driver, which must be a Direct3D driver with a device.
    void validate(P_Material* material, P_LayerArray* layers) override;

    // Sets the device up for a pass: the texture-stage states of its stages, the unused stages
    // disabled, and the render states that differ from the device's.
    static void applyPass(P_D3D& driver, const D3DPassInfo& pass);
    // The same for a material's pass, left out when it is the pass applied last and no device
    // state changed since.
    static void applyPass(P_D3D& driver, const std::shared_ptr<const D3DPassInfo>& pass);
    // Pass i of the validated material as its driver shares it (P_D3D::sharedPass); none
    // beyond the passes.
    const std::shared_ptr<const D3DPassInfo>& drawnPass(int i) const;
    // The drawn passes' slots: they lie behind the base's pass records, lines away from the
    // object's start.
    void prefetchForDraw(int passes) const override;
    // ValidateDevice's answer: 0 or one of its refusals; anything else throws
    // G_DisplayDriverException_DirectDrawError.
    static HRESULT validateDevice(P_D3D& driver);

    // The map of a texture index of the material; none for an index without a map.
    static P_Map* stageMap(const P_Material* material, int textureIndex);
    // The device texture that stage `unit` binds for a map (stageMap): the map's copy of that unit
    // with separate texture memories, of unit 0 otherwise. A map without a device copy on this
    // driver is uploaded first; none when that fails (logged) or there is no map.
    static IDirect3DTexture2* stageTexture(P_D3D& driver, P_Map* map, unsigned unit);

    // The pass dump of the material log.
    static void verboseStages(const D3DPassInfo& pass);
    static void verboseStage(const D3DPassInfo& pass, int stage);

protected:
    int setStages(D3DPassInfo& pass, uint32_t code, uint32_t& outCode) override;
    void resetDevice() override;
    void dumpPasses(P_MaterialInfo& info) override;
    void blendFactors(uint32_t mode, int32_t& source, int32_t& destination) const override;
    float maxAnisotropy() const override;

private:
    int makeAlternatives(D3DPassInfo& pass, uint32_t code, uint32_t& outCode);
    int tryAlternatives(D3DPassInfo& pass, const StageAlternatives& colour, const StageAlternatives& alpha);
    // Binds the textures of stages 0..last and none to the others, applies and validates.
    HRESULT applyAndValidate(const D3DPassInfo& pass, int last);

    P_D3D* m_driver = nullptr;
    const P_D3DDriverCaps* m_d3dCaps = nullptr;
    std::shared_ptr<const D3DPassInfo> m_drawnPasses[P_MaterialInfo::MAX_PASSES];
};
