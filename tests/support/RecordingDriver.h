/*
 * Writes engine calls as lines of text into `calls`, so that a test can compare their order and
 * arguments without a device. DRV_init builds the capability record, and both mode calls go
 * through setMode, which builds the texture formats; with reinit set, neither builds a new record.
 * Failures are raised after the line is written, so a refused call still shows in the list. Map
 * operations and the memory and refresh rate queries give fixed answers and leave no line.
 */
#pragma once
// A rendering driver for tests: it records every DRV_ operation the engine calls, in order, and
// builds small capability records the way a device driver does. Used in the tests themselves and
// in the test rendering plug-in.

#include "qe_core/P_Driver.h"

#include "dx6/Types.h"
#include "px_core/G_Color.h"
#include "px_core/G_DepthClass.h"
#include "yr_core/R_Exception.h"

#include <string>
#include <vector>

class RecordingCaps : public P_DriverCaps {
public:
    // These are the depths of the two modes DRV_init offers.
    int canRenderToThisBPP(unsigned bitsPerPixel) const override { return bitsPerPixel == 16 || bitsPerPixel == 32; }
};

class RecordingDriver : public P_Driver {
public:
    // The driver is named at construction, while its capabilities wait for DRV_init.
    RecordingDriver(const char* typeName, const char* adapter, DriverID id)
    {
        linkDriver(typeName, adapter, "recorder", "1.00.00.0001", id);
    }

    // A line is the operation's name without DRV_, then its values: "swap 0,0,640,480". Nothing
    // here empties the list, so a test that looks at one step clears it first.
    std::vector<std::string> calls;
    // Runs in DRV_init, to make it fail.
    void (*initFault)() = nullptr;
    // Makes both DRV_setFullscreen and DRV_setWindow raise, on a reinit too.
    bool failMode = false;

    void DRV_init(int reinit) override
    {
        record("init " + std::to_string(reinit));
        // A plain function pointer, so a lambda fits only without captures. If it returns
        // normally, the initialisation goes on.
        if (initFault)
            initFault();
        if (reinit)
            return;
        auto* caps = new RecordingCaps;
        caps->valid = 1;
        caps->setTextureUnits(2, 2, 3);
        // The masks are red, green and blue: 5, 6 and 5 bits here, 8 bits each in the 32 bit mode
        // below.
        P_DisplayMode* small = caps->linkMode(640, 480, 16, 0xF800, 0x07E0, 0x001F);
        small->addRefreshRate(60);
        small->addRefreshRate(75);
        caps->linkMode(800, 600, 32, 0xFF0000, 0x00FF00, 0x0000FF)->addRefreshRate(60);
        caps->linkZBufferFormat(0xFFFF, 0);
        caps->linkZBufferFormat(0xFFFFFF00, 0xFF);
        // The record is handed over to the base class; nothing in this class deletes it.
        setCaps(caps);
    }
    void DRV_setFullscreen(int reinit) override
    {
        // The mode is not an argument: modeText reads it from the base class members, which must
        // be set before this call.
        record("setFullscreen " + std::to_string(reinit) + " " + modeText());
        setMode(reinit);
    }
    void DRV_setWindow(int reinit) override
    {
        // Recorded before the depth is overwritten, and without the mode, since the window's depth
        // is forced just below, even on a reinit.
        record("setWindow " + std::to_string(reinit));
        m_bitsPerPixel = 32;  // the desktop's depth, written back as a device does
        m_depthClass = G_depthClass(32);
        setMode(reinit);
    }
    void DRV_clearBuffer(const G_Color& colour, RECT& rect, P_Scene::ClearingMode mode) override
    {
        // Of the colour only red is recorded, so colours that a test wants to tell apart must
        // differ in red.
        record("clear " + rectText(rect) + " mode " + std::to_string(mode) + " red " + std::to_string(colour.r));
    }
    void DRV_swapBuffer(RECT& rect) override { record("swap " + rectText(rect)); }
    // The image is left untouched; only the rectangle is recorded.
    void DRV_getScreen(G_Image*, RECT& rect) override { record("getScreen " + rectText(rect)); }
    void DRV_beginScene() override { record("beginScene"); }
    void DRV_endScene() override { record("endScene"); }
    void DRV_deinit() override { record("deinit"); }
    void DRV_freeMode() override { record("freeMode"); }
    void DRV_activate() override { record("activate"); }
    void DRV_deactivate() override { record("deactivate"); }
    void DRV_setGamma() override { record("setGamma " + std::to_string(m_gamma)); }
    // The create calls return null, so no object of a real device stands behind this driver.
    P_ExecuteBuffer* DRV_createExecuteBuffer() override { return nullptr; }
    unsigned DRV_getRefreshRate() override { return 60; }
    P_ZBufferFormat* DRV_getZBufferFormat() override { return m_zBufferFormat; }
    unsigned DRV_getAvailableTextureMemory() override { return 0; }
    unsigned DRV_getTotalTextureMemory() override { return 0; }
    unsigned DRV_getAvailableVideoMemory() override { return 0; }
    unsigned DRV_getTotalVideoMemory() override { return 0; }
    void DRV_clearTextureMemory() override { record("clearTextureMemory"); }
    int DRV_allocateMap(P_Map*) override { return 0; }
    void DRV_deallocateMap(P_Map*) override {}
    void DRV_convertMap(P_Map*, G_Image*) override {}
    void DRV_unconvertMap(P_Map*, G_Image*) override {}
    void DRV_updateRenderTarget(P_Map*, P_Camera*) override {}
    void DRV_addToTextureMemory(P_Map*) override {}
    void DRV_removeFromTextureMemory(P_Map*) override {}
    P_DriverMap* DRV_createDriverMap() override { return nullptr; }
    P_DeviceMaterialInfo* DRV_createDeviceMaterialInfo() override { return nullptr; }

    // Hands a record over as a plug-in does, for tests of the ownership.
    void adoptCaps(P_DriverCaps* caps) { setCaps(caps); }

private:
    void record(const std::string& call) { calls.push_back(call); }

    // Enumerations appear as their numbers; a 640 by 480 mode of 16 bits begins "640x480x16 class
    // ".
    std::string modeText() const
    {
        return std::to_string(m_width) + "x" + std::to_string(m_height) + "x" + std::to_string(m_bitsPerPixel) +
               " class " + std::to_string(m_depthClass) + " buffers " + std::to_string(m_buffering) + " present " +
               std::to_string(static_cast<int>(m_presentationMode));
    }

    // These are edges, not a size: "10,20,110,70" is 100 wide and 50 high.
    static std::string rectText(const RECT& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }

    void setMode(int reinit)
    {
        // Tested ahead of reinit, so that setting a mode again can fail as well.
        if (failMode)
            R_raise("mode refused");
        if (reinit)
            return;
        auto* caps = new P_TextureCaps;
        // The first mask is alpha, zero for a format without it. The normal pair fits in 16 bits;
        // the maximum pair has 8 bits per channel.
        caps->normalFormat = caps->linkFormat(0, 0xF800, 0x07E0, 0x001F);
        caps->normalAlphaFormat = caps->linkFormat(0xF000, 0x0F00, 0x00F0, 0x000F);
        caps->maximumFormat = caps->linkFormat(0, 0xFF0000, 0x00FF00, 0x0000FF, 32);
        caps->maximumAlphaFormat = caps->linkFormat(0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF);
        setTextureCaps(caps);
    }
};
