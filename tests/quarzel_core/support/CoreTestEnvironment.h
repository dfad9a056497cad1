#pragma once
// Everything a core test needs around the application: fake tests and demo, a scripted machine,
// recorded message boxes and process starts, a fixed wall clock and manual timer clock, a
// memory profile store and an application object with this machine's system information.

#include "FakeElements.h"
#include "FakeServices.h"

#include "afx/WallClock.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/QuarzelApp.h"
#include "yr_core/R_Timer.h"

#include <gtest/gtest.h>

#include <memory>

class CoreTestEnvironment {
public:
    // The machine's accelerators as FakeMachine takes them.
    explicit CoreTestEnvironment(bool withOnBoard = true, bool withExternal = true);
    ~CoreTestEnvironment();

    // 2000-01-01 12:00:00 UTC, zone 0, no daylight saving, unless a test sets another.
    static AfxTimeB s_now;

    FakeFactories factories;
    RecordingMessageBoxes messages;
    RecordingLauncher launcher;
    FakeMachine machine;
    R_ManualClock clock;
    Struct_SystemInfo systemInfo;
    std::unique_ptr<CQuarzelApp> app;
};
