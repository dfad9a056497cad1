#pragma once
// The capability record of a rendering driver: what its device can do, the display modes it
// offers and the depth-buffer formats it can create. The driver fills it while it initialises
// and hands it to its P_Driver base, which owns it from then on. Material validation, the mode
// fitting of the display settings and the system information read the fields by name.

#include "qe_core/P_DisplayMode.h"
#include "qe_core/P_ZBufferFormat.h"

#include "yr_core/R_DLList.h"

#include <cstdint>

class P_DriverCaps {
public:
    // Bounds of the texture unit counts (see setTextureUnits).
    static constexpr unsigned kMaxTextureCoordinateSets = 4;
    static constexpr unsigned kMaxSimultaneousTextures = 4;
    static constexpr unsigned kMaxBlendStages = 8;
    // The values every driver writes into the display, mode and shading words.
    static constexpr int kDisplayWord = 0;
    static constexpr int kModeWord = 4;
    static constexpr int kShadingWords[6] = {1, 1, 1, 0, 1, 1};

    P_DriverCaps() = default;
    P_DriverCaps(const P_DriverCaps&) = delete;
    P_DriverCaps& operator=(const P_DriverCaps&) = delete;
    virtual ~P_DriverCaps();

    // Non-zero when the device renders at this colour depth (bits per pixel).
    virtual int canRenderToThisBPP(unsigned bitsPerPixel) const = 0;
    // A window is rendered at the desktop's colour depth.
    int canRenderToWindow(unsigned desktopBitsPerPixel) const { return canRenderToThisBPP(desktopBitsPerPixel); }

    // Appends a display mode, or answers the one linked before with the same size, depth and
    // masks (devices list a mode once per refresh rate). The record owns the modes.
    P_DisplayMode* linkMode(unsigned width, unsigned height, unsigned bitsPerPixel, uint32_t redMask,
                            uint32_t greenMask, uint32_t blueMask);
    // Appends a depth-buffer format, or answers the one linked before with the same masks.
    P_ZBufferFormat* linkZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask);

    const R_DLList<P_DisplayMode*>& getModes() const { return m_modes; }
    const R_DLList<P_ZBufferFormat*>& getZBufferFormats() const { return m_zBufferFormats; }

    // The device's raw texture unit counts, fitted to what the engine can drive: simultaneous
    // textures 1 to 4, blend stages 1 to 8 (a material pass and a driver map hold 8 stages),
    // coordinate sets 1 to 4 and never more than the simultaneous textures.
    void setTextureUnits(unsigned coordinateSets, unsigned simultaneousTextures, unsigned blendStages);

    // Flags are 0 or 1.
    int valid = 0;
    int hardwareDevice = 0;
    int primaryDisplay = 0;
    // The display, mode and shading words: fixed values the drivers write, which nothing in the
    // engine reads.
    int displayWord = 0;
    float depthLimit = 0.0f;  // the largest depth value the geometry pipelines hand the device
    float xOffset = 0.0f;     // added to screen coordinates to meet the device's pixel centres
    float yOffset = 0.0f;
    int wBuffer = 0;
    int gammaControl = 0;
    int agpBus = 0;
    int agpTexturing = 0;
    int certified = 0;
    int modeWords[2] = {};
    unsigned largestModeWidth = 0;
    unsigned largestModeHeight = 0;
    unsigned textureCoordinateSets = 0;
    unsigned simultaneousTextures = 0;
    unsigned blendStages = 0;
    int vertexFog = 0;
    int fogTable = 0;
    int rangeFog = 0;
    int wFog = 0;
    int shadingWords[6] = {};
    int diffuseGouraud[2] = {};
    int diffuseAdd[2] = {};
    int diffuseModulate[2] = {};
    int specularGouraud = 0;
    int filterAnisotropic = 0;
    int filterTrilinear = 0;
    int filterBilinearMipPoint = 0;
    int filterBilinear = 0;
    int filterPointMipLinear = 0;
    int filterPointMipPoint = 0;
    int filterPoint = 0;
    int opAdd = 0;
    int opModulate = 0;
    int opSelectArg1 = 0;
    int opSelectArg2 = 0;
    int opDisable = 0;
    int opBlendTextureAlpha = 0;
    int blendOpaque = 0;
    int blendAdditive = 0;
    int blendMultiplicative = 0;
    int blendVertexAlpha = 0;
    int blendAlpha = 0;
    int blendVertexAlphaCopy = 0;
    int addressWrap = 0;
    int addressClamp = 0;
    // Each texture unit has a memory of its own: a map a stage samples must be in that unit's.
    int separateTextureMemories = 0;

private:
    R_DLList<P_DisplayMode*> m_modes;
    R_DLList<P_ZBufferFormat*> m_zBufferFormats;
};
