#pragma once
// A headless benchmark for the speed tests: a real application object and project document,
// the engine device over the program folder's plug-ins (the Direct3D driver rendering on EGL
// without a display, the scalar geometry), the real speed-test factories (fakes for the other
// test classes), recorded message boxes and process starts, the headless window host and a
// system-information record whose memory a test chooses. Runs go through startRun and OnIdle.
//
// Construct it after choosing DX6_PROFILE: the device reads the profile when its drivers are
// first initialised.

#include "FakeElements.h"
#include "FakeServices.h"

#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include "projectfile/Struct_SystemInfo.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Every read of the clock moves it on by a fixed step, so that frames and runs take time
// without anybody waiting; advance moves it by more. Installs itself for its lifetime.
class SteppingClock {
public:
    explicit SteppingClock(double secondsPerRead);
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    void setStep(double secondsPerRead);
    void advance(double seconds);
};

// The machine as the engine device sees it: its on-board Direct3D driver and the null driver, the
// reference math driver for every CPU choice. Runs draw on the display driver chosen, the
// on-board one unless told otherwise; any other stands as the external accelerator. Settings are
// taken as they are, with the display driver's z-buffer formats.
class DeviceMachine : public HardwareServices {
public:
    DeviceMachine(P_Device& device, int displayDriverId);
    ~DeviceMachine() override;

    P_Driver* findOnBoardAccelerator() override { return m_onBoard; }
    P_Driver* findExternalAccelerator() override { return m_display != m_onBoard ? m_display : nullptr; }
    P_Driver* findNullDriver() override { return m_null; }
    P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits) override;
    R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) override;
    int chooseCpuOptimization(int requested) override;
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) override;
    unsigned desktopWidth() override { return WIDTH_OF_DESKTOP; }
    unsigned desktopHeight() override { return HEIGHT_OF_DESKTOP; }

private:
    static constexpr unsigned WIDTH_OF_DESKTOP = 1280, HEIGHT_OF_DESKTOP = 1024;
    P_Driver* m_onBoard = nullptr;
    P_Driver* m_display = nullptr;
    P_Driver* m_null = nullptr;
    HardwareServices* m_before;
};

class RasterHarness {
public:
    static constexpr unsigned WIDTH = 640, HEIGHT = 480;

    explicit RasterHarness(unsigned memoryMegabytes = 256, int displayDriverId = P_Driver::Direct3DOnboard);
    ~RasterHarness();

    CQuarzelApp& app() { return *m_app; }
    CQuarzelDoc& document() { return *m_document; }
    Struct_Template& settings() { return m_document->project->templateFile.settings; }
    Struct_Results& results() { return m_document->project->results; }
    BaseElement& element(unsigned id) { return *m_document->findElementById(id); }
    P_Driver* driver() { return m_document->driver; }

    // Selects the tests and runs them to the end through the run state machine; false when the
    // run did not end within `limit` idle calls.
    bool run(std::initializer_list<unsigned> ids, int limit = 200000);
    // Starts a run of the settings' display mode and parameters without stepping it, for tests
    // that drive an element themselves; the run is ended by the destructor.
    void startDisplay();
    // The back buffer as it is now.
    G_Image screenshot();

    void setMemoryMegabytes(unsigned megabytes);
    std::vector<std::string> errorMessages() const;

    std::string folder;  // the program folder, the current folder while the harness lives

private:
    std::string m_previousFolder;
    FakeFactories m_factories;
    RecordingMessageBoxes m_messages;
    RecordingLauncher m_launcher;
    Struct_SystemInfo m_systemInfo;
    std::unique_ptr<CQuarzelApp> m_app;
    std::unique_ptr<P_Device> m_device;
    std::unique_ptr<DeviceMachine> m_machine;
    std::unique_ptr<CQuarzelDoc> m_document;
};

// Writes the picture as a PNG test artefact into the test output folder; returns its path.
std::string saveArtefact(const G_Image& image, const std::string& name);
// Mean of each channel over a picture, 0 to 255.
struct MeanColour {
    double r, g, b;
};
MeanColour meanColour(const G_Image& image);
