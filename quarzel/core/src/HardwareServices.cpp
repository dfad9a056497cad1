/*
 * Passes hardware questions on to one registered service object and answers null or zero while
 * there is none. The object is held by plain pointer and never deleted here; registering another
 * returns the previous one, so a caller can put it back. DisplaySettings uses the same object to
 * fit wanted settings to the hardware and remembers the outcome.
 */
#include "quarzel/HardwareServices.h"

namespace {

HardwareServices* g_services = nullptr;

}  // namespace

HardwareServices::~HardwareServices() = default;

HardwareServices* setHardwareServices(HardwareServices* services)
{
    HardwareServices* before = g_services;
    g_services = services;
    return before;
}

bool hasAccelerator()
{
    return findOnBoardAccelerator() || findExternalAccelerator();
}

P_Driver* findOnBoardAccelerator()
{
    return g_services ? g_services->findOnBoardAccelerator() : nullptr;
}

P_Driver* findExternalAccelerator()
{
    return g_services ? g_services->findExternalAccelerator() : nullptr;
}

P_Driver* findNullDriver()
{
    return g_services ? g_services->findNullDriver() : nullptr;
}

unsigned desktopWidth()
{
    return g_services ? g_services->desktopWidth() : 0;
}

unsigned desktopHeight()
{
    return g_services ? g_services->desktopHeight() : 0;
}

P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits)
{
    // A null driver is answered here and does not reach the service.
    return g_services && driver ? g_services->findZBufferFormat(driver, bits) : nullptr;
}

R_CPUDriver* isCpuOptimizationAvailable(unsigned choice)
{
    return g_services ? g_services->isCpuOptimizationAvailable(choice) : nullptr;
}

int chooseCpuOptimization(int requested)
{
    return g_services ? g_services->chooseCpuOptimization(requested) : 0;
}

// The arguments are both wish and result: the service may change them, and the fields take the
// values as they stand afterwards. Without a service they stay unchanged and driver and format
// become null.
P_Driver* DisplaySettings::fitToHardware(int& platformIn, unsigned& widthIn, unsigned& heightIn,
                                         unsigned& colorBitsIn, unsigned& frameBuffersIn, unsigned& zBitsIn,
                                         P_ZBufferFormat*& zFormat)
{
    P_Driver* fitted = g_services ? g_services->fitToHardware(platformIn, widthIn, heightIn, colorBitsIn,
                                                              frameBuffersIn, zBitsIn, zFormat)
                                  : nullptr;
    if (!g_services)
        zFormat = nullptr;
    driver = fitted;
    zBufferFormat = zFormat;
    platform = platformIn;
    width = widthIn;
    height = heightIn;
    colorBits = colorBitsIn;
    frameBuffers = frameBuffersIn;
    zBits = zBitsIn;
    return fitted;
}

// True if 800x600x16 with three buffers and a 16 bit Z-buffer on platform 0 comes back unaltered.
// The fields are overwritten by the probe.
bool DisplaySettings::probeDefaultSettings()
{
    int probePlatform = 0;
    unsigned probeWidth = 800, probeHeight = 600, probeColorBits = 16, probeFrameBuffers = 3, probeZBits = 16;
    P_ZBufferFormat* format = nullptr;
    fitToHardware(probePlatform, probeWidth, probeHeight, probeColorBits, probeFrameBuffers, probeZBits, format);
    return probePlatform == 0 && probeWidth == 800 && probeHeight == 600 && probeColorBits == 16 &&
           probeFrameBuffers == 3 && probeZBits == 16;
}
