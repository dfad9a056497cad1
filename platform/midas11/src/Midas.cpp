/*
 * Plays one module at a time through libopenmpt, on an SDL audio device or, with the no-sound
 * option set, silently against the R_Timer clock. All state sits in g_library. The calls go in the
 * order MIDASstartup, options, MIDASinit, loading, playing, and one made too early fails with an
 * error code. With a device, mixInto pulls the song on SDL's audio thread, so the playback is
 * changed under DeviceLock. Without one, followClock mixes into a throwaway buffer when a handle
 * is looked up or background play is switched.
 */
#include "midas11/Midas.h"

#include <yr_core/R_Timer.h>

#include <libopenmpt/libopenmpt.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Owns one libopenmpt song. The null check covers a record whose creation failed. Records live in
// unique_ptr, since a copy would destroy the song twice.
struct MIDASmoduleRecord {
    openmpt_module* song = nullptr;
    ~MIDASmoduleRecord()
    {
        if (song)
            openmpt_module_destroy(song);
    }
};

namespace {

constexpr int kOptionCount = 32;
constexpr int kDefaultMixRate = 44100;
constexpr int kMinMixRate = 8000;
constexpr int kMaxMixRate = 192000;
constexpr int kFullVolume = 64;
constexpr int kDeviceFrames = 1024;
constexpr size_t kDiscardFrames = 4096;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// The most one call mixes without a device: a longer stall (a program stopped in a debugger)
// would otherwise be mixed through in one go.
constexpr int64_t kMaxFollowedTime = 600 * kNanosecondsPerSecond;

struct Playback {
    MIDASmoduleRecord* module = nullptr;
    MIDASplayHandle handle = 0;
    float gain = 1.0f;
    // The song clock without a device: the clock reading last followed, and the time since
    // then not yet mixed, in nanoseconds times the mixing rate.
    int64_t followedAt = 0;
    int64_t pendingTime = 0;
};

// The flags started, initialised and background are successive stages; closeDevice clears the last
// two.
struct Library {
    bool started = false;
    bool audioSubsystem = false;
    bool initialised = false;
    bool background = false;
    std::array<int, kOptionCount> options{};
    SDL_AudioDeviceID device = 0;
    int mixRate = kDefaultMixRate;
    std::vector<std::unique_ptr<MIDASmoduleRecord>> modules;
    Playback playback;  // handle 0: nothing plays
    MIDASplayHandle lastHandle = 0;
    std::vector<float> discard;

    int lastError = MIDAS_OK;
    std::string lastReason;
    std::string message;
};

Library g_library;

const char* errorText(int code)
{
    switch (code) {
    case MIDAS_OK: return "No error";
    case MIDAS_ERROR_NOT_STARTED: return "Music library not started";
    case MIDAS_ERROR_NOT_INITIALISED: return "Music library not initialised";
    case MIDAS_ERROR_NO_AUDIO: return "No audio support";
    case MIDAS_ERROR_DEVICE: return "Unable to open the audio device";
    case MIDAS_ERROR_BAD_OPTION: return "Invalid option or option value";
    case MIDAS_ERROR_FILE: return "Unable to read the module file";
    case MIDAS_ERROR_MODULE: return "Not a playable module";
    case MIDAS_ERROR_BAD_HANDLE: return "Invalid module or playback handle";
    case MIDAS_ERROR_BAD_POSITION: return "Song position outside the order list";
    default: return "Unknown error";
    }
}

// Records the failure and returns false, so that a bool call can end with it. Without a reason it
// clears the old one.
bool fail(int code, std::string reason = {})
{
    g_library.lastError = code;
    g_library.lastReason = std::move(reason);
    return false;
}

bool succeed()
{
    g_library.lastError = MIDAS_OK;
    g_library.lastReason.clear();
    return true;
}

// Holds the audio thread off the playback while the caller changes or reads it.
class DeviceLock {
public:
    DeviceLock()
        : m_device(g_library.device)
    {
        if (m_device)
            SDL_LockAudioDevice(m_device);
    }
    ~DeviceLock()
    {
        if (m_device)
            SDL_UnlockAudioDevice(m_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

// SDL's audio callback. SDL holds the device lock around it, which is what DeviceLock waits on. It
// must fill the whole buffer: frames the song does not deliver, after its end or with nothing
// playing, become silence.
void mixInto(void*, Uint8* stream, int bytes)
{
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(float));
    const Playback& playback = g_library.playback;
    size_t mixed = 0;
    if (playback.handle)
        mixed = openmpt_module_read_interleaved_float_stereo(playback.module->song, g_library.mixRate, frames, out);
    for (size_t i = 0; i < 2 * mixed; ++i)
        out[i] *= playback.gain;
    std::fill(out + 2 * mixed, out + 2 * frames, 0.0f);
}

// Without a device, mixes the playing song forward by the time the clock moved since the last
// call. A clock that went back (a test clock swapped in or out) moves nothing.
void followClock()
{
    Playback& playback = g_library.playback;
    if (g_library.device || !playback.handle)
        return;
    const int64_t now = R_Timer::now();
    const int64_t elapsed = now - playback.followedAt;
    // Moved on before the early return, so that time spent with background play off, or a clock
    // set back, is dropped rather than caught up later.
    playback.followedAt = now;
    if (elapsed <= 0 || !g_library.background)
        return;
    // Multiplying by the rate before dividing keeps the fraction of a frame. At 44100 Hz, 1 ms
    // gives 44 frames and leaves 100,000,000 pending, so ten such calls yield 441 frames, not 440.
    // The cap also keeps the product within 64 bits: 600 s at 192000 Hz is about 1.15e17.
    playback.pendingTime += std::min(elapsed, kMaxFollowedTime) * g_library.mixRate;
    int64_t frames = playback.pendingTime / kNanosecondsPerSecond;
    playback.pendingTime %= kNanosecondsPerSecond;
    g_library.discard.resize(2 * kDiscardFrames);
    while (frames > 0) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(frames, kDiscardFrames));
        if (openmpt_module_read_interleaved_float_stereo(playback.module->song, g_library.mixRate, chunk,
                                                         g_library.discard.data()) == 0)
            break;  // a song played once has ended
        frames -= static_cast<int64_t>(chunk);
    }
}

// The playback a handle names, followed to the present; null (and the error set) for a handle
// that names none.
Playback* playbackOf(MIDASplayHandle handle)
{
    if (!g_library.started) {
        fail(MIDAS_ERROR_NOT_STARTED);
        return nullptr;
    }
    if (handle == 0 || handle != g_library.playback.handle) {
        fail(MIDAS_ERROR_BAD_HANDLE);
        return nullptr;
    }
    // Brings the song up to now first, so that a position is read from, or set on, the present
    // state and not that of the last call.
    followClock();
    return &g_library.playback;
}

void stopPlayback()
{
    // While the lock is held the audio thread is outside mixInto. Afterwards it sees handle 0 and
    // leaves the module alone, so callers may then alter or destroy the song.
    DeviceLock lock;
    g_library.playback = Playback{};
}

void closeDevice()
{
    // The device closes before its subsystem quits. The two are tracked apart, because opening the
    // device can fail after the subsystem came up.
    if (g_library.device) {
        SDL_CloseAudioDevice(g_library.device);
        g_library.device = 0;
    }
    if (g_library.audioSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_library.audioSubsystem = false;
    }
    g_library.initialised = false;
    g_library.background = false;
}

std::vector<char> readFile(const char* fileName, std::string& reason)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        reason = std::string(fileName) + ": cannot open";
        return {};
    }
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        reason = std::string(fileName) + ": read error";
    return bytes;
}

} // namespace

bool MIDASstartup()
{
    // Closes first, because the assignment below overwrites the device id and flags that
    // closeDevice needs. A second start is thus a restart that also drops the loaded modules.
    MIDASclose();
    if (SDL_GetNumAudioDrivers() <= 0)
        return fail(MIDAS_ERROR_NO_AUDIO, "SDL was built without audio drivers");
    g_library = Library{};
    g_library.options[MIDAS_OPTION_MIXRATE] = kDefaultMixRate;
    g_library.started = true;
    return succeed();
}

bool MIDASsetOption(int option, int value)
{
    if (!g_library.started)
        return fail(MIDAS_ERROR_NOT_STARTED);
    if (option <= 0 || option >= kOptionCount)
        return fail(MIDAS_ERROR_BAD_OPTION, "option " + std::to_string(option));
    if (option == MIDAS_OPTION_MIXRATE && (value < kMinMixRate || value > kMaxMixRate))
        return fail(MIDAS_ERROR_BAD_OPTION, "mixing rate " + std::to_string(value));
    // Only stored here; a change takes effect at the next MIDASinit, which reads the options.
    g_library.options[static_cast<size_t>(option)] = value;
    return succeed();
}

bool MIDASinit()
{
    if (!g_library.started)
        return fail(MIDAS_ERROR_NOT_STARTED);
    // A repeated call sets up the output anew: the playback ends and its handle dies, while loaded
    // modules stay. If it fails, the library is left started but not initialised.
    stopPlayback();
    closeDevice();
    g_library.mixRate = g_library.options[MIDAS_OPTION_MIXRATE];
    if (g_library.options[MIDAS_OPTION_NOSOUND] == 0) {
        // The audio system is brought up here, not at start-up, so that a device that cannot be
        // had (busy, or a driver that does not exist) fails the opening and a later try reads
        // the environment afresh.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return fail(MIDAS_ERROR_DEVICE, SDL_GetError());
        g_library.audioSubsystem = true;
        SDL_AudioSpec wanted{};
        wanted.freq = g_library.mixRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = kDeviceFrames;
        wanted.callback = mixInto;
        // Allowing no changes makes SDL convert to the hardware's format, so mixInto can count on
        // stereo floats at mixRate. The device opens paused and stays silent until
        // MIDASstartBackgroundPlay.
        g_library.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (g_library.device == 0) {
            // Copied before closeDevice, whose SDL calls may replace SDL's error text.
            const std::string reason = SDL_GetError();
            closeDevice();
            return fail(MIDAS_ERROR_DEVICE, reason);
        }
    }
    g_library.initialised = true;
    return succeed();
}

bool MIDASstartBackgroundPlay(uint32_t)
{
    if (!g_library.initialised)
        return fail(g_library.started ? MIDAS_ERROR_NOT_INITIALISED : MIDAS_ERROR_NOT_STARTED);
    followClock();  // the time while stopped is not played
    if (g_library.device)
        SDL_PauseAudioDevice(g_library.device, 0);
    g_library.background = true;
    return succeed();
}

bool MIDASstopBackgroundPlay()
{
    if (!g_library.initialised)
        return fail(g_library.started ? MIDAS_ERROR_NOT_INITIALISED : MIDAS_ERROR_NOT_STARTED);
    // Mixes the time up to now while background is still set; once the flag is cleared that time
    // would be dropped.
    followClock();
    if (g_library.device)
        SDL_PauseAudioDevice(g_library.device, 1);
    g_library.background = false;
    return succeed();
}

MIDASmodule MIDASloadModule(const char* fileName)
{
    if (!g_library.initialised) {
        fail(g_library.started ? MIDAS_ERROR_NOT_INITIALISED : MIDAS_ERROR_NOT_STARTED);
        return nullptr;
    }
    if (!fileName) {
        fail(MIDAS_ERROR_FILE, "no file name");
        return nullptr;
    }
    std::string reason;
    const std::vector<char> bytes = readFile(fileName, reason);
    if (!reason.empty()) {
        fail(MIDAS_ERROR_FILE, reason);
        return nullptr;
    }
    int error = OPENMPT_ERROR_OK;
    const char* errorMessage = nullptr;
    auto module = std::make_unique<MIDASmoduleRecord>();
    module->song = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                      openmpt_error_func_ignore, nullptr, &error, &errorMessage,
                                                      nullptr);
    if (!module->song) {
        fail(MIDAS_ERROR_MODULE, std::string(fileName) + (errorMessage ? std::string(": ") + errorMessage : ""));
        // The message belongs to libopenmpt's allocator, so both paths release it, here after fail
        // has its copy.
        openmpt_free_string(errorMessage);
        return nullptr;
    }
    openmpt_free_string(errorMessage);
    if (openmpt_module_get_num_orders(module->song) <= 0) {
        fail(MIDAS_ERROR_MODULE, std::string(fileName) + ": no song");
        return nullptr;
    }
    // The library owns the record. The caller's pointer survives growth of the vector, since only
    // the unique_ptrs move, and ends with MIDASfreeModule, MIDASclose or MIDASstartup.
    g_library.modules.push_back(std::move(module));
    succeed();
    return g_library.modules.back().get();
}

MIDASplayHandle MIDASplayModule(MIDASmodule module, bool loopSong)
{
    if (!g_library.initialised) {
        fail(g_library.started ? MIDAS_ERROR_NOT_INITIALISED : MIDAS_ERROR_NOT_STARTED);
        return 0;
    }
    // The pointer is compared with the loaded modules before it is dereferenced, so one that is
    // not among them gives an error.
    const auto known = std::find_if(g_library.modules.begin(), g_library.modules.end(),
                                    [module](const auto& loaded) { return loaded.get() == module; });
    if (!module || known == g_library.modules.end()) {
        fail(MIDAS_ERROR_BAD_HANDLE);
        return 0;
    }
    // One song plays at a time, so the old handle dies here. This also takes the audio thread off
    // the song, which may be the same one, before the unlocked calls below change it.
    stopPlayback();
    openmpt_module* song = module->song;
    openmpt_module_set_repeat_count(song, loopSong ? -1 : 0);
    openmpt_module_set_position_order_row(song, 0, 0);
    // Unheard without a device: the cheapest resampling keeps the song clock cheap.
    openmpt_module_set_render_param(song, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    g_library.device ? 0 : 1);
    Playback started;
    started.module = module;
    // 0 stands for no playback, so the counter skips it when it wraps.
    if (++g_library.lastHandle == 0)
        ++g_library.lastHandle;
    started.handle = g_library.lastHandle;
    started.followedAt = R_Timer::now();
    {
        DeviceLock lock;
        g_library.playback = started;
    }
    succeed();
    return started.handle;
}

bool MIDASsetPosition(MIDASplayHandle playHandle, int position)
{
    Playback* playback = playbackOf(playHandle);
    if (!playback)
        return false;
    openmpt_module* song = playback->module->song;
    DeviceLock lock;
    if (position < 0 || position >= openmpt_module_get_num_orders(song))
        return fail(MIDAS_ERROR_BAD_POSITION, "position " + std::to_string(position));
    openmpt_module_set_position_order_row(song, position, 0);
    return succeed();
}

bool MIDASgetPlayStatus(MIDASplayHandle playHandle, MIDASplayStatus* status)
{
    if (!status)
        return fail(MIDAS_ERROR_BAD_HANDLE, "no status record");
    Playback* playback = playbackOf(playHandle);
    if (!playback)
        return false;
    openmpt_module* song = playback->module->song;
    DeviceLock lock;
    *status = MIDASplayStatus{};
    // Negative values are raised to 0; a -1 would turn into 4294967295 as unsigned.
    status->position = static_cast<uint32_t>(std::max(0, openmpt_module_get_current_order(song)));
    status->pattern = static_cast<uint32_t>(std::max(0, openmpt_module_get_current_pattern(song)));
    status->row = static_cast<uint32_t>(std::max(0, openmpt_module_get_current_row(song)));
    return succeed();
}

bool MIDASsetMusicVolume(MIDASplayHandle playHandle, unsigned volume)
{
    Playback* playback = playbackOf(playHandle);
    if (!playback)
        return false;
    DeviceLock lock;
    // Volumes run from 0 to 64: 32 gives a gain of 0.5, and 100 is cut to 64, which gives 1.0. The
    // gain belongs to this playback; the next one starts at full volume.
    playback->gain = static_cast<float>(std::min<unsigned>(volume, kFullVolume)) / kFullVolume;
    return succeed();
}

bool MIDASstopModule(MIDASplayHandle playHandle)
{
    if (!playbackOf(playHandle))
        return false;
    stopPlayback();
    return succeed();
}

bool MIDASfreeModule(MIDASmodule module)
{
    if (!g_library.started)
        return fail(MIDAS_ERROR_NOT_STARTED);
    const auto known = std::find_if(g_library.modules.begin(), g_library.modules.end(),
                                    [module](const auto& loaded) { return loaded.get() == module; });
    if (!module || known == g_library.modules.end())
        return fail(MIDAS_ERROR_BAD_HANDLE);
    // The playback must let go before the record is destroyed, or the audio thread would read a
    // dead song.
    if (g_library.playback.module == module)
        stopPlayback();
    g_library.modules.erase(known);
    return succeed();
}

// May be called at any stage, even before MIDASstartup. Playback stops and the device closes
// before the modules are destroyed. As a success it also clears the last error.
bool MIDASclose()
{
    stopPlayback();
    closeDevice();
    g_library.modules.clear();
    g_library.started = false;
    return succeed();
}

int MIDASgetLastError()
{
    return g_library.lastError;
}

// The reason is added only for the code of the latest failure, as in "Invalid option or option
// value: option 40". The next call rewrites the shared string, so a caller that needs the text
// longer must copy it.
const char* MIDASgetErrorMessage(int errorCode)
{
    g_library.message = errorText(errorCode);
    if (errorCode == g_library.lastError && !g_library.lastReason.empty())
        g_library.message += ": " + g_library.lastReason;
    return g_library.message.c_str();
}
