// The music library over the data set's module: playback under SDL's dummy driver and, without
// a device, under the program clock; jumps, volume (measured in what the disk driver writes),
// failures and what they leave behind.
#include "MusicContent.h"

#include <midas11/Midas.h>
#include <yr_core/R_Timer.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A private folder for one test. The path is fixed at construction, and the destructor removes the
// folder with whatever the test or the disk driver wrote into it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qz-midas-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw when the removal fails; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// An existing file is replaced, and an empty vector leaves an empty file. The stream closes on
// return, so the bytes are in place before a caller loads the path.
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string lastMessage()
{
    return MIDASgetErrorMessage(MIDASgetLastError());
}

// Each test gets its own fixture object, and so its own folder and module file. TearDown closes
// the library while the folder still exists, because members are destroyed only afterwards.
class MusicLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This replaces any driver already in the environment, including the disk driver that
        // mixedThroughDisk leaves set for the rest of the process.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        music = folder.path / "music.dat";
        writeBytes(music, musicModule());
    }
    void TearDown() override { MIDASclose(); }

    // The set-up the demo makes, with or without sound.
    void open(bool sound)
    {
        // The order matters: options are refused before MIDASstartup, and modules before
        // MIDASinit. A failed ASSERT returns from this helper only, so the calling test goes on,
        // with module possibly still null.
        ASSERT_TRUE(MIDASstartup());
        MIDASsetOption(MIDAS_OPTION_MIXRATE, 44100);
        MIDASsetOption(2, 10);
        MIDASsetOption(11, 1);
        if (!sound)
            MIDASsetOption(MIDAS_OPTION_NOSOUND, 1);
        ASSERT_TRUE(MIDASinit()) << lastMessage();
        ASSERT_TRUE(MIDASstartBackgroundPlay(0));
        module = MIDASloadModule(music.c_str());
        ASSERT_NE(module, nullptr) << lastMessage();
    }

    // A failed read is recorded without ending the test, and the zeroed structure is returned, so
    // a caller expecting position 0 still shows the failure through this check.
    MIDASplayStatus status(MIDASplayHandle handle)
    {
        MIDASplayStatus read{};
        EXPECT_TRUE(MIDASgetPlayStatus(handle, &read)) << lastMessage();
        return read;
    }

    TempFolder folder;
    fs::path music;
    MIDASmodule module = nullptr;
};

TEST_F(MusicLibrary, PlaysUnderTheDummyDriverInRealTime)
{
    open(true);
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    ASSERT_NE(handle, 0u);
    const MIDASplayStatus start = status(handle);
    EXPECT_EQ(start.position, 0u);
    EXPECT_EQ(start.pattern, 0u);
    EXPECT_EQ(start.reserved[0], 0u);
    EXPECT_EQ(start.reserved[1], 0u);
    // Rows of the intro last 0.129 s; the dummy device paces its mixing in real time (and falls
    // behind it when the machine is busy).
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const MIDASplayStatus later = status(handle);
    // The time is taken after the status, so a delay between the two only loosens the upper bound
    // on the row below.
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(later.row, 1u);
    // After 8 s or more the position and the upper bound go unchecked, so a stalled machine does
    // not fail the test. For a wait of 0.7 s the bound is 0.7 / 0.129 = 5.4, cut to 5, plus 1: row
    // 6 at most.
    if (waited.count() < 8.0) {
        EXPECT_EQ(later.position, 0u);
        EXPECT_LE(later.row, static_cast<unsigned>(waited.count() / 0.129) + 1);
    }

    ASSERT_TRUE(MIDASsetPosition(handle, 9));
    const MIDASplayStatus jumped = status(handle);
    EXPECT_EQ(jumped.position, 9u);
    EXPECT_EQ(jumped.pattern, 9u);
    // The device keeps mixing between the jump and the read, so row 1 is accepted as well as row
    // 0.
    EXPECT_LT(jumped.row, 2u);
}

TEST_F(MusicLibrary, WithoutSoundTheSongFollowsTheProgramClock)
{
    // Under this clock the song moves only by what advance adds, which is why exact rows can be
    // expected here and only bounds in the tests that sleep.
    R_ManualClock clock;
    open(false);
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(status(handle).row, 0u);

    clock.advance(0.7);
    EXPECT_EQ(status(handle).row, 5u);  // 0.7 s at 0.129 s a row
    // The advances add up, so the three position checks fall at 74.7, 100.7 and 102.3 s from the
    // start. The last two lie on either side of the start of position 14.
    clock.advance(74.0);
    EXPECT_EQ(status(handle).position, 9u);
    clock.advance(26.0);
    EXPECT_EQ(status(handle).position, 13u);
    clock.advance(1.6);
    EXPECT_EQ(status(handle).position, 14u);

    ASSERT_TRUE(MIDASsetPosition(handle, 24));
    EXPECT_EQ(status(handle).position, 24u);
    EXPECT_EQ(status(handle).row, 0u);

    // Stopped in the background, the song stands still whatever the clock does.
    ASSERT_TRUE(MIDASstopBackgroundPlay());
    clock.advance(30.0);
    EXPECT_EQ(status(handle).position, 24u);
    EXPECT_EQ(status(handle).row, 0u);
    ASSERT_TRUE(MIDASstartBackgroundPlay(0));
    // Only these 8.3 s count. Had the 30 s of standstill been made up on the restart, the song
    // would be 38.3 s past the start of position 24.
    clock.advance(8.3);
    EXPECT_EQ(status(handle).position, 25u);

    // The song loops: past its last position it plays position 0 again.
    clock.advance(135.0);
    // The song is now 8.3 + 135.0 = 143.3 s past the start of position 24. That must fall after
    // the wrap but before position 0 ends.
    EXPECT_EQ(status(handle).position, 0u);
}

TEST_F(MusicLibrary, WithoutSoundTheSongAlsoRunsInRealTime)
{
    open(false);
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Four rows take 0.516 s, which leaves some slack in the 0.7 s. There is no upper bound, since
    // the sleep may last longer than asked.
    EXPECT_GE(status(handle).row, 4u);
}

TEST_F(MusicLibrary, PlayingAgainStartsFromTheTopAndStopsTheEarlierPlayback)
{
    R_ManualClock clock;
    open(false);
    const MIDASplayHandle first = MIDASplayModule(module, true);
    clock.advance(20.0);
    EXPECT_EQ(status(first).position, 2u);
    const MIDASplayHandle second = MIDASplayModule(module, true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(status(second).position, 0u);
    EXPECT_EQ(status(second).row, 0u);

    MIDASplayStatus unchanged{};
    EXPECT_FALSE(MIDASgetPlayStatus(first, &unchanged));
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_BAD_HANDLE);
    EXPECT_FALSE(MIDASsetPosition(first, 3));
    // The refused jump on the old handle must not move the playback that replaced it, though both
    // came from the same module.
    EXPECT_EQ(status(second).position, 0u);
}

// Each run mixes the song from its start into the disk driver's file as fast as it can. The
// file begins with the silence written while the device waited to be started.
std::vector<float> mixedThroughDisk(const fs::path& music, const fs::path& output, unsigned volume)
{
    // The driver reads these variables when the device is opened, so they are set before
    // MIDASinit.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    EXPECT_TRUE(MIDASstartup());
    EXPECT_TRUE(MIDASinit()) << lastMessage();
    const MIDASmodule module = MIDASloadModule(music.c_str());
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    EXPECT_TRUE(MIDASsetMusicVolume(handle, volume));
    // Mixing starts last, once the volume is set, so no part of the song reaches the file at
    // another volume.
    EXPECT_TRUE(MIDASstartBackgroundPlay(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The library is closed before the file is read, so nothing is still being written, and the
    // next run starts afresh.
    MIDASclose();

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    // The division drops an incomplete sample at the end: 10 bytes give 2 floats, and the copy
    // below takes only 8 bytes.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)),
              reinterpret_cast<char*>(samples.data()));
    // The length of the leading silence varies from run to run. Cutting it lines the runs up on
    // their first sounding sample; a run at volume 0 has none and comes back empty.
    const auto sound = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    return std::vector<float>(sound, samples.end());
}

TEST_F(MusicLibrary, VolumeScalesTheMixedSound)
{
    // The runs differ in length, so only their first 44100 samples are compared, and each must
    // have at least that many.
    constexpr size_t kCompared = 2 * 22050;
    const std::vector<float> full = mixedThroughDisk(music, folder.path / "full.raw", 64);
    ASSERT_GE(full.size(), kCompared);
    const std::vector<float> above = mixedThroughDisk(music, folder.path / "above.raw", 200);
    const std::vector<float> half = mixedThroughDisk(music, folder.path / "half.raw", 32);
    ASSERT_GE(above.size(), kCompared);
    ASSERT_GE(half.size(), kCompared);
    for (size_t i = 0; i < kCompared; ++i) {
        // A volume of 200 has to sound exactly like 64. Halving a float is exact too, so neither
        // check needs a tolerance, and ASSERT stops at the first sample that differs.
        ASSERT_EQ(above[i], full[i]) << i;
        ASSERT_EQ(half[i], full[i] * 0.5f) << i;
    }
    EXPECT_TRUE(mixedThroughDisk(music, folder.path / "silent.raw", 0).empty());
}

// A failed MIDASinit leaves the library started but not initialised: loading is refused, yet
// MIDASinit can be called again without another MIDASstartup.
TEST_F(MusicLibrary, AnAudioDriverThatDoesNotExistFailsInitAndALaterInitWorks)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(MIDASstartup());
    EXPECT_FALSE(MIDASinit());
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_DEVICE);
    EXPECT_NE(lastMessage().find("no-such-driver"), std::string::npos) << lastMessage();
    EXPECT_EQ(MIDASloadModule(music.c_str()), nullptr);
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_NOT_INITIALISED);

    // Tried again on the same start, and after closing and starting afresh.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(MIDASinit()) << lastMessage();
    EXPECT_TRUE(MIDASclose());
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(MIDASstartup());
    EXPECT_FALSE(MIDASinit());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // open calls MIDASstartup again with no close after the failed init, so that path has to work
    // as well.
    open(true);
    EXPECT_NE(MIDASplayModule(module, true), 0u);
}

TEST_F(MusicLibrary, AStartOverAnOpenLibraryClosesWhatItHeld)
{
    open(true);
    const MIDASplayHandle handle = MIDASplayModule(module, true);
    ASSERT_TRUE(MIDASstartup());
    // Both the playback handle and the module died with the second start, and using them must be
    // refused, not act on released objects.
    EXPECT_FALSE(MIDASstopModule(handle));
    EXPECT_FALSE(MIDASfreeModule(module));
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_BAD_HANDLE);
    EXPECT_TRUE(MIDASclose());
    // Closing with nothing open also succeeds, which TearDown relies on after tests that closed
    // the library themselves.
    EXPECT_TRUE(MIDASclose());
    open(true);
    EXPECT_NE(MIDASplayModule(module, true), 0u);
}

TEST_F(MusicLibrary, BadFilesHandlesAndPositionsAreRefused)
{
    EXPECT_FALSE(MIDASsetOption(MIDAS_OPTION_MIXRATE, 44100));
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_NOT_STARTED);
    open(false);

    const std::vector<uint8_t> whole = musicModule();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int error;
    } files[] = {
        {"empty.dat", {}, MIDAS_ERROR_MODULE},
        {"text.dat", {'n', 'o', ' ', 'm', 'u', 's', 'i', 'c'}, MIDAS_ERROR_MODULE},
        {"header.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 600), MIDAS_ERROR_MODULE},
    };
    for (const auto& file : files) {
        writeBytes(folder.path / file.name, file.bytes);
        // These failed loads must leave the module loaded by open usable, since it is played
        // further down.
        EXPECT_EQ(MIDASloadModule((folder.path / file.name).c_str()), nullptr) << file.name;
        EXPECT_EQ(MIDASgetLastError(), file.error) << file.name << ": " << lastMessage();
    }
    EXPECT_EQ(MIDASloadModule((folder.path / "missing.dat").c_str()), nullptr);
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_FILE);
    EXPECT_NE(lastMessage().find("missing.dat"), std::string::npos);
    EXPECT_EQ(MIDASloadModule(nullptr), nullptr);

    EXPECT_FALSE(MIDASsetOption(MIDAS_OPTION_MIXRATE, 100));
    EXPECT_FALSE(MIDASsetOption(99, 1));
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_BAD_OPTION);

    const MIDASplayHandle handle = MIDASplayModule(module, true);
    for (int position : {-1, 41, 1000}) {
        EXPECT_FALSE(MIDASsetPosition(handle, position)) << position;
        EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_BAD_POSITION);
    }
    EXPECT_FALSE(MIDASgetPlayStatus(handle, nullptr));
    // 0 is what MIDASplayModule returns on failure, so it must not pass as a handle; handle + 1
    // was not handed out.
    EXPECT_FALSE(MIDASsetMusicVolume(0, 64));
    EXPECT_FALSE(MIDASsetMusicVolume(handle + 1, 64));
    EXPECT_EQ(MIDASgetLastError(), MIDAS_ERROR_BAD_HANDLE);
    EXPECT_EQ(MIDASplayModule(nullptr, true), 0u);

    // Freeing a playing module stops its playback; the handles are dead after.
    EXPECT_TRUE(MIDASfreeModule(module));
    EXPECT_FALSE(MIDASstopModule(handle));
    EXPECT_EQ(MIDASplayModule(module, true), 0u);
    EXPECT_FALSE(MIDASfreeModule(module));
}

} // namespace
