#pragma once
// What the demo's tests put around the sequencer: a music library that records its calls and
// plays a song of fixed order lengths on the program clock, parts that follow a script, and a
// headless benchmark whose document carries a real sequencer.

#include "RasterHarness.h"

#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/MusicLibrary.h"

#include <functional>
#include <string>
#include <vector>

class RecordingMusic : public MusicLibrary {
public:
    RecordingMusic();

    // The song: seconds of each order position, then it loops.
    std::vector<double> orderSeconds;
    bool startupWorks = true;
    bool initWorks = true;
    bool loadWorks = true;
    std::vector<std::string> calls;
    unsigned lastVolume = 64;

    int startup() override;
    void setOption(int option, int value) override;
    int init() override;
    void startBackgroundPlay(int rate) override;
    Handle loadModule(const char* path) override;
    Handle playModule(Handle module, int loopSong) override;
    void setPosition(Handle playHandle, int position) override;
    void getPlayStatus(Handle playHandle, PlayStatus& status) override;
    void setMusicVolume(Handle playHandle, unsigned volume) override;
    void stopModule(Handle playHandle) override;
    void freeModule(Handle module) override;
    void stopBackgroundPlay() override;
    void close() override;
    const char* lastErrorMessage() override { return "scripted failure"; }

    bool called(const std::string& call) const;
    // Calls still open: started and not closed, modules loaded and not freed, playbacks running.
    bool anythingOpen() const;

private:
    double songSecondsAt(int position) const;
    int m_open = 0;
    int m_modules = 0;
    int m_playing = 0;
    Handle m_nextHandle = 1;
    int64_t m_playStart = 0;  // clock time of order position 0
};

// Seconds of each order position of a module file as libopenmpt plays it once through.
std::vector<double> orderSecondsOf(const std::string& moduleFile);

// A part that finishes after a number of steps and tells the journal what happens to it.
struct PartScript {
    int stepsToFinish = 1;
    bool initThrows = false;
    // Runs at each step with its number (from 1), before the part decides whether it finished.
    std::function<void(DemoElement_Core& owner, int step)> onStep;
};

class FakePart : public BaseElement {
public:
    FakePart(DemoElement_Core& owner, int slot);
    ~FakePart() override;
    void init() override;
    void release() override;
    bool step() override;
    void restart() override;

    static std::vector<std::string>& journal();
    // Scripts by slot; a slot without one finishes in one step.
    static std::vector<PartScript>& scripts();

private:
    void log(const std::string& what) const;
    DemoElement_Core& m_owner;
    int m_slot;
    int m_steps = 0;
};

// Factories of fake parts for every slot.
void useFakeParts(DemoElement_Core& demo);

// The headless benchmark with a sequencer on the recording music in its document, a program
// folder of its own (the current folder, with a copy of the data archive and a music file whose
// CRC the application expects), and a clock that moves on with every read.
class DemoHarness {
public:
    explicit DemoHarness(double secondsPerRead = 0.00002);
    ~DemoHarness();

    SteppingClock clock;
    RasterHarness bench;
    RecordingMusic music;
    DemoElement_Core* demo;
    std::string programFolder;
    std::string musicPath;

    // Starts a demo run (no stepping).
    bool start();
};
