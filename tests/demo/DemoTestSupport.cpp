/*
 * Lets the demo be run and watched without a real music library or its real parts. The recording
 * library writes every call down as text, fails where a test tells it to, and works out the song's
 * position from the time passed since play began. Fake parts follow a script for their slot and
 * write what happens to them into one shared journal. The harness puts a demo that uses the
 * recording library into a headless benchmark with a program folder of its own; fake parts have to
 * be installed before the run is started. Order lengths can also be measured from a real module
 * file.
 */
#include "DemoTestSupport.h"

#include "quarzel/RunControl.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Timer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

RecordingMusic::RecordingMusic()
{
    // Nine orders over 74.7 s, five over 26.4 s, then ten of 7.2 s: the demo's song.
    orderSeconds.assign(9, 8.3);
    orderSeconds.insert(orderSeconds.end(), 5, 5.28);
    orderSeconds.insert(orderSeconds.end(), 12, 7.2);
}

int RecordingMusic::startup()
{
    calls.push_back("startup");
    if (!startupWorks)
        return 0;
    // Counted on success only, so a refused start-up leaves nothing for anythingOpen to report. A
    // failure in init, by contrast, comes after this and still calls for a close.
    ++m_open;
    return 1;
}

void RecordingMusic::setOption(int option, int value)
{
    calls.push_back("option " + std::to_string(option) + " " + std::to_string(value));
}

int RecordingMusic::init()
{
    calls.push_back("init");
    return initWorks ? 1 : 0;
}

void RecordingMusic::startBackgroundPlay(int)
{
    calls.push_back("background");
}

MusicLibrary::Handle RecordingMusic::loadModule(const char* path)
{
    calls.push_back(std::string("load ") + path);
    if (!loadWorks)
        return 0;
    ++m_modules;
    // Modules and playing songs draw their handles from one counter, so the two kinds never share
    // a number; 0 is kept for a failed load.
    return m_nextHandle++;
}

MusicLibrary::Handle RecordingMusic::playModule(Handle, int loopSong)
{
    calls.push_back("play " + std::to_string(loopSong));
    ++m_playing;
    m_playStart = R_Timer::now();
    lastVolume = 64;
    return m_nextHandle++;
}

// The start time of an order is the sum of those before it: position 10 starts at 9 x 8.3 + 5.28 =
// 79.98 s. A position past the end gives the whole song's length.
double RecordingMusic::songSecondsAt(int position) const
{
    double seconds = 0;
    for (int i = 0; i < position && i < static_cast<int>(orderSeconds.size()); ++i)
        seconds += orderSeconds[static_cast<size_t>(i)];
    return seconds;
}

void RecordingMusic::setPosition(Handle, int position)
{
    calls.push_back("position " + std::to_string(position));
    // A jump is made by moving the start of play into the past: for position 9 play began 74.7 s
    // ago, and getPlayStatus then needs no special case.
    m_playStart = R_Timer::now() - static_cast<int64_t>(songSecondsAt(position) * 1e9);
}

void RecordingMusic::getPlayStatus(Handle, PlayStatus& status)
{
    double seconds = static_cast<double>(R_Timer::now() - m_playStart) / 1e9;
    const double song = songSecondsAt(static_cast<int>(orderSeconds.size()));
    // Takes off the whole turns of the song, so it loops whatever loopSong was given. The order
    // list must not be empty, as its total is the divisor.
    seconds = seconds - song * static_cast<double>(static_cast<long>(seconds / song));
    status = {};
    // Takes off order after order: at 80 s nine orders leave 5.3, the tenth takes 5.28, and the
    // result is position 10. The first condition keeps rounding at the song's end from stepping
    // past the last order.
    while (status.position + 1 < orderSeconds.size() && seconds >= orderSeconds[status.position]) {
        seconds -= orderSeconds[status.position];
        ++status.position;
    }
}

void RecordingMusic::setMusicVolume(Handle, unsigned volume)
{
    calls.push_back("volume " + std::to_string(volume));
    lastVolume = volume;
}

void RecordingMusic::stopModule(Handle)
{
    calls.push_back("stop");
    m_playing = std::max(m_playing - 1, 0);
}

void RecordingMusic::freeModule(Handle)
{
    calls.push_back("free");
    // There is no floor here as there is in stopModule: freeing one module twice leaves -1, which
    // anythingOpen reports just like a module never freed.
    --m_modules;
}

void RecordingMusic::stopBackgroundPlay()
{
    calls.push_back("background off");
}

void RecordingMusic::close()
{
    calls.push_back("close");
    // Songs and modules are not forgotten on close, so a demo that closes the library without
    // stopping and freeing them is still caught.
    m_open = 0;
}

bool RecordingMusic::called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool RecordingMusic::anythingOpen() const
{
    return m_open != 0 || m_modules != 0 || m_playing != 0;
}

std::vector<double> orderSecondsOf(const std::string& moduleFile)
{
    std::ifstream in(moduleFile, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    openmpt_module* song = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<double> seconds;
    // A missing or unreadable module gives an empty list and no error, so callers should check for
    // that.
    if (!song)
        return seconds;
    const int orders = openmpt_module_get_num_orders(song);
    const double length = openmpt_module_get_duration_seconds(song);
    std::vector<double> starts;
    // Seeking returns the time at which the order starts, so an order's length is the distance to
    // the next start; the song's duration, added below, closes the last one.
    for (int order = 0; order < orders; ++order)
        starts.push_back(openmpt_module_set_position_order_row(song, order, 0));
    starts.push_back(length);
    for (size_t order = 0; order + 1 < starts.size(); ++order)
        seconds.push_back(starts[order + 1] - starts[order]);
    openmpt_module_destroy(song);
    return seconds;
}

FakePart::FakePart(DemoElement_Core& owner, int slot) : m_owner(owner), m_slot(slot)
{
    log("new");
}

FakePart::~FakePart()
{
    log("delete");
}

std::vector<std::string>& FakePart::journal()
{
    // One list for all parts and for the whole process: entries stay until a test clears them.
    static std::vector<std::string> entries;
    return entries;
}

std::vector<PartScript>& FakePart::scripts()
{
    static std::vector<PartScript> byslot(DemoElement_Core::SLOT_COUNT);
    return byslot;
}

void FakePart::log(const std::string& what) const
{
    // Slots count from 0 but the journal from 1, so creating the part in slot 0 reads "new 1".
    journal().push_back(what + " " + std::to_string(m_slot + 1));
}

void FakePart::init()
{
    log("init");
    // Marked as loaded before the scripted failure, so that a part whose init threw is still
    // released, and the release is journalled.
    setLoaded(true);
    if (scripts()[static_cast<size_t>(m_slot)].initThrows)
        R_raise("Scripted failure in part %d", m_slot + 1);
}

void FakePart::release()
{
    // A second release does nothing and leaves no entry, so the journal shows one release for each
    // load.
    if (!isLoaded())
        return;
    log("release");
    setLoaded(false);
}

bool FakePart::step()
{
    ++m_steps;
    log("step");
    const PartScript& script = scripts()[static_cast<size_t>(m_slot)];
    // Runs before the finish is judged and the script is held by reference, so a callback that
    // changes stepsToFinish affects this very step. With stepsToFinish at 3, the third step is the
    // one that returns true.
    if (script.onStep)
        script.onStep(m_owner, m_steps);
    return m_steps >= script.stepsToFinish;
}

void FakePart::restart()
{
    m_steps = 0;
    log("restart");
}

namespace {

// A factory is handed nothing but the owner, so the slot number is built into a separate function
// for each slot.
template <int Slot>
BaseElement* makeFake(DemoElement_Core& owner)
{
    return new FakePart(owner, Slot);
}

template <int... Slots>
void installFakes(DemoElement_Core& demo, std::integer_sequence<int, Slots...>)
{
    (demo.setPartFactory(static_cast<DemoElement_Core::Slot>(Slots), makeFake<Slots>), ...);
}

}  // namespace

void useFakeParts(DemoElement_Core& demo)
{
    installFakes(demo, std::make_integer_sequence<int, DemoElement_Core::SLOT_COUNT>());
}

DemoHarness::DemoHarness(double secondsPerRead) : clock(secondsPerRead)
{
    // A program folder of the test's own, so that what the parts write beside their data (the
    // keyframe caches) goes with it, not into the build's.
    programFolder = File->getTempFolder() + "demo_program_" + std::to_string(getpid());
    std::filesystem::create_directories(programFolder);
    const std::string archive = programFolder + "/quarzel.qza";
    std::filesystem::copy_file(bench.folder + "/quarzel.qza", archive, std::filesystem::copy_options::overwrite_existing);
    // The benchmark's own archive is closed before the copy is opened, so that data comes from the
    // test's folder.
    File->closeArchive();
    File->openArchive(archive.c_str());
    File->changeDirectory(programFolder.c_str());
    musicPath = programFolder + "/music.dat";
    std::ofstream(musicPath, std::ios::binary) << "A song the recording library plays.";
    bench.app().setExeFolder(programFolder);
    // The expected checksum is taken from the file just written, so the placeholder song matches
    // it. The stream above was a temporary and has already closed the file.
    bench.app().musicCrc = CQuarzelApp::fileCrc32(musicPath.c_str());
    // The document's own demo is replaced by one that talks to the recording library. The harness
    // keeps a pointer for the tests but does not delete it.
    delete bench.document().demoElement;
    demo = new DemoElement_Core(music);
    bench.document().demoElement = demo;
}

DemoHarness::~DemoHarness()
{
    // Leaves the folder before deleting it, so that later file access does not start from a
    // directory that is gone.
    File->changeDirectory(bench.folder.c_str());
    std::filesystem::remove_all(programFolder);
}

bool DemoHarness::start()
{
    bench.settings().demoSoundOff = 1;
    return startRun(bench.app(), CQuarzelApp::Demo);
}
