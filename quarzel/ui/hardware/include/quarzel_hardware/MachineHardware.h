#pragma once
// This machine behind the application's hardware services: the engine device's accelerators
// and CPU drivers, the fitting of display settings to an accelerator, and the one snapshot of
// the machine taken at start-up (Struct_SystemInfo) from the engine, the runtime and the Linux
// sources below a replaceable root.

#include "quarzel/HardwareServices.h"
#include "quarzel_hardware/SystemSources.h"

#include <cstdint>
#include <functional>
#include <string>

class CQuarzelApp;
class P_Device;
class Struct_3DAcc;
class Struct_SystemInfo;

struct Desktop {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bits = 0;
};

// The machine's physical memory in bytes, in full: the system-information record keeps it in 32
// bits, as projects store it, so there it stops at 4 GiB. 0: not read.
struct PhysicalMemory {
    uint64_t total = 0;
    uint64_t available = 0;
};

class MachineHardware final : public HardwareServices {
public:
    // desktop: the desktop's mode; none asks the display layer for its desktop mode.
    MachineHardware(CQuarzelApp& app, P_Device& device, sysinfo::SystemSources sources = sysinfo::SystemSources(),
                    std::function<Desktop()> desktop = nullptr);

    P_Driver* findOnBoardAccelerator() override;
    P_Driver* findExternalAccelerator() override;
    P_Driver* findNullDriver() override;
    P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits) override;
    R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) override;
    int chooseCpuOptimization(int requested) override;
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) override;
    unsigned desktopWidth() override { return desktop().width; }
    unsigned desktopHeight() override { return desktop().height; }

    Desktop desktop() const;
    bool hasDesktopSource() const { return static_cast<bool>(m_desktop); }
    // The display layer's desktop mode (none when it has no display).
    static Desktop displayLayerDesktop();
    CQuarzelApp& app() const { return m_app; }
    P_Device& device() const { return m_device; }
    const sysinfo::SystemSources& sources() const { return m_sources; }
    // The memory as the last snapshot (gather) read it.
    const PhysicalMemory& physicalMemory() const { return m_memory; }
    void setPhysicalMemory(const PhysicalMemory& memory) { m_memory = memory; }

private:
    P_Driver* firstDriverOfType(int id) const;

    CQuarzelApp& m_app;
    P_Device& m_device;
    sysinfo::SystemSources m_sources;
    std::function<Desktop()> m_desktop;
    PhysicalMemory m_memory;
};

// The accelerator of a driver of type 3 or 4 offered for rendering: the first of its type whose
// system-information record shows textures in a single pass (a failed reading leaves none).
P_Driver* offeredAccelerator(int driverType);
// The record of the accelerator the driver is (on-board for type 3, external otherwise); none
// without system information.
const Struct_3DAcc* acceleratorRecord(const P_Driver* driver);

// The display layer reaches a GL 3.3 core device.
bool isDirectX61Installed();
// The initialised driver's video memory; an on-board driver shares it with the desktop, whose
// bytes are added. Saturates at 4 GiB - 1.
unsigned totalVideoMemory(const P_Driver& driver, const Desktop& desktop);
// The clock of the table of multiplier and bus candidates nearest to the measured one; the
// measured clock itself above the table or when it is 0.
int nominalCpuClock(int measuredMegahertz);
int nominalCpuClock();
// The text without its leading blanks.
std::string skipLeadingBlanks(const std::string& text);

// Seconds the parts of the snapshot took, added up.
struct GatherTimes {
    double system = 0.0;        // system, memory, processor
    double devices = 0.0;       // BIOS and the Linux device sources
    double display = 0.0;       // desktop and the display layer's version
    double accelerators = 0.0;
};

// The snapshot of the machine, in this order: system, memory, processor, BIOS, devices,
// desktop, display-layer version, accelerators. Nothing throws out of it.
void gather(Struct_SystemInfo& info, MachineHardware& machine, GatherTimes* times = nullptr);
void gatherDevices(Struct_SystemInfo& info, const sysinfo::SystemSources& sources);
// Each accelerator is read inside its own guard: one that throws is cleared, the other is still
// read; the driver always ends deinitialised with the desktop mode back.
void gatherAccelerators(Struct_SystemInfo& info, MachineHardware& machine);
