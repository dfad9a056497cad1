#pragma once
// The base of the speed tests: the measuring state and the timed frame they share.
//
// A measurement is made of runs. A run lasts at least the sample period and at least 21
// frames; its first warmUpFrames + 1 frames are drawn but not timed, so that uploads and
// first-use costs stay out of the figures. Every timed frame's duration stays in frameTimes
// across the runs; when the repeat count of runs has closed, computeResult turns the list into
// the test's figures.
//
// A timed frame runs between two waits for the device: a drain before it, so that nothing
// queued earlier is timed, and a locked wait after it, so that the frame is timed until the
// device has really drawn it. Both waits are synchronisation-only locks of the back buffer
// (no picture is read back); the swap stays outside the timed span.

#include "quarzel/BaseElement.h"
#include "yr_core/R_DLList.h"
#include "yr_core/R_Profile.h"
#include "yr_core/R_Timer.h"

#include <memory>
#include <optional>

class P_Camera;
class P_Scene;

class MeasuringElement : public BaseElement {
public:
    // Loads the test: a loaded one is released first, what build makes is freed again when
    // building throws (a failed load leaves nothing behind); once the title screen has been up
    // for three seconds, restart, then loaded.
    void init() override;
    // Frees what build made and the measurement; nothing for a test that is not loaded.
    void release() override;

    // The first own word of a test: its size, memory or mode variant as the catalogue gives it.
    void setTestVariant(int variant) { m_testVariant = variant; }
    int getTestVariant() const { return m_testVariant; }

    // What the test draws; none while it is not loaded.
    P_Scene* getScene() const { return m_scene.get(); }
    P_Camera* getCamera() const { return m_camera.get(); }

    const R_DLList<double>& getFrameTimes() const { return m_frameTimes; }
    unsigned getFrameIndex() const { return m_frameIndex; }
    unsigned getRunCount() const { return m_runCount; }

protected:
    MeasuringElement();
    ~MeasuringElement() override;

    // The test's title screen, scene, maps and materials, and what else a measurement needs.
    virtual void build() = 0;
    // Frees whatever build made beyond the scene and the camera, also after a partial build.
    virtual void freeScene() = 0;
    // The scene (black, nothing ambient) and its camera over the whole screen.
    void makeScene(float fieldOfView, float frontPlane, float backPlane);
    // Writes the test's figures from frameTimes; called once, by the step that closes the last
    // run.
    virtual void computeResult() = 0;

    // The common part of restart: done cleared, the profiling entry of the test's code and
    // the frame times dropped, no run closed, the run's frames counted from 0, the timer reset.
    void rewindMeasurement();
    // Steps the measurement's clock: takes the frame delta, and closes the run when it has
    // lasted the sample period and 21 frames. True when that was the last run: the result is
    // computed and done is set, and the caller returns true without drawing.
    bool closeRunWhenDue();
    bool isTimedFrame() const { return m_frameIndex > m_warmUpFrames; }

    // One timed frame around `draw` (see the file comment); when the frame is timed, the
    // duration the profiler recorded under the test's code, in seconds.
    template <class Draw>
    std::optional<double> timedFrame(Draw&& draw);
    // The timed frame of `draw`: appends the duration to frameTimes when the frame is timed, and
    // counts the frame.
    template <class Draw>
    void recordedFrame(Draw&& draw);
    // The recorded frame of a scene render with that clearing mode.
    void timedSceneFrame(P_Scene& scene, P_Camera& camera, int clearingMode);

    // Drains the device's queue: a synchronisation-only lock and unlock of the back buffer.
    static void drainDevice();
    // rate numerator / harmonic mean of the frame times; 0 when nothing was timed.
    double meanRate(double perFrame) const;

    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    R_DLList<double> m_frameTimes;
    unsigned m_warmUpFrames = 5;
    unsigned m_frameIndex = 0;
    unsigned m_runCount = 0;
    R_Timer m_sampleTimer;
    float m_frameDelta = 0.0f;
    int m_testVariant = 0;

private:
    void freeAll();

    // The timed span of one frame: from construction (priority raised, device drained,
    // profiling scope opened when timed) to finish (locked wait, scope closed); destruction
    // restores the priority and gives the lock back, also when drawing throws.
    class TimedSpan {
    public:
        TimedSpan(bool timed, const char* code);
        ~TimedSpan();
        TimedSpan(const TimedSpan&) = delete;
        TimedSpan& operator=(const TimedSpan&) = delete;
        void finish();

    private:
        bool m_timed;
        bool m_locked = false;
        std::optional<R_Profile> m_scope;
    };

    static void presentFrame();
    std::optional<double> recordedDuration(bool timed) const;
};

template <class Draw>
std::optional<double> MeasuringElement::timedFrame(Draw&& draw)
{
    const bool timed = isTimedFrame();
    {
        TimedSpan span(timed, getCode());
        draw();
        span.finish();
    }
    presentFrame();
    return recordedDuration(timed);
}

template <class Draw>
void MeasuringElement::recordedFrame(Draw&& draw)
{
    if (const std::optional<double> duration = timedFrame(draw))
        m_frameTimes.append(*duration);
    ++m_frameIndex;
}
