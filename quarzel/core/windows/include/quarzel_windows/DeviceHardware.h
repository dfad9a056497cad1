#pragma once
// The machine as the engine device sees it, until the system-information dialogs bring the
// full picture: the accelerator drivers by type, their z-buffer formats and display modes, the
// CPU optimisations whose math and geometry drivers are both loaded, and the fitting of display
// settings to a driver's listed modes. It also fills the start-up record: the system
// information fields that start-up and the project window read.

#include "quarzel/HardwareServices.h"

class P_Device;
class Struct_SystemInfo;

class DeviceHardware final : public HardwareServices {
public:
    explicit DeviceHardware(P_Device& device) : m_device(device) {}

    P_Driver* findOnBoardAccelerator() override;
    P_Driver* findExternalAccelerator() override;
    P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits) override;
    R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) override;
    int chooseCpuOptimization(int requested) override;
    // A listed mode, z depth and buffer count are kept, anything else becomes the nearest
    // listed one; the driver is initialised to read its lists and left deinitialised.
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) override;

    // Processor, memory, desktop and both accelerator records (names, texture stages, modes,
    // z-buffer formats, capabilities) of this machine.
    void gatherStartupRecord(Struct_SystemInfo& info);

private:
    P_Driver* lastDriverOfType(int id) const;

    P_Device& m_device;
};
