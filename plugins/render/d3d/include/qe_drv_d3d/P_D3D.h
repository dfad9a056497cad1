#pragma once
// The Direct3D rendering driver: one object per Direct3D device of the display layer, registered
// with the engine while the plug-in attaches. DRV_init examines the device and builds the
// capability record; a mode set-up builds the render target, z-buffer, device and viewport and
// the texture capability record; the map operations keep the engine's maps as managed textures.
//
// The application reaches the display driver, back buffer and device through the typed
// accessors of P_Driver, which answer null on any other driver.

#include <qe_drv_d3d/P_D3DDriverCaps.h>
#include <qe_drv_d3d/P_D3DMap.h>

#include <qe_core/P_DeviceMaterialInfo.h>
#include <qe_core/P_Driver.h>

#include <px_core/G_Color.h>

#include <dx6/Direct3D.h>

#include <cstdint>
#include <memory>
#include <vector>

class G_Display;
class G_DisplayDriver;

// What the map operations read of an engine map.
struct P_D3DMapShape {
    unsigned width = 0;
    unsigned height = 0;
    unsigned levels = 1;  // mip levels, full size first
    int kind = 0;         // 2 render target, 1 changing texture, any other static texture
};

class P_D3D : public P_Driver {
public:
    // device: the DirectDraw device the driver renders on (null: the primary display).
    P_D3D(const char* adapter, const char* driver, const char* version, DriverID id, const GUID* device = nullptr);
    ~P_D3D() override;

    // Registers the drivers of every DirectDraw device (the plug-in's attach).
    static void createDrivers();

    void DRV_beginScene() override;
    void DRV_endScene() override;
    void DRV_init(int reinit) override;
    void DRV_deinit() override;
    void DRV_setFullscreen(int reinit) override;
    void DRV_setWindow(int reinit) override;
    void DRV_freeMode() override;
    void DRV_activate() override;
    void DRV_deactivate() override;
    P_ExecuteBuffer* DRV_createExecuteBuffer() override;
    void DRV_clearBuffer(const G_Color& colour, RECT& rect, P_Scene::ClearingMode mode) override;
    void DRV_getScreen(G_Image* image, RECT& rect) override;
    void DRV_swapBuffer(RECT& rect) override;
    void DRV_setGamma() override;
    unsigned DRV_getRefreshRate() override;
    P_ZBufferFormat* DRV_getZBufferFormat() override;
    unsigned DRV_getAvailableTextureMemory() override;
    unsigned DRV_getTotalTextureMemory() override;
    unsigned DRV_getAvailableVideoMemory() override;
    unsigned DRV_getTotalVideoMemory() override;
    void DRV_clearTextureMemory() override;
    int DRV_allocateMap(P_Map* map) override;
    void DRV_deallocateMap(P_Map* map) override;
    void DRV_convertMap(P_Map* map, G_Image* image) override;
    void DRV_unconvertMap(P_Map* map, G_Image* image) override;
    void DRV_updateRenderTarget(P_Map* map, P_Camera* camera) override;
    void DRV_addToTextureMemory(P_Map* map) override;
    void DRV_removeFromTextureMemory(P_Map* map) override;
    P_DriverMap* DRV_createDriverMap() override;
    P_DeviceMaterialInfo* DRV_createDeviceMaterialInfo() override;

    G_DisplayDriver* getDisplayDriver() const override { return m_displayDriver; }
    IDirectDrawSurface4* getBackBuffer() const override { return m_target; }
    // Final, so that the draw path reads the device without the object's dispatch table.
    IDirect3DDevice3* getD3DDevice() const final { return m_device; }

    // The map operations over what they read of an engine map. allocateMap answers the bytes
    // allocated; a failure leaves the map deallocated. convertMap takes the 32-bit colours of
    // every level, full size first.
    int allocateMap(P_D3DMap& map, const P_D3DMapShape& shape);
    void deallocateMap(P_D3DMap& map);
    void convertMap(P_D3DMap& map, const P_D3DMapShape& shape, const G_Image& image);
    // Copies screenRect of the back buffer into the copy of a render-target map of a unit.
    void updateRenderTarget(P_D3DMap& map, const P_D3DMapShape& shape, const RECT& screenRect, unsigned unit = 0);
    // Copies per map: 1, or the blend stages with separate texture memories.
    unsigned unitCopies() const;

    P_D3DDriverCaps* getD3DCaps() const { return m_d3dCaps; }
    P_D3DTextureCaps* getD3DTextureCaps() const { return static_cast<P_D3DTextureCaps*>(getTextureCaps()); }
    const D3DDEVICEDESC& getDeviceDesc() const { return m_deviceDesc; }
    bool passedTests() const { return m_passedTests != 0; }
    // The constant colour of the pass drawn last on this device; a pass without one leaves it.
    G_Color& textureFactor() { return m_textureFactor; }
    // The material pass P_D3DMaterialInfo::applyPass set up last: its shared record (held, so
    // that no other record takes its address), on which device, whether the optional stage
    // states were set, and the devices' state-change count right after it (dx6/StateChanges.h).
    struct AppliedPass {
        std::shared_ptr<const P_RenderPass> pass;
        IDirect3DDevice3* device = nullptr;
        uint64_t changesAfter = 0;
        bool lodBias = false, anisotropy = false;
    };
    AppliedPass& appliedPass() { return m_appliedPass; }
    // The optional stage states passes set (the capability record's mipLODBias and
    // maxAnisotropy), kept beside the applied pass: a draw then leaves the record unread.
    struct StageOptions {
        bool lodBias = false, anisotropy = false;
    };
    StageOptions stageOptions() const { return m_stageOptions; }
    // The one record of every pass equal to `pass` that materials validated on this driver share:
    // a draw tells the pass applied last by its address, without reading the record.
    std::shared_ptr<const P_RenderPass> sharedPass(const P_RenderPass& pass);

private:
    void runCapabilityTests(int hardware);
    void testTriangleCaps(P_D3DDriverCaps& caps, bool& vertexFog);
    void linkModes(P_D3DDriverCaps& caps);
    void createDevice();
    void createTextureCaps();
    void checkRenderToTexture();
    G_DisplayDriver& displayDriver(const char* operation) const;

    D3DDEVICEDESC m_deviceDesc{};
    G_Display* m_display = nullptr;
    G_DisplayDriver* m_firstDisplayDriver = nullptr;
    G_DisplayDriver* m_displayDriver = nullptr;
    IDirectDrawSurface4* m_target = nullptr;
    IDirectDrawSurface4* m_zBuffer = nullptr;
    IDirect3DViewport3* m_viewport = nullptr;
    P_D3DDriverCaps* m_d3dCaps = nullptr;
    IDirectDrawSurface4* m_windowBuffer = nullptr;
    GUID m_deviceGuid{};
    int m_passedTests = 1;
    // The DirectDraw device this driver was registered for (an external driver renders on it).
    bool m_hasAdapter = false;
    GUID m_adapterGuid{};
    G_Color m_textureFactor{0, 0, 0, 255};
    // What every draw reads of the driver, in one line.
    alignas(64) IDirect3DDevice3* m_device = nullptr;
    AppliedPass m_appliedPass;
    StageOptions m_stageOptions;
    std::vector<std::shared_ptr<const P_RenderPass>> m_sharedPasses;
};
