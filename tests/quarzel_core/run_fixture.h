/*
 * Lets tests start and step a benchmark or demo without graphics hardware or windows. RunFixture
 * creates a project, makes its document the active one and links the shared clock of TimedDriver
 * to the environment's clock, so that buffer swaps move simulated time. A test selects element
 * ids, starts a run and calls idleUntilDone to drive it, then reads the journal, the shown
 * messages and what the host recorded. Teardown undoes the links before the objects behind them
 * are destroyed.
 */
#pragma once
// A headless run: the core test environment plus what a run start needs (the reference math
// driver for the CPU choice; no engine device, so no geometry driver is bound), accelerators
// whose swaps advance the manual clock like a 59.7 Hz display, a recording window host, and a
// new project on the active document.

#include "CoreTestEnvironment.h"
#include "RecordingDriver.h"

#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunControl.h"
#include "quarzel/RunHost.h"

#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Both accelerators of a test use this class. Time passes only through swaps here, which makes a
// measured refresh rate repeatable.
class TimedDriver : public RecordingDriver {
public:
    TimedDriver(const char* adapter, DriverID id) : RecordingDriver("Direct3D HAL", adapter, id) {}

    void DRV_swapBuffer(RECT& rect) override
    {
        // The base call comes first, so if it throws, no time passes. Otherwise the clock moves by
        // about 16.75 ms, one frame at 59.7 Hz.
        RecordingDriver::DRV_swapBuffer(rect);
        R_ManualClock* clock = s_clock;
        if (clock)
            clock->advance(1.0 / 59.7);
    }
    void DRV_setFullscreen(int reinit) override
    {
        RecordingDriver::DRV_setFullscreen(reinit);
        // This runs after the base class has taken the mode. A request for 24 or 32 bits then
        // silently becomes 16 bits, with no exception, so the caller notices only by looking at
        // the depth it received.
        if (truecolorRefused && m_bitsPerPixel > 16) {
            m_bitsPerPixel = 16;
            m_depthClass = G_depthClass(16);
        }
    }

    bool truecolorRefused = false;
    // Not owned and shared by all drivers of this class. While it is null, swaps take no time.
    static inline R_ManualClock* s_clock = nullptr;
};

// The fake machine with accelerators of its own (swaps that take time) and the reference math
// driver standing in for every usable CPU choice.
class RunMachine : public FakeMachine {
public:
    // An absent accelerator is a null pointer, so the find methods below report it as missing
    // without a flag of their own.
    RunMachine(bool withOnBoard, bool withExternal)
        : FakeMachine(withOnBoard, withExternal),
          m_timedOnBoard(withOnBoard ? std::make_unique<TimedDriver>("Onboard Adapter", P_Driver::Direct3DOnboard)
                                     : nullptr),
          m_timedExternal(withExternal
                              ? std::make_unique<TimedDriver>("External Adapter", P_Driver::Direct3DExternal)
                              : nullptr)
    {
        // Choices outside this list are reported as unavailable; a test asks for 4 to have a start
        // refused.
        usableCpuChoices = {2, 3};
    }

    P_Driver* findOnBoardAccelerator() override { return m_timedOnBoard.get(); }
    P_Driver* findExternalAccelerator() override { return m_timedExternal.get(); }
    R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) override
    {
        if (std::find(usableCpuChoices.begin(), usableCpuChoices.end(), static_cast<int>(choice)) ==
            usableCpuChoices.end())
            return nullptr;
        // The choice decides only whether a driver is returned, not which one: a usable choice
        // gets the same registered driver by its ID. The result is null if no such driver is
        // registered.
        for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
            if (d->getID() == R_CPUDriver::IntelCeleron)
                return d;
        return nullptr;
    }
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) override
    {
        // The base class does the fitting and may change the arguments, which are references. Its
        // result is used only as a yes or no; the driver handed out is the timed one, picked by
        // the platform value as it stands after the call.
        P_Driver* fitted = FakeMachine::fitToHardware(platform, width, height, colorBits, frameBuffers, zBits, zFormat);
        if (!fitted)
            return nullptr;
        return platform == 0 ? findOnBoardAccelerator() : findExternalAccelerator();
    }

    TimedDriver* timedOnBoard() const { return m_timedOnBoard.get(); }
    TimedDriver* timedExternal() const { return m_timedExternal.get(); }

private:
    std::unique_ptr<TimedDriver> m_timedOnBoard;
    std::unique_ptr<TimedDriver> m_timedExternal;
};

class RecordingRunHost : public RunHost {
public:
    // Installing the new host returns the previous one, which the destructor puts back. Hosts may
    // therefore be nested, provided they are destroyed in reverse order.
    RecordingRunHost() : m_before(setRunHost(this)) {}
    ~RecordingRunHost() override { setRunHost(m_before); }

    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    void saveScreenshot(BaseElement& element) override { screenshots.push_back(element.getId()); }
    void showOverallScore(CQuarzelDoc&) override { ++scoreDialogs; }
    void showBatchRunDone(CQuarzelDoc& document, bool completed) override
    {
        // The paths are copied into the report, so it keeps what the document held at the time of
        // the call.
        BatchReport report{completed, {}};
        for (const std::string& path : document.savedPaths)
            report.savedPaths.push_back(path);
        batchReports.push_back(report);
    }

    struct BatchReport {
        bool completed;
        std::vector<std::string> savedPaths;
    };
    bool cursorVisible = true;
    std::vector<unsigned> screenshots;
    int scoreDialogs = 0;
    std::vector<BatchReport> batchReports;

private:
    RunHost* m_before;
};

class RunFixture : public testing::Test {
protected:
    explicit RunFixture(bool withOnBoard = true, bool withExternal = true)
        : env(withOnBoard, withExternal), machine(withOnBoard, withExternal)
    {
        // A failed load is reported with EXPECT because the fatal ASSERT macros cannot be used in
        // a constructor.
        const bool mathLoaded =
            R_CPUDriverLoader::load(std::string(QZ_DIST_DIR) + "/yrdriver/yr_math_scalar.so");
        EXPECT_TRUE(mathLoaded) << "build yr_math_scalar first";
        TimedDriver::s_clock = &env.clock;
        app().setExeFolder("/opt/quarzel");
        // This comes before any use of settings(), which reaches through the document's project.
        document.OnNewDocument();
        app().setActiveDocument(&document);
        env.messages.shown.clear();  // the once-per-program default-settings notice
    }
    // The body runs before the members are destroyed, so neither the application nor the driver
    // class is left pointing at a dead document or clock.
    ~RunFixture() override
    {
        app().setActiveDocument(nullptr);
        TimedDriver::s_clock = nullptr;
    }

    CQuarzelApp& app() { return *env.app; }
    Struct_Template& settings() { return document.project->templateFile.settings; }
    FakeJournal& journal() { return FakeJournal::instance(); }
    ElementScript& script(unsigned id) { return journal().scripts[id]; }

    void select(std::initializer_list<unsigned> ids)
    {
        // Resetting the count replaces an earlier selection. The ids are stored in the order
        // given, which lets a test pass them unsorted.
        settings().selectedCount = 0;
        for (unsigned id : ids)
            settings().selectedTests[settings().selectedCount++] = id;
    }

    // Idle calls until the machine asks for no more (at most `limit`); how many were made.
    int idleUntilDone(int limit = 1000)
    {
        int calls = 0;
        // The final call, which returns false, is not counted. A looping run that never ends stops
        // at the limit and returns it.
        while (calls < limit && app().OnIdle(calls))
            ++calls;
        return calls;
    }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& m : env.messages.shown)
            texts.push_back(m.caption + ": " + m.text);
        return texts;
    }

    // Members are built in this order and destroyed in reverse, so the document and the host go
    // before the machine and the environment.
    CoreTestEnvironment env;
    RunMachine machine;
    RecordingRunHost host;
    CQuarzelDoc document;
};
