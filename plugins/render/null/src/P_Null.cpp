/*
 * Answers the engine's driver calls from fixed records instead of a device. DRV_init must run
 * first with reinit 0, since it creates the capability record that the z-buffer query reads.
 * Either DRV_setFullscreen or DRV_setWindow then supplies the texture record. The create methods
 * return a new object on each call, and only the execute buffer is given a pointer back to this
 * driver.
 */
#include <qe_drv_null/P_Null.h>
#include <qe_drv_null/P_NullExecuteBuffer.h>
#include <qe_drv_null/P_NullMaterialInfo.h>

#include <yr_core/R_Allocation.h>

#include <algorithm>

P_NullDriverCaps::P_NullDriverCaps()
{
    valid = 1;
    hardwareDevice = 0;
    primaryDisplay = 1;
    displayWord = kDisplayWord;
    depthLimit = 16711680.0f;
    xOffset = 0.5f;
    yOffset = 0.5f;
    modeWords[0] = modeWords[1] = kModeWord;
    largestModeWidth = 1024;
    largestModeHeight = 768;
    setTextureUnits(2, 2, 3);
    vertexFog = 1;
    std::ranges::copy(kShadingWords, shadingWords);
    for (int i = 0; i < 2; ++i)
        diffuseGouraud[i] = diffuseAdd[i] = diffuseModulate[i] = 1;
    specularGouraud = 1;
    filterAnisotropic = filterTrilinear = filterBilinearMipPoint = filterBilinear = 1;
    filterPointMipLinear = filterPointMipPoint = filterPoint = 1;
    opAdd = opModulate = opSelectArg1 = opSelectArg2 = opDisable = opBlendTextureAlpha = 1;
    blendOpaque = blendAdditive = blendMultiplicative = blendVertexAlpha = blendAlpha = blendVertexAlphaCopy = 1;
    addressWrap = addressClamp = 1;
}

P_NullDriverCaps::~P_NullDriverCaps() = default;

P_NullTextureCaps::P_NullTextureCaps()
{
    maxWidth = maxHeight = 1024;
    minWidth = minHeight = 1;
    maxAspectRatio = 1024;
    squareOnly = 0;
    renderToTexture = 1;
    P_TextureFormat* argb = linkFormat(0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
    // All six choices point to the same format object, so a change made through one shows in the
    // others.
    normalFormat = normalAlphaFormat = minimumFormat = minimumAlphaFormat = maximumFormat = maximumAlphaFormat = argb;
}

P_NullTextureCaps::~P_NullTextureCaps() = default;

P_NullMap::~P_NullMap() = default;

P_Null::P_Null(const char* adapter, const char* driver, const char* version, DriverID id)
{
    linkDriver("NullDriver", adapter, driver, version, id);
}

P_Null::~P_Null() = default;

void P_Null::DRV_init(int reinit)
{
    // A second call with reinit 0 also stops here, so pointers obtained from getNullCaps stay
    // current.
    if (reinit || m_nullCaps)
        return;
    auto* caps = newOrThrow<P_NullDriverCaps>();
    // The masks describe 16-bit colour with 5 red, 6 green and 5 blue bits.
    P_DisplayMode* mode = caps->linkMode(640, 480, 16, 0xF800, 0x07E0, 0x001F);
    mode->addRefreshRate(60);
    caps->linkZBufferFormat(0xFFFFFF, 0);
    setCaps(caps);
    // This is the same record that setCaps received, kept under its derived type; the destructor
    // here does not delete it.
    m_nullCaps = caps;
}

void P_Null::createTextureCaps(int reinit)
{
    // Both mode switches come through here, so whichever runs first with reinit 0 builds the
    // record and the other finds it present.
    if (reinit || getTextureCaps())
        return;
    setTextureCaps(newOrThrow<P_NullTextureCaps>());
}

void P_Null::DRV_setFullscreen(int reinit)
{
    createTextureCaps(reinit);
}

void P_Null::DRV_setWindow(int reinit)
{
    createTextureCaps(reinit);
}

P_ZBufferFormat* P_Null::DRV_getZBufferFormat()
{
    if (!getCaps())
        return nullptr;
    // first() gives a pointer to the list element, hence the extra dereference; an empty list
    // yields null, as does a call before DRV_init.
    P_ZBufferFormat** first = getCaps()->getZBufferFormats().first();
    return first ? *first : nullptr;
}

P_ExecuteBuffer* P_Null::DRV_createExecuteBuffer()
{
    return newOrThrow<P_NullExecuteBuffer>(this);
}

P_DriverMap* P_Null::DRV_createDriverMap()
{
    return newOrThrow<P_NullMap>();
}

P_DeviceMaterialInfo* P_Null::DRV_createDeviceMaterialInfo()
{
    return newOrThrow<P_NullMaterialInfo>();
}
