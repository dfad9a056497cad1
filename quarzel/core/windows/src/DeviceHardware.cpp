/*
 * Answers questions about the graphics and CPU drivers and fits requested settings to what they
 * offer. The lookups walk the device's driver lists by type id, and capsOf() initialises a driver
 * when its capabilities are not known yet. fitToHardware() uses this to adjust a display request,
 * while gatherStartupRecord() combines system values with one record per accelerator. Missing
 * drivers show up as null pointers or reset records.
 */
#include "quarzel_windows/DeviceHardware.h"

#include "projectfile/Struct_SystemInfo.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

namespace {

// Choice 2 runs on the processor family with CPU id 3, choice 3 on id 4, choice 4 on id 5.
int cpuIdOfChoice(unsigned choice)
{
    // 0 stands for a choice without a processor driver, which callers treat as not available.
    return choice >= 2 && choice <= 4 ? static_cast<int>(choice) + 1 : 0;
}

P_Driver* firstDriverOfType(const P_Device& device, int id)
{
    for (P_Driver* driver = device.getFirstDriver(); driver; driver = device.getNextDriver(driver))
        if (driver->getID() == id)
            return driver;
    return nullptr;
}

// The caps of a driver, initialising it when it has none yet (the record is built by init).
P_DriverCaps* capsOf(P_Driver* driver)
{
    // Initialising is a side effect that outlasts this call; fillAccelerator() and fitToHardware()
    // end it with deinit(). The result can still be null afterwards, so it has to be tested.
    if (!driver->getCaps())
        driver->init();
    return driver->getCaps();
}

// Fills the record from the driver, or leaves it reset when there is none. Without capabilities
// the names are still recorded and the numbers are 0.
void fillAccelerator(P_Driver* driver, Struct_3DAcc& record)
{
    record.reset();
    if (!driver)
        return;
    try {
        const P_DriverCaps* caps = capsOf(driver);
        record.present = 1;
        record.acceleratorName = driver->getAdapterDescription();
        record.driverName = driver->getDriverName();
        record.driverVersion = driver->getVersionText();
        record.textureStages = caps ? caps->simultaneousTextures : 0;
        record.agpBus = caps ? static_cast<uint32_t>(caps->agpBus) : 0;
        record.certified = caps ? static_cast<uint32_t>(caps->certified) : 0;
        if (caps) {
            for (P_DisplayMode* mode : caps->getModes()) {
                // The record holds fixed arrays, so modes beyond kMaxModes are left out.
                if (record.modeCount >= Struct_3DAcc::kMaxModes)
                    break;
                record.modeWidths[record.modeCount] = mode->getWidth();
                record.modeHeights[record.modeCount] = mode->getHeight();
                record.modeBits[record.modeCount] = mode->getBitsPerPixel();
                ++record.modeCount;
            }
            for (P_ZBufferFormat* format : caps->getZBufferFormats()) {
                if (record.zFormatCount >= Struct_3DAcc::kMaxZFormats)
                    break;
                record.zFormatBits[record.zFormatCount] = format->getDepth();
                record.zFormatStencilBits[record.zFormatCount] = format->getStencilDepth();
                ++record.zFormatCount;
            }
        }
        driver->deinit();
    } catch (R_Exception* e) {
        Sys->verbose("System information of %s: %s\n", driver->getAdapterDescription(), e->getErrorMessage());
        // Discards what was filled in before the failure, so a record is never half complete.
        record.reset();
    }
}

}  // namespace

// Walks the whole list and keeps the latest match, while firstDriverOfType() stops at the first.
// The two differ when several drivers share a type.
P_Driver* DeviceHardware::lastDriverOfType(int id) const
{
    P_Driver* last = nullptr;
    for (P_Driver* driver = m_device.getFirstDriver(); driver; driver = m_device.getNextDriver(driver))
        if (driver->getID() == id)
            last = driver;
    return last;
}

P_Driver* DeviceHardware::findOnBoardAccelerator()
{
    return firstDriverOfType(m_device, P_Driver::Direct3DOnboard);
}

P_Driver* DeviceHardware::findExternalAccelerator()
{
    return firstDriverOfType(m_device, P_Driver::Direct3DExternal);
}

P_ZBufferFormat* DeviceHardware::findZBufferFormat(P_Driver* driver, unsigned bits)
{
    P_DriverCaps* caps = driver ? capsOf(driver) : nullptr;
    if (!caps)
        return nullptr;
    // Only an exact depth counts here, unlike the nearest match in fitToHardware().
    for (P_ZBufferFormat* format : caps->getZBufferFormats())
        if (format->getDepth() == bits)
            return format;
    return nullptr;
}

// A choice needs two drivers with the same CPU id: one in the device for geometry and one in Sys
// for mathematics. The mathematics driver is returned; null means that either is missing or the
// choice is outside 2 to 4.
R_CPUDriver* DeviceHardware::isCpuOptimizationAvailable(unsigned choice)
{
    const int id = cpuIdOfChoice(choice);
    if (!id)
        return nullptr;
    bool geometry = false;
    for (P_CPUDriver* driver = m_device.getFirstCPUDriver(); driver; driver = m_device.getNextCPUDriver(driver))
        geometry = geometry || driver->getID() == id;
    if (!geometry)
        return nullptr;
    for (R_CPUDriver* math = Sys->getFirstCPUDriver(); math; math = Sys->getNextCPUDriver(math))
        if (math->getID() == id)
            return math;
    return nullptr;
}

int DeviceHardware::chooseCpuOptimization(int requested)
{
    // The sign is tested before the cast, since a negative number would turn into a large unsigned
    // one. Requests 0 and 1 are never available and go on to the search.
    if (requested >= 0 && isCpuOptimizationAvailable(static_cast<unsigned>(requested)))
        return requested;
    // The order is the preference: if 3 is requested but only choice 4 has its drivers, 2 fails
    // and 4 is returned.
    for (int choice : {2, 4, 3})
        if (isCpuOptimizationAvailable(static_cast<unsigned>(choice)))
            return choice;
    return 0;
}

// Picks a driver and changes the arguments in place to the nearest settings it offers. Null means
// that neither accelerator exists; the other arguments are then unchanged except zFormat, which is
// null. Without capabilities the size and depths stay as requested.
P_Driver* DeviceHardware::fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                                        unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat)
{
    P_Driver* onBoard = lastDriverOfType(P_Driver::Direct3DOnboard);
    P_Driver* external = lastDriverOfType(P_Driver::Direct3DExternal);
    // Platform 1 prefers the external accelerator and any other value the on-board one; each falls
    // back to the other. platform is then rewritten to match the driver really chosen.
    P_Driver* driver = platform == 1 ? (external ? external : onBoard) : (onBoard ? onBoard : external);
    zFormat = nullptr;
    if (!driver)
        return nullptr;
    platform = driver == onBoard ? 0 : 1;

    P_DriverCaps* caps = capsOf(driver);
    if (caps) {
        // Nearest listed mode: the colour depth first, then the size.
        const P_DisplayMode* best = nullptr;
        long bestScore = std::numeric_limits<long>::max();
        for (const P_DisplayMode* mode : caps->getModes()) {
            // The factor makes one bit of depth outweigh ordinary size differences. For 800 by 600
            // at 16 bits, a 640 by 480 mode at 16 bits scores 160 + 120 = 280 and beats 800 by 600
            // at 32 bits, which scores 1600000.
            const long score = std::labs(static_cast<long>(mode->getBitsPerPixel()) - static_cast<long>(colorBits)) * 100000L +
                               std::labs(static_cast<long>(mode->getWidth()) - static_cast<long>(width)) +
                               std::labs(static_cast<long>(mode->getHeight()) - static_cast<long>(height));
            if (score < bestScore) {
                bestScore = score;
                best = mode;
            }
        }
        if (best) {
            width = best->getWidth();
            height = best->getHeight();
            colorBits = best->getBitsPerPixel();
        }
        long bestDepth = LONG_MAX;
        for (P_ZBufferFormat* format : caps->getZBufferFormats()) {
            const long distance = std::labs(static_cast<long>(format->getDepth()) - static_cast<long>(zBits));
            // The strict comparison keeps the first of equally near formats: for 24 bits, 16 and
            // 32 are both 8 away and the one listed first wins.
            if (distance < bestDepth) {
                bestDepth = distance;
                zFormat = format;
            }
        }
        if (zFormat)
            zBits = zFormat->getDepth();
    }
    // A request of 0 becomes 1 and one of 5 becomes 3.
    frameBuffers = std::clamp(frameBuffers, 1u, 3u);
    driver->deinit();
    return driver;
}

// Starts from a reset record, so values that cannot be read, such as the desktop size without a
// screen, keep their reset state.
void DeviceHardware::gatherStartupRecord(Struct_SystemInfo& info)
{
    info.reset();
    info.processorModel = Sys->getProcessorModel();
    // Divides by a million and drops the fraction: 2.4e9 is stored as 2400.
    info.processorClock.value = static_cast<uint32_t>(Sys->getProcessorSpeed() / 1e6);
    const uint64_t total = Sys->getTotalPhysicalMemory();
    const uint64_t available = Sys->getAvailablePhysicalMemory();
    // The record keeps bytes in 32 bits: larger memories read as 4 GB.
    info.totalMemory.value = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    info.freeMemory.value = static_cast<uint32_t>(std::min<uint64_t>(available, UINT32_MAX));
    info.l1Cache.value = Sys->getL1CacheSize();
    info.l2Cache.value = Sys->getL2CacheSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        info.desktopWidth = static_cast<uint32_t>(screen->geometry().width());
        info.desktopHeight = static_cast<uint32_t>(screen->geometry().height());
        info.desktopBits = static_cast<uint32_t>(screen->depth());
    }
    info.directDrawVersionHigh = 6;
    info.directDrawVersionLow = 1;
    fillAccelerator(findOnBoardAccelerator(), info.onBoardAccelerator);
    fillAccelerator(findExternalAccelerator(), info.externalAcceleratorInfo);
}
