/*
 * Puts the clock, the run parameters and the journal into a known state, then builds the
 * application on a scripted machine; the destructor undoes the global parts.
 */
#include "CoreTestEnvironment.h"

#include "quarzel/BaseElement.h"

AfxTimeB CoreTestEnvironment::s_now{946728000, 0, 0};

namespace {

AfxTimeB fixedNow()
{
    return CoreTestEnvironment::s_now;
}

}  // namespace

CoreTestEnvironment::CoreTestEnvironment(bool withOnBoard, bool withExternal) : machine(withOnBoard, withExternal)
{
    FakeJournal::instance().clear();
    s_now = AfxTimeB{946728000, 0, 0};
    setWallClock(fixedNow);
    RunParameters::instance() = RunParameters{};
    systemInfo.onBoardAccelerator.acceleratorName = withOnBoard ? "Onboard Card" : "Not detected";
    systemInfo.externalAcceleratorInfo.acceleratorName = withExternal ? "External Card" : "";
    app = std::make_unique<CQuarzelApp>();
    app->setProfileStore(std::make_unique<MemoryProfileStore>());
    app->systemInfo = &systemInfo;
    app->takeAcceleratorNames();
}

CoreTestEnvironment::~CoreTestEnvironment()
{
    // Destroyed by hand because members die only after this body, when the clock hook and the run
    // parameters are already reset.
    app.reset();
    setWallClock(nullptr);
    RunParameters::instance() = RunParameters{};
}
