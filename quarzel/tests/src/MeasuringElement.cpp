/*
 * Supplies the shared life cycle and timing of tests that draw their own scene. init builds, waits
 * out the title and restarts; a derived step asks closeRunWhenDue whether to stop and otherwise
 * draws a timed frame. TimedSpan brackets such a frame with waits for the device, so that the
 * profiler sees the drawing itself and not just the queuing of commands.
 */
#include "quarzel_tests/MeasuringElement.h"

#include "quarzel/HarmonicMean.h"

#include "px_display/G_DisplayDriver.h"
#include "quarzel_tests/TestScenes.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

namespace {

// How long a test's title screen stays up at least.
constexpr float kTitleSeconds = 3.0f;

// The run's back buffer and its display driver; none on a driver without them (the null
// driver), which has no queue to wait for.
bool runBackBuffer(G_DisplayDriver*& display, IDirectDrawSurface4*& backBuffer)
{
    display = BaseElement::getDisplayDriver();
    backBuffer = BaseElement::getBackBuffer();
    return display && backBuffer;
}

// Process and thread priorities cannot be raised for an ordinary user here; the request is
// told once, so that the log says why timed frames run at normal priority.
void requestRealtimePriority()
{
    static bool told = false;
    if (!told) {
        Sys->verbose("Timed frames keep the normal process and thread priority\n");
        told = true;
    }
}

}  // namespace

MeasuringElement::MeasuringElement()
{
    m_sampleTimer.reset();
}

MeasuringElement::~MeasuringElement() = default;

void MeasuringElement::init()
{
    rebuild([this] { build(); }, [this] { freeAll(); });
    waitTitleTime(kTitleSeconds);
    // Comes after the wait, so that the time the title was shown does not count towards the first
    // run.
    restart();
    setLoaded(true);
}

void MeasuringElement::release()
{
    if (!isLoaded())
        return;
    freeAll();
    m_frameTimes.removeAll();
    R_Profile::reset();
    setLoaded(false);
}

void MeasuringElement::freeAll()
{
    // The derived class lets go of its objects first, while the scene and camera they may refer to
    // still exist.
    freeScene();
    m_camera.reset();
    m_scene.reset();
}

void MeasuringElement::makeScene(float fieldOfView, float frontPlane, float backPlane)
{
    m_scene.reset(newBlackScene());
    // The camera is made from the scene, so the scene has to come first.
    m_camera.reset(newTestCamera(*m_scene, fieldOfView, frontPlane, backPlane));
}

void MeasuringElement::rewindMeasurement()
{
    setDone(false);
    R_Profile::clearEntry(getCode());
    m_frameTimes.removeAll();
    m_runCount = 0;
    m_frameIndex = 0;
    m_sampleTimer.reset();
}

bool MeasuringElement::closeRunWhenDue()
{
    m_frameDelta = m_sampleTimer.sample();
    const float age = m_sampleTimer.getAge();
    // Both conditions must hold: with a period of 6 and 5 warm-up frames, a run closes once its
    // age is above 6 and the frame index is at least 21. A slow machine therefore runs past the
    // period until it has enough frames.
    if (!(age > getSamplePeriod() && m_frameIndex > m_warmUpFrames + 15))
        return false;
    ++m_runCount;
    m_sampleTimer.reset();
    // Timer and index start afresh for the next repeat, but the frame times stay, so computeResult
    // sees those of all repeats.
    m_frameIndex = 0;
    if (m_runCount < getRepeatCount() || isDone())
        return false;
    computeResult();
    setDone(true);
    return true;
}

void MeasuringElement::timedSceneFrame(P_Scene& scene, P_Camera& camera, int clearingMode)
{
    recordedFrame([&] { scene.render(&camera, clearingMode, 1, 1); });
}

void MeasuringElement::drainDevice()
{
    G_DisplayDriver* display;
    IDirectDrawSurface4* backBuffer;
    if (!runBackBuffer(display, backBuffer))
        return;
    // Locking with WAIT holds the caller until the device has finished with the back buffer; the
    // pixels are not touched, so it is unlocked at once.
    display->lock(backBuffer, G_DisplayDriver::WAIT, G_DisplayDriver::SYNC_ONLY);
    display->unlock(backBuffer);
}

double MeasuringElement::meanRate(double perFrame) const
{
    const double mean = harmonicMean(m_frameTimes);
    // With a mean time of 0.02, a perFrame of 1 gives 50 frames per second and a perFrame of 1000
    // gives 50000 units. A mean of 0 yields 0 instead of a division by zero.
    return mean > 0.0 ? perFrame / mean : 0.0;
}

MeasuringElement::TimedSpan::TimedSpan(bool timed, const char* code) : m_timed(timed)
{
    requestRealtimePriority();
    // Work left from earlier frames is waited for before the profiler starts, so it is not charged
    // to this one.
    drainDevice();
    if (m_timed) {
        R_Profile::startFrame();
        m_scope.emplace(code);
    }
}

void MeasuringElement::TimedSpan::finish()
{
    G_DisplayDriver* display;
    IDirectDrawSurface4* backBuffer;
    if (runBackBuffer(display, backBuffer)) {
        // The wait falls inside the timed scope, so the time includes the drawing. Unlocking is
        // left to the destructor, after the scope has closed, and m_locked tells it that there is
        // something to unlock.
        display->lock(backBuffer, G_DisplayDriver::WAIT, G_DisplayDriver::SYNC_ONLY);
        m_locked = true;
    }
    if (m_timed) {
        m_scope.reset();
        R_Profile::endFrame();
    }
}

MeasuringElement::TimedSpan::~TimedSpan()
{
    G_DisplayDriver* display;
    IDirectDrawSurface4* backBuffer;
    if (!m_locked || !runBackBuffer(display, backBuffer))
        return;
    // An exception leaving a destructor would end the program, so a failed unlock is only logged.
    try {
        display->unlock(backBuffer);
    } catch (R_Exception* e) {
        Sys->verbose("Unlocking the back buffer after a timed frame: %s\n", e->getErrorMessage());
    }
}

void MeasuringElement::presentFrame()
{
    if (P_Driver* driver = getDriver())
        driver->swapScreen();
}

std::optional<double> MeasuringElement::recordedDuration(bool timed) const
{
    if (!timed)
        return std::nullopt;
    // Looks the entry up by getCode, so the span must have been opened under the same code.
    const R_PINFO* entry = R_Profile::request(getCode());
    if (!entry)
        return std::nullopt;
    return entry->last;
}
