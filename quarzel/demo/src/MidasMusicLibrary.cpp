/*
 * Passes the music interface's calls on to MIDAS, converting handles, flags and status on the way.
 * It keeps no state and checks no order, so starting up, setting options and initialising in the
 * right sequence is up to the caller.
 */
#include "quarzel_demo/MusicLibrary.h"

#include "midas11/Midas.h"

// The program's music: midas11. Its module handle is a pointer, carried in the demo's handle.
namespace {

MIDASmodule moduleOf(MusicLibrary::Handle handle)
{
    // A module handle is a pointer stored as a number, so only values that came from loadModule
    // may be passed here.
    return reinterpret_cast<MIDASmodule>(handle);
}

MIDASplayHandle playbackOf(MusicLibrary::Handle handle)
{
    return static_cast<MIDASplayHandle>(handle);
}

class MidasMusicLibrary : public MusicLibrary {
public:
    int startup() override { return MIDASstartup() ? 1 : 0; }
    void setOption(int option, int value) override { MIDASsetOption(option, value); }
    int init() override { return MIDASinit() ? 1 : 0; }
    void startBackgroundPlay(int rate) override { MIDASstartBackgroundPlay(static_cast<uint32_t>(rate)); }
    Handle loadModule(const char* path) override { return reinterpret_cast<Handle>(MIDASloadModule(path)); }
    Handle playModule(Handle module, int loopSong) override
    {
        // The result is a play handle, not a module handle. Both share the type Handle, so the
        // compiler won't notice if stopModule, which needs the first, is given the second.
        return MIDASplayModule(moduleOf(module), loopSong != 0);
    }
    void setPosition(Handle playHandle, int position) override { MIDASsetPosition(playbackOf(playHandle), position); }
    void getPlayStatus(Handle playHandle, PlayStatus& status) override
    {
        MIDASplayStatus read{};
        MIDASgetPlayStatus(playbackOf(playHandle), &read);
        // Copied field by field, with the first two reserved values passed on as they are.
        status = {read.position, read.pattern, read.row, read.reserved[0], read.reserved[1]};
    }
    void setMusicVolume(Handle playHandle, unsigned volume) override
    {
        MIDASsetMusicVolume(playbackOf(playHandle), volume);
    }
    void stopModule(Handle playHandle) override { MIDASstopModule(playbackOf(playHandle)); }
    void freeModule(Handle module) override { MIDASfreeModule(moduleOf(module)); }
    void stopBackgroundPlay() override { MIDASstopBackgroundPlay(); }
    void close() override { MIDASclose(); }
    const char* lastErrorMessage() override { return MIDASgetErrorMessage(MIDASgetLastError()); }
};

}  // namespace

MusicLibrary& programMusicLibrary()
{
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static MidasMusicLibrary library;
    return library;
}
