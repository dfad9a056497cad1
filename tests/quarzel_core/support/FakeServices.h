#pragma once
// A scripted machine with an on-board and an external accelerator (either can be missing) that
// fits settings by simple rules, beside the framework's recording services.

#include "RecordingDriver.h"
#include "RecordingServices.h"

#include "quarzel/HardwareServices.h"

#include <memory>
#include <vector>

// Fitting rules: the platform falls back to the other accelerator when its own is missing;
// widths above maxWidth become maxWidth x maxHeight; colour depths other than 16 and 32 become
// 16; frame buffers above maxFrameBuffers become it; a z depth without a format becomes 16.
// CPU choices in `usableCpuChoices` are usable.
class FakeMachine : public HardwareServices {
public:
    // Drivers are registered with the engine for the machine's lifetime.
    FakeMachine(bool withOnBoard = true, bool withExternal = true);
    ~FakeMachine() override;

    P_Driver* findOnBoardAccelerator() override;
    P_Driver* findExternalAccelerator() override;
    P_Driver* findNullDriver() override { return nullptr; }
    P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits) override;
    R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) override;
    int chooseCpuOptimization(int requested) override;
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) override;
    unsigned desktopWidth() override { return 1024; }
    unsigned desktopHeight() override { return 768; }

    RecordingDriver* onBoard() const { return m_onBoard.get(); }
    RecordingDriver* external() const { return m_external.get(); }

    unsigned maxWidth = 1600;
    unsigned maxHeight = 1200;
    unsigned maxFrameBuffers = 3;
    std::vector<unsigned> zDepths{16, 24};
    std::vector<int> usableCpuChoices{1, 2, 3};

private:
    std::unique_ptr<RecordingDriver> m_onBoard;
    std::unique_ptr<RecordingDriver> m_external;
    std::vector<std::unique_ptr<P_ZBufferFormat>> m_formats;
    HardwareServices* m_before;
};
