/*
 * Measures geometry work on the CPU by playing the first game scene in CPU mode on the null
 * driver, while a title and progress bar stay on screen. init leaves the run's driver for the null
 * driver and starts the inner game, each step passes one step on to that game, and the last one
 * scales the game's rate into this test's result. release switches back to the run's driver. The
 * flags m_onNullDriver and m_running record how far this has got, so that cleanup also works after
 * a partial start.
 */
#include "quarzel_tests/Element_Geometry.h"

#include "quarzel_tests/CpuProgressScreen.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/GameTestFactories.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/RunHost.h"

#include "dx6/Window.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Profile.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr unsigned kName = 61578;
constexpr unsigned kTitle = 61551;
constexpr unsigned kProgressEvery = 20;
constexpr int kNullDriverDepth = 16;

// Sets the application's run state to idle for its lifetime.
class IdleRunState {
public:
    // The destructor puts the earlier state back even when a driver switch throws.
    explicit IdleRunState(CQuarzelApp& app) : m_app(app), m_previous(app.runState) { app.runState = CQuarzelApp::Idle; }
    ~IdleRunState() { m_app.runState = m_previous; }
    IdleRunState(const IdleRunState&) = delete;
    IdleRunState& operator=(const IdleRunState&) = delete;

private:
    CQuarzelApp& m_app;
    int m_previous;
};

CQuarzelApp& application()
{
    CQuarzelApp* app = quarzelApp();
    if (!app) {
        R_raise("The CPU geometry test needs the application");
    }
    return *app;
}
}  // namespace

Element_Geometry::Element_Geometry()
{
    setSamplePeriod(40.0f);
}

Element_Geometry::~Element_Geometry()
{
    freeGame();
}

const char* Element_Geometry::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(kName));
    return m_name;
}

const char* Element_Geometry::getCode() const
{
    return "GEOMETRY";
}

unsigned Element_Geometry::getGameFrames() const
{
    return m_game ? m_game->getFramesSinceRestart() : 0;
}

void Element_Geometry::init()
{
    if (isLoaded())
        release();
    m_nullDriver = findNullDriver();
    if (!m_nullDriver) {
        // Raised before anything has been switched, so there is nothing to undo.
        R_raise("The CPU geometry test needs the null driver, which is not installed");
    }
    try {
        switchDriver(getDriver(), m_nullDriver, true);
        const auto picture = std::make_unique<G_Image>(kTitlePicture);
        m_screen = std::make_unique<CpuProgressScreen>(desktopWidth(), desktopHeight(), *picture);
        m_screen->drawTitle(*this, CQuarzelApp::loadString(kTitle), application().runState == CQuarzelApp::BatchRun);
        startGame();
    } catch (...) {
        // Undoes a start that failed at any point: freeGame accepts a missing game, and
        // returnToRunDriver does nothing unless the switch had begun.
        freeGame();
        returnToRunDriver();
        throw;
    }
    m_running = true;
    restart();
    setLoaded(true);
}

void Element_Geometry::switchDriver(P_Driver* from, P_Driver* to, bool toNullDriver)
{
    CQuarzelApp& app = application();
    IdleRunState idle(app);
    if (from)
        from->deinit();
    // Set once the old driver is down and before the steps that may fail, so that init's cleanup
    // knows it has to switch back.
    m_onNullDriver = toNullDriver;
    app.matchCPUDriver(to);
    if (toNullDriver) {
        const unsigned width = desktopWidth(), height = desktopHeight();
        if (dx6::Window* window = app.displayWindow)
            window->showMode(static_cast<int>(width), static_cast<int>(height), true);
        runHost().focusDisplayWindow();
        to->setFullscreenMode(app.displayWindow, width, height, kNullDriverDepth, 2, 0, nullptr, 0);
    } else {
        app.setDisplayMode(to, getWidth(), getHeight(), getColorDepth(), getZBufferFormat(),
                           static_cast<unsigned>(getFrameBufferCount()));
    }
    // Still under the idle state, which ends only when this method returns, so messages caused by
    // the mode change are handled before the run state comes back.
    runHost().drainDisplayMessages();
}

void Element_Geometry::startGame()
{
    m_game.reset(newGameScene1());
    // These settings come before init because the game chooses its script by mode. The title is
    // off, as this test has already drawn its own.
    m_game->setTitleScreen(false);
    m_game->setCpuMode(true);
    m_game->setSwapAfterRender(false);
    m_game->init();
    m_game->restart();
}

void Element_Geometry::freeGame()
{
    if (!m_game)
        return;
    m_game->release();
    m_game.reset();
}

void Element_Geometry::returnToRunDriver()
{
    if (!m_onNullDriver)
        return;
    if (m_screen)
        m_screen->clear();
    // The progress screen goes while the null driver is still active, before switchDriver shuts
    // that driver down.
    m_screen.reset();
    m_nullDriver->restoreDisplayMode();
    switchDriver(m_nullDriver, getDriver(), false);
}

void Element_Geometry::release()
{
    if (!isLoaded())
        return;
    // The game is freed first, while the driver it was loaded on is still the current one.
    freeGame();
    m_running = false;
    returnToRunDriver();
    setLoaded(false);
}

// Rewinds a game that is still loaded. After a finished run step has freed the game and m_running
// is false, so measuring again needs init.
void Element_Geometry::restart()
{
    setDone(false);
    R_Profile::clearEntry(getCode());
    setResult(0.0f);
    if (m_game)
        m_game->restart();
}

void Element_Geometry::drawProgress()
{
    const unsigned frames = m_game->getFramesSinceRestart();
    if (frames % kProgressEvery != 0)
        return;
    // A repeat count of 0 plays one run, as it measures one in the other tests.
    const float all = static_cast<float>(std::max(getRepeatCount(), 1u)) * static_cast<float>(m_game->getCpuFrameCount());
    // The game's own period counts here, not the 40 seconds of this test. With its 400 frames and
    // one repeat, frame 100 draws 100 / 400 = 0.25 of the bar; with two repeats it draws 0.125.
    m_screen->drawBar(static_cast<float>(frames) / all);
}

bool Element_Geometry::step()
{
    if (!m_running)
        return true;
    drawProgress();
    if (!m_game->step())
        return false;
    // Read before freeGame, since the result lives in the game. The null driver stays in use after
    // this until release.
    const float rate = m_game->getResult();
    m_screen->drawBar(1.0f);
    freeGame();
    Sys->verbose("Geometry: %f\n", static_cast<double>(rate));
    setResult(kQuarzelsPerFrameRate * rate);
    setDone(true);
    m_running = false;
    return true;
}
