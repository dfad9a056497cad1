#pragma once
// The rendering driver: one object per device that a rendering plug-in registers with the engine
// (linkDriver), which owns it from then on. The engine core and the application set the driver's
// mode values and call the engine operations (init, setFullscreenMode, swapScreen, ...); those
// call the DRV_ operations that each plug-in implements for its device.
//
// Lifecycle: registered -> init (capability record built on the first init) -> mode set
// (setFullscreenMode or setWindowMode; texture capability record built on the first mode) ->
// restoreDisplayMode -> deinit. Only one driver is initialised at a time: m_initializedDriver.

#include "qe_core/P_DriverCaps.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_TextureCaps.h"
#include "qe_core/P_ZBufferFormat.h"

#include "yr_core/R_DLList.h"
#include "yr_core/R_Timer.h"

#include <memory>
#include <string>

struct G_Color;
class G_Image;
class G_DisplayDriver;
struct RECT;  // dx6/Types.h
struct IDirectDrawSurface4;
struct IDirect3DDevice3;
namespace dx6 {
class Window;
}
class P_Camera;
class P_DeviceMaterialInfo;
class P_DriverMap;
class P_ExecuteBuffer;
class P_Map;

class P_Driver {
public:
    enum DriverID : int {
        Direct3DSoftware = 2,
        Direct3DOnboard = 3,
        Direct3DExternal = 4,
        NullDriver = 5,
    };
    // How the render target reaches the screen.
    enum PresentationMode : int {
        PresentWindowCopy = 3,  // the back buffer is copied into a window
        PresentFlip = 4,        // full screen, the buffers flip
    };

    P_Driver(const P_Driver&) = delete;
    P_Driver& operator=(const P_Driver&) = delete;
    // Unregisters the driver and frees its capability records. A plug-in's driver is deleted by
    // the engine device before the plug-in is unloaded; deinit it first, since the destructor
    // can no longer reach the DRV_ operations.
    virtual ~P_Driver();

    // ---- Operations each plug-in implements, in this order. ----
    virtual void DRV_beginScene() = 0;
    virtual void DRV_endScene() = 0;
    // Examines the device and (reinit 0) builds the capability record; reinit non-zero finds the
    // device again and keeps the record.
    virtual void DRV_init(int reinit) = 0;
    virtual void DRV_deinit() = 0;
    // Build the render target and device for the mode values; reinit 0 also builds the texture
    // capability record.
    virtual void DRV_setFullscreen(int reinit) = 0;
    virtual void DRV_setWindow(int reinit) = 0;
    virtual void DRV_freeMode() = 0;
    virtual void DRV_activate() = 0;
    virtual void DRV_deactivate() = 0;
    virtual P_ExecuteBuffer* DRV_createExecuteBuffer() = 0;
    // CLEAR_NONE clears nothing, CLEAR_ALL colour and depth, any other mode depth only.
    virtual void DRV_clearBuffer(const G_Color& colour, RECT& rect, P_Scene::ClearingMode mode) = 0;
    virtual void DRV_getScreen(G_Image* image, RECT& rect) = 0;
    virtual void DRV_swapBuffer(RECT& rect) = 0;
    virtual void DRV_setGamma() = 0;
    virtual unsigned DRV_getRefreshRate() = 0;
    virtual P_ZBufferFormat* DRV_getZBufferFormat() = 0;
    virtual unsigned DRV_getAvailableTextureMemory() = 0;
    virtual unsigned DRV_getTotalTextureMemory() = 0;
    virtual unsigned DRV_getAvailableVideoMemory() = 0;
    virtual unsigned DRV_getTotalVideoMemory() = 0;
    virtual void DRV_clearTextureMemory() = 0;
    virtual int DRV_allocateMap(P_Map* map) = 0;  // bytes allocated
    virtual void DRV_deallocateMap(P_Map* map) = 0;
    virtual void DRV_convertMap(P_Map* map, G_Image* image) = 0;
    virtual void DRV_unconvertMap(P_Map* map, G_Image* image) = 0;
    virtual void DRV_updateRenderTarget(P_Map* map, P_Camera* camera) = 0;
    virtual void DRV_addToTextureMemory(P_Map* map) = 0;
    virtual void DRV_removeFromTextureMemory(P_Map* map) = 0;
    virtual P_DriverMap* DRV_createDriverMap() = 0;
    virtual P_DeviceMaterialInfo* DRV_createDeviceMaterialInfo() = 0;

    // ---- What the application reaches directly on a Direct3D driver; none on any other. ----
    virtual G_DisplayDriver* getDisplayDriver() const { return nullptr; }
    virtual IDirectDrawSurface4* getBackBuffer() const { return nullptr; }  // null without a mode
    virtual IDirect3DDevice3* getD3DDevice() const { return nullptr; }     // null without a mode

    // ---- Engine operations. ----
    // Makes this the initialised driver: deinitialises the one before (this one too, so init
    // starts over), then DRV_init. On failure no driver is initialised.
    void init();
    // Leaves the display mode, then DRV_deinit; no longer the initialised driver.
    void deinit();
    // Switches to full screen (initialising the driver first when it is not): bitsPerPixel 15,
    // 16, 24 or 32; buffering 1 to 3; refreshRate 0 for the device's choice; zFormat none for no
    // depth buffer. Throws the display exceptions of the plug-in, and R_Exception for an empty
    // size or a colour depth the engine does not know (before the mode in use is touched); after
    // a failure the driver has no mode.
    void setFullscreenMode(dx6::Window* window, unsigned width, unsigned height, unsigned bitsPerPixel,
                           unsigned buffering, unsigned refreshRate, P_ZBufferFormat* zFormat, int wBuffer);
    // Renders into the window at the desktop's colour depth, which the plug-in writes back.
    void setWindowMode(dx6::Window* window, unsigned width, unsigned height, P_ZBufferFormat* zFormat);
    // Frees the display mode; nothing when none is set.
    void restoreDisplayMode();
    bool isModeSet() const { return m_modeSet; }

    // Scene renders draw through an execute buffer the driver keeps, vertex buffers and all,
    // from one render to the next until the mode changes. takeRenderBuffer hands it out, made
    // and allocated on first use; none while it is out (a render inside a render makes its
    // own). keepRenderBuffer ends the render in it and takes it back, or frees it when the mode
    // changed meanwhile.
    std::unique_ptr<P_ExecuteBuffer> takeRenderBuffer();
    void keepRenderBuffer(std::unique_ptr<P_ExecuteBuffer> buffer);
    // An allocated execute buffer of the driver's own (R_Exception when the driver makes none).
    std::unique_ptr<P_ExecuteBuffer> newExecuteBuffer();

    // These need a display mode (R_Exception otherwise).
    void swapScreen();
    // Clears colour and depth of every buffer of the chain, so the next frames all start clear:
    // with several buffers the cleared frame is presented and the next buffer cleared in turn.
    void clearScreenBuffers(const G_Color& colour);
    // Copies rect of the back buffer into the image, which must be the rectangle's size.
    void getScreenShot(G_Image* image, RECT& rect);

    // The gamma value; passed to the device at once when a mode is set.
    void setGamma(float gamma);
    float getGamma() const { return m_gamma; }

    // Converts 32-bit colours into texels of the format; pitch counts texels per row of the
    // destination. A missing format throws R_Exception.
    static void convertTexture(const G_Color* source, const P_TextureFormat* format, void* destination,
                               unsigned pitch, unsigned width, unsigned height);

    // ---- Reading the driver. ----
    DriverID getID() const { return m_id; }
    const char* getTypeName() const { return m_typeName.c_str(); }
    const char* getAdapterDescription() const { return m_adapter.c_str(); }
    const char* getDriverName() const { return m_driverName.c_str(); }
    const char* getVersionText() const { return m_version.c_str(); }
    P_DriverCaps* getCaps() const { return m_caps; }
    P_TextureCaps* getTextureCaps() const { return m_textureCaps; }
    // The format for a map of the texture colour mode (2: 32-bit textures, else 16-bit), with or
    // without alpha; none without a texture capability record or when the device has none.
    P_TextureFormat* getTextureFormat(int textureColorMode, bool withAlpha) const;

    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    unsigned getBitsPerPixel() const { return m_bitsPerPixel; }  // colour depth in use
    unsigned getDepthClass() const { return m_depthClass; }
    unsigned getBuffering() const { return m_buffering; }
    P_ZBufferFormat* getZBufferFormat() const { return m_zBufferFormat; }
    unsigned getRequestedRefreshRate() const { return m_refreshRate; }
    int getWBuffer() const { return m_wBuffer; }
    PresentationMode getPresentationMode() const { return m_presentationMode; }
    dx6::Window* getWindow() const { return m_window; }

    // The frame timer; reset when the driver is initialised.
    R_Timer& getTimer() { return m_timer; }

    // The driver initialised last; none when none is.
    static P_Driver* m_initializedDriver;

protected:
    P_Driver();

    // Registers the driver with the engine under these texts (copied; none reads as "").
    void linkDriver(const char* typeName, const char* adapter, const char* driver, const char* version,
                    DriverID id);

    // Hand a record over to the driver, which frees the one it had.
    void setCaps(P_DriverCaps* caps);
    void setTextureCaps(P_TextureCaps* caps);

    // Mode values: the engine sets them before DRV_setFullscreen / DRV_setWindow; the plug-in
    // writes back the size, colour depth, depth class and w-buffer request it got.
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_bitsPerPixel = 0;
    unsigned m_depthClass = 0;  // 2 = 16 bits, 3 = 24 bits, 4 = 32 bits
    unsigned m_buffering = 0;   // 1 single, 2 double, 3 triple
    P_ZBufferFormat* m_zBufferFormat = nullptr;
    unsigned m_refreshRate = 0;  // requested; 0 = the device's choice
    int m_wBuffer = 0;
    float m_gamma = 1.0f;
    PresentationMode m_presentationMode = PresentFlip;
    dx6::Window* m_window = nullptr;

private:
    friend class P_Device;
    // Registered drivers, oldest first.
    static R_DLList<P_Driver*>& registry();

    // Initialises the driver when it is not, leaves the mode in use and takes the new values.
    void enterMode(dx6::Window* window, unsigned width, unsigned height, unsigned bitsPerPixel, unsigned buffering,
                   unsigned refreshRate, P_ZBufferFormat* zFormat, int wBuffer, PresentationMode presentation);
    void requireMode(const char* operation) const;
    void releaseRenderBuffer();

    std::string m_typeName;
    std::string m_adapter;
    std::string m_driverName;
    std::string m_version;
    DriverID m_id = DriverID{};
    P_DriverCaps* m_caps = nullptr;
    P_TextureCaps* m_textureCaps = nullptr;
    bool m_modeSet = false;
    std::unique_ptr<P_ExecuteBuffer> m_renderBuffer;
    bool m_renderBufferOut = false;
    bool m_renderBufferStale = false;  // the mode changed while it was out
    R_Timer m_timer;
    P_Driver** m_entry = nullptr;  // the driver's place in the engine's list while registered
};
