#pragma once
// The null rendering driver: fixed capabilities, one display mode, vertices kept in ordinary
// memory and material validation without a device. It draws nothing; the CPU geometry test
// renders through it to measure the geometry pipelines alone.

#include <qe_core/P_DriverCaps.h>
#include <qe_core/P_DriverMap.h>
#include <qe_core/P_Driver.h>
#include <qe_core/P_TextureCaps.h>

class P_NullDriverCaps : public P_DriverCaps {
public:
    // The fixed values of the null device.
    P_NullDriverCaps();
    ~P_NullDriverCaps() override;
    int canRenderToThisBPP(unsigned) const override { return 1; }
};

class P_NullTextureCaps : public P_TextureCaps {
public:
    // The fixed values and the one 32-bit ARGB format, chosen for every use.
    P_NullTextureCaps();
    ~P_NullTextureCaps() override;
};

class P_NullMap : public P_DriverMap {
public:
    ~P_NullMap() override;
};

class P_Null : public P_Driver {
public:
    P_Null(const char* adapter, const char* driver, const char* version, DriverID id);
    ~P_Null() override;

    void DRV_beginScene() override {}
    void DRV_endScene() override {}
    // reinit 0 builds the capability record with its mode and z-buffer format, once: a driver
    // initialised again keeps the record it has.
    void DRV_init(int reinit) override;
    void DRV_deinit() override {}
    // reinit 0 builds the texture capability record, once.
    void DRV_setFullscreen(int reinit) override;
    void DRV_setWindow(int reinit) override;
    void DRV_freeMode() override {}
    void DRV_activate() override {}
    void DRV_deactivate() override {}
    P_ExecuteBuffer* DRV_createExecuteBuffer() override;
    void DRV_clearBuffer(const G_Color&, RECT&, P_Scene::ClearingMode) override {}
    void DRV_getScreen(G_Image*, RECT&) override {}
    void DRV_swapBuffer(RECT&) override {}
    void DRV_setGamma() override {}
    unsigned DRV_getRefreshRate() override { return 0; }
    P_ZBufferFormat* DRV_getZBufferFormat() override;
    unsigned DRV_getAvailableTextureMemory() override { return 0; }
    unsigned DRV_getTotalTextureMemory() override { return 0; }
    unsigned DRV_getAvailableVideoMemory() override { return 0; }
    unsigned DRV_getTotalVideoMemory() override { return 0; }
    void DRV_clearTextureMemory() override {}
    int DRV_allocateMap(P_Map*) override { return 0; }
    void DRV_deallocateMap(P_Map*) override {}
    void DRV_convertMap(P_Map*, G_Image*) override {}
    void DRV_unconvertMap(P_Map*, G_Image*) override {}
    void DRV_updateRenderTarget(P_Map*, P_Camera*) override {}
    void DRV_addToTextureMemory(P_Map*) override {}
    void DRV_removeFromTextureMemory(P_Map*) override {}
    P_DriverMap* DRV_createDriverMap() override;
    P_DeviceMaterialInfo* DRV_createDeviceMaterialInfo() override;

    P_NullDriverCaps* getNullCaps() const { return m_nullCaps; }

private:
    void createTextureCaps(int reinit);

    P_NullDriverCaps* m_nullCaps = nullptr;
};
