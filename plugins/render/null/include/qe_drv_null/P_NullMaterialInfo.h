#pragma once
// Material validation of the null driver: the engine's algorithm with a device that accepts
// every operation up to its blend stages, and without touching any device state.

#include <qe_core/P_DeviceMaterialInfo.h>

class P_NullMaterialInfo : public P_DeviceMaterialInfo {
public:
    ~P_NullMaterialInfo() override;

protected:
    // Counts one more stage while the capability record's blend stages allow; the code is
    // not looked at.
    int setStages(P_RenderPass& pass, uint32_t code, uint32_t& outCode) override;
    void dumpPasses(P_MaterialInfo& info) override;
    bool keepsDeviceStates() const override { return false; }
};
