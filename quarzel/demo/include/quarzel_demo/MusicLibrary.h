#pragma once
// The music library as the demo sees it: the calls it makes, one for one, in the library's
// terms. The program's build plays through midas11; tests put a recording library in its place.

#include <cstdint>

class MusicLibrary {
public:
    // Handles are the library's; 0 is none.
    using Handle = uintptr_t;
    // What the play status reports; the demo reads the song position only.
    struct PlayStatus {
        uint32_t position = 0;
        uint32_t pattern = 0;
        uint32_t row = 0;
        uint32_t syncInfo = 0;
        uint32_t songLoopCount = 0;
    };
    enum Option : int { OPTION_MIX_RATE = 1, OPTION_OUTPUT_MODE = 2, OPTION_MIX_BUFFER = 11, OPTION_NO_SOUND = 13 };

    virtual ~MusicLibrary();

    // 1 on success, like the library's own results.
    virtual int startup() = 0;
    virtual void setOption(int option, int value) = 0;
    virtual int init() = 0;
    virtual void startBackgroundPlay(int rate) = 0;
    virtual Handle loadModule(const char* path) = 0;
    // loopSong 1: the song starts over after its last order.
    virtual Handle playModule(Handle module, int loopSong) = 0;
    virtual void setPosition(Handle playHandle, int position) = 0;
    virtual void getPlayStatus(Handle playHandle, PlayStatus& status) = 0;
    // 0 to 64.
    virtual void setMusicVolume(Handle playHandle, unsigned volume) = 0;
    virtual void stopModule(Handle playHandle) = 0;
    virtual void freeModule(Handle module) = 0;
    virtual void stopBackgroundPlay() = 0;
    virtual void close() = 0;
    // The library's text for its last error.
    virtual const char* lastErrorMessage() = 0;
};

// The program's library: midas11.
MusicLibrary& programMusicLibrary();
