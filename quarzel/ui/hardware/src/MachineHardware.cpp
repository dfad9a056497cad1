/*
 * Finds the machine's accelerators and math drivers, fits display settings to them, and fills the
 * system-information record. gather runs the whole snapshot and leaves the accelerators to the
 * end, because reading one initialises its driver and switches the display mode. The record then
 * feeds back: offeredAccelerator, and through it fitToHardware, accepts only accelerators whose
 * record shows texture stages. Small session classes undo driver and display changes when a step
 * throws.
 */
#include "quarzel_hardware/MachineHardware.h"

#include "quarzel_hardware/DisplaySettingsFit.h"

#include "dx6/Direct3D.h"
#include "dx6/DirectDraw.h"
#include "projectfile/Struct_SystemInfo.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_drv_d3d/P_D3DDriverCaps.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunHost.h"
#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace {

constexpr unsigned kNotDetected = 61446;
// The mode readAccelerator sets just to have the driver's device list its texture formats.
constexpr unsigned kProbeWidth = 640;
constexpr unsigned kProbeHeight = 480;
constexpr unsigned kProbeBits = 16;
constexpr unsigned kProbeBuffers = 2;
// Features whose absence the record lists separately.
constexpr uint32_t kExpectedFeatures = 0x4000 | 0x40 | 0x80 | 0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x100000;
constexpr uint32_t kDxt1 = 0x31545844;  // "DXT1"

// Choice 2 runs on the processor family with CPU id 3, choice 3 on id 4, choice 4 on id 5.
int cpuIdOfChoice(unsigned choice)
{
    // Other choices give 0, which isCpuOptimizationAvailable treats as no driver.
    return choice >= 2 && choice <= 4 ? static_cast<int>(choice) + 1 : 0;
}

// Holds an amount at the 32-bit maximum instead of letting it wrap: 5 GiB becomes 4,294,967,295,
// not 1 GiB.
uint32_t saturated(uint64_t amount)
{
    return static_cast<uint32_t>(std::min<uint64_t>(amount, UINT32_MAX));
}

const char* notDetected()
{
    return CQuarzelApp::loadString(kNotDetected);
}

std::string orNotDetected(const std::string& text)
{
    return text.empty() ? notDetected() : text;
}

// The display layer's display object of the primary device; none when it cannot be made.
struct PrimaryDisplay {
    PrimaryDisplay()
    {
        IDirectDraw* first = nullptr;
        if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK || !first)
            return;
        void* four = nullptr;
        // The queried interface carries its own reference, so the first one is released whether or
        // not the query succeeds. On failure display stays null, which users of this struct test
        // for.
        if (first->QueryInterface(IID_IDirectDraw4, &four) == DD_OK)
            display = static_cast<IDirectDraw4*>(four);
        first->Release();
    }
    ~PrimaryDisplay()
    {
        if (display)
            display->Release();
    }
    // A copy would release the same interface a second time.
    PrimaryDisplay(const PrimaryDisplay&) = delete;
    PrimaryDisplay& operator=(const PrimaryDisplay&) = delete;

    IDirectDraw4* display = nullptr;
};

Desktop desktopOf(const PrimaryDisplay& primary)
{
    DDSURFACEDESC2 mode{};
    // DirectDraw checks the structure's size, so it has to be filled in before the call.
    mode.dwSize = sizeof mode;
    // Without a display or a readable mode the result is 0x0 with 0 bits.
    if (!primary.display || primary.display->GetDisplayMode(&mode) != DD_OK)
        return {};
    return {mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount};
}

// The texture formats the driver's device lists: DXT1 and dU/dV bump formats.
struct ListedFormats {
    bool dxt1 = false;
    bool bump = false;
};

HRESULT noteFormat(DDPIXELFORMAT* format, void* context)
{
    auto* listed = static_cast<ListedFormats*>(context);
    // The four-character code has meaning only when its flag is set, so both are tested.
    if ((format->dwFlags & DDPF_FOURCC) && format->dwFourCC == kDxt1)
        listed->dxt1 = true;
    if (format->dwFlags & DDPF_BUMPDUDV)
        listed->bump = true;
    return 1;  // the next format, please
}

uint32_t featureFlags(const P_Driver& driver, const P_DriverCaps& caps)
{
    // A capability counts only when its field is exactly 1; other values leave the flag clear.
    const auto bit = [](int field, uint32_t flag) { return field == 1 ? flag : 0u; };
    uint32_t flags = bit(caps.canRenderToThisBPP(16), 0x1) | bit(caps.canRenderToThisBPP(24), 0x2) |
                     bit(caps.canRenderToThisBPP(32), 0x4) | bit(caps.filterPoint, 0x8) |
                     bit(caps.filterPointMipPoint, 0x10) | bit(caps.filterBilinear, 0x20) |
                     bit(caps.filterBilinearMipPoint, 0x40) | bit(caps.filterTrilinear, 0x80) |
                     bit(caps.filterAnisotropic, 0x100) | bit(caps.specularGouraud, 0x200) |
                     bit(caps.vertexFog, 0x400) | bit(caps.rangeFog, 0x800) | bit(caps.fogTable, 0x1000) |
                     bit(caps.wFog, 0x2000) | bit(caps.blendAlpha, 0x10000) | bit(caps.blendAdditive, 0x20000) |
                     bit(caps.blendMultiplicative, 0x40000) | bit(caps.blendVertexAlpha, 0x80000) |
                     bit(caps.blendVertexAlphaCopy, 0x100000);
    // Only the Direct3D drivers (types 2 to 4) carry their device's own record.
    const int id = driver.getID();
    if (id >= P_Driver::Direct3DSoftware && id <= P_Driver::Direct3DExternal) {
        const auto& d3d = static_cast<const P_D3DDriverCaps&>(caps);
        flags |= bit(d3d.subpixel, 0x4000) | bit(d3d.edgeAntialiasing, 0x8000);
    }
    // Without a device the two texture-format flags stay clear, just as if the formats were not
    // listed.
    if (IDirect3DDevice3* device = driver.getD3DDevice()) {
        ListedFormats listed;
        device->EnumTextureFormats(&noteFormat, &listed);
        flags |= (listed.dxt1 ? 0x200000u : 0u) | (listed.bump ? 0x400000u : 0u);
    }
    return flags;
}

void readTextureFormats(const P_Driver& driver, Struct_3DAcc& record)
{
    const P_TextureCaps* textures = driver.getTextureCaps();
    if (!textures)
        return;
    // The driver's own picks for the two texture modes; the loop finds their place in the list by
    // comparing pointers, not contents.
    const P_TextureFormat* alpha16 = driver.getTextureFormat(1, true);
    const P_TextureFormat* alpha32 = driver.getTextureFormat(2, true);
    for (const P_TextureFormat* format : textures->getFormats()) {
        const uint32_t i = record.textureFormatCount;
        // The record's arrays have a fixed length, so further formats are dropped. A pick that
        // lies beyond the limit leaves its index as the reset set it.
        if (i >= Struct_3DAcc::kMaxTextureFormats)
            break;
        record.textureFormatBits[i] = format->getBitsPerPixel();
        record.textureFormatRedBits[i] = format->getRedBits();
        record.textureFormatGreenBits[i] = format->getGreenBits();
        record.textureFormatBlueBits[i] = format->getBlueBits();
        record.textureFormatAlphaBits[i] = format->getAlphaBits();
        if (format == alpha16)
            record.texture16Index = i;
        if (format == alpha32)
            record.texture32Index = i;
        ++record.textureFormatCount;
    }
}

// Leaves the display mode, hides the display window and deinitialises the driver however the
// reading of the accelerator ends.
class AcceleratorSession {
public:
    // Unlike DriverSession, this does not initialise the driver; it only promises the leaving.
    explicit AcceleratorSession(P_Driver& driver) : m_driver(driver) {}
    ~AcceleratorSession()
    {
        // The destructor may run while another exception is on its way, and one escaping from here
        // would end the program. It is therefore logged and goes no further.
        try {
            m_driver.restoreDisplayMode();
            runHost().hideDisplayWindow();
            m_driver.deinit();
        } catch (R_Exception* e) {
            Sys->verbose("Leaving %s: %s\n", m_driver.getAdapterDescription(), e->getErrorMessage());
        }
    }
    AcceleratorSession(const AcceleratorSession&) = delete;
    AcceleratorSession& operator=(const AcceleratorSession&) = delete;

private:
    P_Driver& m_driver;
};

// Fills one accelerator's record in two stages: names, modes and z-buffer formats from the
// driver's capabilities, then features and texture formats once a display mode is set. The lists
// are appended at their counts, so the record must arrive freshly reset. Exceptions pass to
// gatherAccelerators, which clears the record.
void readAccelerator(P_Driver& driver, Struct_3DAcc& record, MachineHardware& machine)
{
    CQuarzelApp& app = machine.app();
    // Without a project the math driver of the default optimisation carries the engine.
    if (!app.activeDocument())
        if (R_CPUDriver* math = machine.isCpuOptimizationAvailable(static_cast<unsigned>(machine.chooseCpuOptimization(-1))))
            Sys->setActiveCPUDriver(math);
    // Created before the driver is touched, so that each later throw still restores the display
    // and deinitialises the driver.
    AcceleratorSession session(driver);
    app.matchCPUDriver(&driver);
    const P_DriverCaps* caps = driver.getCaps();
    if (!caps)
        R_raise("The accelerator has no capability record.");
    record.acceleratorName = driver.getAdapterDescription();
    record.driverName = driver.getDriverName();
    record.driverVersion = driver.getVersionText();
    // The GL device tells nothing of its memory: the display layer's figures are the budget it
    // lets the program fill, not the card's. The two amounts stay 0, which reads "Unknown".
    record.agpBus = caps->agpBus == 1 ? 1 : 0;
    record.certified = caps->certified == 1 ? 1 : 0;
    record.reservedFloat = 1.0f;
    for (const P_DisplayMode* mode : caps->getModes()) {
        // Modes beyond the record's capacity are left out; the z-buffer formats below follow the
        // same rule.
        if (record.modeCount >= Struct_3DAcc::kMaxModes)
            break;
        record.modeWidths[record.modeCount] = mode->getWidth();
        record.modeHeights[record.modeCount] = mode->getHeight();
        record.modeBits[record.modeCount] = mode->getBitsPerPixel();
        ++record.modeCount;
    }
    for (const P_ZBufferFormat* format : caps->getZBufferFormats()) {
        if (record.zFormatCount >= Struct_3DAcc::kMaxZFormats)
            break;
        record.zFormatBits[record.zFormatCount] = format->getDepth();
        record.zFormatStencilBits[record.zFormatCount] = format->getStencilDepth();
        ++record.zFormatCount;
    }
    // The texture formats come with a display mode. The window does not take the keyboard: a
    // focus change that reached a later run would read as the user leaving it.
    driver.setFullscreenMode(app.displayWindow, kProbeWidth, kProbeHeight, kProbeBits, kProbeBuffers, 0, nullptr, 0);
    // Must follow the mode change, since it lists the device's texture formats.
    record.capabilities = featureFlags(driver, *caps);
    record.textureStages = caps->simultaneousTextures;
    // Keeps the expected bits that are not set: with everything but 0x40 present, the result is
    // 0x40.
    record.missingCapabilities = kExpectedFeatures & ~record.capabilities;
    readTextureFormats(driver, record);
    // Set last, so a reading that broke off is never marked present.
    record.present = 1;
}

// Initialises the driver for a fit and deinitialises it however the fit ends.
class DriverSession {
public:
    // If init throws, the object was never completed and its destructor does not run, so deinit is
    // called only after a successful init.
    explicit DriverSession(P_Driver& driver) : m_driver(driver) { driver.init(); }
    ~DriverSession() { m_driver.deinit(); }
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

private:
    P_Driver& m_driver;
};

}  // namespace

MachineHardware::MachineHardware(CQuarzelApp& app, P_Device& device, sysinfo::SystemSources sources,
                                 std::function<Desktop()> desktop)
    : m_app(app), m_device(device), m_sources(std::move(sources)), m_desktop(std::move(desktop))
{
}

Desktop MachineHardware::displayLayerDesktop()
{
    PrimaryDisplay primary;
    return desktopOf(primary);
}

Desktop MachineHardware::desktop() const
{
    // A desktop function given to the constructor takes precedence; the display layer is asked
    // only when there is none.
    return m_desktop ? m_desktop() : displayLayerDesktop();
}

P_Driver* MachineHardware::firstDriverOfType(int id) const
{
    // With several drivers of one type, the first in the device's order is the one used everywhere
    // here.
    for (P_Driver* driver = m_device.getFirstDriver(); driver; driver = m_device.getNextDriver(driver))
        if (driver->getID() == id)
            return driver;
    return nullptr;
}

P_Driver* MachineHardware::findOnBoardAccelerator()
{
    return firstDriverOfType(P_Driver::Direct3DOnboard);
}

P_Driver* MachineHardware::findExternalAccelerator()
{
    return firstDriverOfType(P_Driver::Direct3DExternal);
}

P_Driver* MachineHardware::findNullDriver()
{
    return firstDriverOfType(P_Driver::NullDriver);
}

// Looks for an exact depth, not the nearest, and takes the first match whatever its stencil depth.
// A missing driver, a failed init and an unknown depth all give null.
P_ZBufferFormat* MachineHardware::findZBufferFormat(P_Driver* driver, unsigned bits)
{
    if (!driver)
        return nullptr;
    if (!driver->getCaps()) {
        // The record is built by the first init.
        try {
            // Starts and at once stops the driver just to have the record built; the record is
            // read after the session has ended.
            DriverSession session(*driver);
        } catch (R_Exception* e) {
            Sys->verbose("Z-buffer formats of %s: %s\n", driver->getAdapterDescription(), e->getErrorMessage());
            return nullptr;
        }
    }
    if (const P_DriverCaps* caps = driver->getCaps())
        for (P_ZBufferFormat* format : caps->getZBufferFormats())
            if (format->getDepth() == bits)
                return format;
    return nullptr;
}

// A choice counts as available only when two drivers share its processor id: a math driver of the
// runtime and a CPU driver of the engine device. Choice 2, for example, needs id 3 in both lists.
// The math driver is returned.
R_CPUDriver* MachineHardware::isCpuOptimizationAvailable(unsigned choice)
{
    const int id = cpuIdOfChoice(choice);
    if (!id)
        return nullptr;
    R_CPUDriver* math = nullptr;
    for (R_CPUDriver* driver = Sys->getFirstCPUDriver(); driver && !math; driver = Sys->getNextCPUDriver(driver))
        if (driver->getID() == id)
            math = driver;
    if (!math)
        return nullptr;
    for (P_CPUDriver* driver = m_device.getFirstCPUDriver(); driver; driver = m_device.getNextCPUDriver(driver))
        if (driver->getID() == id)
            return math;
    return nullptr;
}

// Keeps an available request, otherwise tries 2, then 4, then 3. A request of -1 goes straight to
// that order, and so in effect does 0, which has no driver. The answer 0 means none was found, and
// isCpuOptimizationAvailable(0) gives null, so the two calls can be chained.
int MachineHardware::chooseCpuOptimization(int requested)
{
    if (requested >= 0 && isCpuOptimizationAvailable(static_cast<unsigned>(requested)))
        return requested;
    for (int choice : {2, 4, 3})
        if (isCpuOptimizationAvailable(static_cast<unsigned>(choice)))
            return choice;
    return 0;
}

// Platform 0 is the on-board accelerator, 1 the external one. The parameters carry the wishes in
// and the fitted values out. Without an accelerator the result is null and the display values stay
// untouched, though platform may already have been switched.
P_Driver* MachineHardware::fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                                         unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat)
{
    P_Driver* onBoard = offeredAccelerator(P_Driver::Direct3DOnboard);
    P_Driver* external = offeredAccelerator(P_Driver::Direct3DExternal);
    // Switches to the other accelerator when the wanted one is not offered. The else keeps a
    // switch from 0 to 1 from being turned back at once when both are missing.
    if (platform == 0 && !onBoard)
        platform = 1;
    else if (platform == 1 && !external)
        platform = 0;
    P_Driver* driver = platform == 0 ? onBoard : external;
    if (!driver)
        return nullptr;

    DisplaySettingsFit fit;
    fit.driver = driver;
    fit.width = width;
    fit.height = height;
    fit.colorBits = colorBits;
    fit.frameBuffers = frameBuffers;
    fit.zBits = zBits;
    try {
        // The fit belongs inside the session, because totalVideoMemory asks the driver that is
        // currently initialised.
        DriverSession session(*driver);
        if (const P_DriverCaps* caps = driver->getCaps())
            fit.fitAll(*caps, totalVideoMemory(*driver, desktop()));
    } catch (R_Exception* e) {
        // After a failure the values below are those reached so far; if init itself failed, they
        // are the wishes with a null z-buffer format.
        m_app.reportException(e);
    }
    width = fit.width;
    height = fit.height;
    colorBits = fit.colorBits;
    frameBuffers = fit.frameBuffers;
    zBits = fit.zBits;
    zFormat = fit.zFormat;
    return driver;
}

P_Driver* offeredAccelerator(int driverType)
{
    P_Driver* driver = driverType == P_Driver::Direct3DOnboard ? findOnBoardAccelerator()
                                                                : driverType == P_Driver::Direct3DExternal ? findExternalAccelerator()
                                                                                                           : nullptr;
    const Struct_3DAcc* record = driver ? acceleratorRecord(driver) : nullptr;
    // Texture stages are filled in by gatherAccelerators, so before that has run nothing is
    // offered, even if the driver exists.
    return record && record->textureStages > 0 ? driver : nullptr;
}

const Struct_3DAcc* acceleratorRecord(const P_Driver* driver)
{
    const CQuarzelApp* app = quarzelApp();
    if (!driver || !app || !app->systemInfo)
        return nullptr;
    // Points into the application's own record: the caller must not free it, and a new gather
    // changes what it shows. Types other than on-board get the external record, so callers have to
    // pass an accelerator.
    return driver->getID() == P_Driver::Direct3DOnboard ? &app->systemInfo->onBoardAccelerator
                                                         : &app->systemInfo->externalAcceleratorInfo;
}

bool isDirectX61Installed()
{
    PrimaryDisplay primary;
    DDDEVICEIDENTIFIER identifier{};
    return primary.display && primary.display->GetDeviceIdentifier(&identifier, 0) == DD_OK;
}

unsigned totalVideoMemory(const P_Driver& driver, const Desktop& desktop)
{
    // The amount comes from the initialised driver, not from the parameter, which only decides on
    // the desktop's share. With no driver initialised it starts at 0.
    uint64_t memory = P_Driver::m_initializedDriver ? P_Driver::m_initializedDriver->DRV_getTotalVideoMemory() : 0;
    if (driver.getID() == P_Driver::Direct3DOnboard)
        memory += uint64_t(desktop.width) * desktop.height * ((desktop.bits + 7) / 8);
    return saturated(memory);
}

// Tries 23 multipliers from 1.0 to 12.0 in halves with eight bus clocks and keeps the nearest
// product. A measured 334 becomes 333, from 4 * 83.3334 or 5 * 66.6667.
int nominalCpuClock(int measured)
{
    static constexpr float kBuses[8] = {50.0f, 60.0f, 66.6667f, 68.0f, 75.0f, 83.3334f, 100.0f, 112.0f};
    constexpr int kMultipliers = 23;
    constexpr int kLast = kMultipliers * 8 - 1;
    float best = 100000000.0f;
    int bestIndex = 0, bestClock = 0;
    for (int i = 0; i < kMultipliers; ++i) {
        const float multiplier = 1.0f + 0.5f * static_cast<float>(i);
        for (int b = 0; b < 8; ++b) {
            const int candidate = static_cast<int>(multiplier * kBuses[b]);
            const float difference = static_cast<float>(measured - candidate);
            const float distance = M_fastSqrt(difference * difference);
            if (distance < best) {
                best = distance;
                bestIndex = i * 8 + b;
                bestClock = candidate;
            }
        }
    }
    // The last entry, 12 * 112 = 1344, stands for the end of the table. A 2245 MHz processor lands
    // there and keeps its measured clock, and so does one at 1340.
    return bestIndex == kLast || measured == 0 ? measured : bestClock;
}

int nominalCpuClock()
{
    // Scaled by a millionth to megahertz and cut to a whole number.
    return nominalCpuClock(static_cast<int>(Sys->getProcessorSpeed() * 0.000001));
}

std::string skipLeadingBlanks(const std::string& text)
{
    // Only spaces are skipped, not tabs; a text of nothing but spaces becomes empty.
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void gatherDevices(Struct_SystemInfo& info, const sysinfo::SystemSources& sources)
{
    const std::string monitor = skipLeadingBlanks(sources.monitorName());
    // An empty reading leaves the field as it was. gather relies on this: it writes the "not
    // detected" text first and lets only real names replace it.
    if (!monitor.empty())
        info.monitorName = monitor;
    const std::string cdrom = skipLeadingBlanks(sources.cdromName());
    if (!cdrom.empty())
        info.cdromName = cdrom;
    const std::string audio = sources.audioName();
    if (!audio.empty())
        info.audioName = audio;
}

void gatherAccelerators(Struct_SystemInfo& info, MachineHardware& machine)
{
    Struct_3DAcc* records[2] = {&info.onBoardAccelerator, &info.externalAcceleratorInfo};
    P_Driver* drivers[2] = {machine.findOnBoardAccelerator(), machine.findExternalAccelerator()};
    for (int i = 0; i < 2; ++i) {
        // The record is cleared and named "not detected" before the driver is looked at, so a
        // machine without this accelerator still gets a readable entry.
        records[i]->reset();
        records[i]->acceleratorName = notDetected();
        if (!drivers[i])
            continue;
        try {
            readAccelerator(*drivers[i], *records[i], machine);
        } catch (R_Exception* e) {
            Sys->verbose("System information of %s: %s\n", drivers[i]->getAdapterDescription(), e->getErrorMessage());
            // Drops whatever was filled in before the throw, including the list counts; the loop
            // then goes on to the other accelerator.
            records[i]->reset();
            records[i]->acceleratorName = notDetected();
        }
    }
}

void gather(Struct_SystemInfo& info, MachineHardware& machine, GatherTimes* times)
{
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    // Adds the time since the last mark to one field and moves the mark. It adds rather than
    // assigns, so several snapshots can share one GatherTimes. Without one only the mark moves.
    const auto lap = [&](double GatherTimes::*part) {
        const auto now = Clock::now();
        if (times)
            times->*part += std::chrono::duration<double>(now - mark).count();
        mark = now;
    };
    const sysinfo::SystemSources& sources = machine.sources();
    // Old values go first; fields that a later step cannot read stay as reset leaves them.
    info.reset();
    utsname system{};
    // System name and release, with the distribution in brackets when known; if uname fails, the
    // plain word "Linux" takes their place.
    std::string version = uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "Linux";
    if (const std::string distribution = sources.distributionName(); !distribution.empty())
        version += " (" + distribution + ")";
    info.windowsVersion = version;
    PhysicalMemory memory;
    memory.total = sources.totalMemory();
    memory.available = sources.availableMemory();
    // Each amount falls back to the runtime's figure by itself, so one unreadable source does not
    // discard the other.
    if (!memory.total)
        memory.total = Sys->getTotalPhysicalMemory();
    if (!memory.available)
        memory.available = Sys->getAvailablePhysicalMemory();
    // The record holds at most 4 GiB - 1; the full amounts are kept in the machine object below.
    info.totalMemory.value = saturated(memory.total);
    info.freeMemory.value = saturated(memory.available);
    machine.setPhysicalMemory(memory);
    info.processorModel = Sys->getProcessorModel();
    // The clock the system reports, measured only where it reports none.
    const unsigned reported = sources.processorMegahertz();
    // Both ways go through the table of nominal clocks. The lower limit of 0 keeps a negative
    // result from turning into a huge unsigned value.
    info.processorClock.value =
        static_cast<uint32_t>(std::max(reported ? nominalCpuClock(static_cast<int>(reported)) : nominalCpuClock(), 0));
    const unsigned caps = Sys->getProcessorCaps();
    // The first three bits keep their place and 0x40 moves to 8: 0x45 becomes 1 + 4 + 8 = 13.
    info.processorFeatures = (caps & 0x1 ? 1u : 0u) | (caps & 0x2 ? 2u : 0u) | (caps & 0x4 ? 4u : 0u) | (caps & 0x40 ? 8u : 0u);
    info.l1Cache.value = Sys->getL1CacheSize();
    info.l2Cache.value = Sys->getL2CacheSize();
    lap(&GatherTimes::system);
    info.biosVersion = orNotDetected(sources.biosVersion());
    info.biosDate = orNotDetected(sources.biosDate());

    // Comes before the device readings, which overwrite only what they find.
    for (std::string* text : {&info.displayAdapterName, &info.displayDriverDate, &info.monitorName,
                              &info.monitorDriverDate, &info.cdromName, &info.audioName, &info.audioDriverDate})
        *text = notDetected();
    if (P_Driver* onBoard = machine.findOnBoardAccelerator())
        info.displayAdapterName = orNotDetected(skipLeadingBlanks(onBoard->getAdapterDescription()));
    gatherDevices(info, sources);
    lap(&GatherTimes::devices);

    // One display object of the display layer serves the desktop (when the machine has no
    // window system of its own to ask) and the version.
    PrimaryDisplay primary;
    // Read before the accelerators are probed, as the probe's 640x480 mode would otherwise be
    // taken for the desktop.
    const Desktop desktop = machine.hasDesktopSource() ? machine.desktop() : desktopOf(primary);
    info.desktopWidth = desktop.width;
    info.desktopHeight = desktop.height;
    info.desktopBits = desktop.bits;

    DDDEVICEIDENTIFIER identifier{};
    if (primary.display && primary.display->GetDeviceIdentifier(&identifier, 0) == DD_OK) {
        // The GL implementation's four version words, most significant first.
        info.directDrawVersionHigh = static_cast<uint32_t>(identifier.liDriverVersion >> 32);
        info.directDrawVersionLow = static_cast<uint32_t>(identifier.liDriverVersion);
    }
    lap(&GatherTimes::display);
    // Resets both accelerator records again itself, so it also works when called alone.
    gatherAccelerators(info, machine);
    lap(&GatherTimes::accelerators);
}
