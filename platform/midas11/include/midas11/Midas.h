#pragma once
// The music library: plays one tracker module at a time in the background, reports its song
// position and takes a music volume. Modules are read by libopenmpt and played through an SDL
// audio device.
//
// Without a device (option MIDAS_OPTION_NOSOUND) the song still plays: every call that touches a
// playback first mixes the module forward, into a discarded buffer, by the time the program's
// clock (R_Timer) moved since the previous call. So the position advances in real time, and under
// a test clock as the test moves it.
//
// One thread calls these; with a device the mixing runs on SDL's audio thread, and every call
// that touches a playing module takes the device lock.
//
// Results: true (1) on success. A failing call leaves MIDASgetLastError set, and
// MIDASgetErrorMessage gives its text (with SDL's or the reader's reason where there is one).

#include <cstdint>

struct MIDASmoduleRecord;
// A loaded module; null when loading failed.
using MIDASmodule = MIDASmoduleRecord*;
// A playback of a module; 0 is no playback.
using MIDASplayHandle = uint32_t;

enum MIDASoption : int {
    MIDAS_OPTION_MIXRATE = 1,   // mixing rate in Hz, 8000..192000 (44100 unless set)
    MIDAS_OPTION_NOSOUND = 13,  // non-zero: open no device; the song clock follows R_Timer
    // Any other option number between 1 and 31 is accepted and kept; it changes nothing.
};

enum MIDASerror : int {
    MIDAS_OK = 0,
    MIDAS_ERROR_NOT_STARTED,       // MIDASstartup has not been called (or MIDASclose has)
    MIDAS_ERROR_NOT_INITIALISED,   // MIDASinit has not succeeded
    MIDAS_ERROR_NO_AUDIO,          // SDL has no audio support
    MIDAS_ERROR_DEVICE,            // the audio system or device could not be opened
    MIDAS_ERROR_BAD_OPTION,        // unknown option number or a value out of range
    MIDAS_ERROR_FILE,              // the module file could not be read
    MIDAS_ERROR_MODULE,            // the file is no module that can be played
    MIDAS_ERROR_BAD_HANDLE,        // no such module or playback (stopped, freed, or never made)
    MIDAS_ERROR_BAD_POSITION,      // song position outside the module's order list
};

// The play status of a playback: five 32-bit fields.
struct MIDASplayStatus {
    uint32_t position;  // order position in the song
    uint32_t pattern;   // pattern played at that position
    uint32_t row;       // row in the pattern
    uint32_t reserved[2];  // always 0
};

// Starts the library afresh (closing whatever an earlier start left open) with every option at
// its default. False when SDL has no audio support at all.
bool MIDASstartup();
bool MIDASsetOption(int option, int value);
// Opens the stereo output device at the mixing rate, or none with MIDAS_OPTION_NOSOUND.
bool MIDASinit();
// Starts mixing (the device runs, the song clock follows time); the rate is the library's choice,
// 0 asks for the default.
bool MIDASstartBackgroundPlay(uint32_t pollRate);
// Reads a module file (any format libopenmpt reads).
MIDASmodule MIDASloadModule(const char* fileName);
// Plays the module from order position 0 at volume 64, looping the song when `loopSong` is set.
// A playback already running (of any module) is stopped first.
MIDASplayHandle MIDASplayModule(MIDASmodule module, bool loopSong);
// Jumps to row 0 of the order position; MIDASgetPlayStatus reports it at once.
bool MIDASsetPosition(MIDASplayHandle playHandle, int position);
bool MIDASgetPlayStatus(MIDASplayHandle playHandle, MIDASplayStatus* status);
// Volume 0..64 (larger values play at 64).
bool MIDASsetMusicVolume(MIDASplayHandle playHandle, unsigned volume);
bool MIDASstopModule(MIDASplayHandle playHandle);
// Stops the module's playback when it plays, then frees it.
bool MIDASfreeModule(MIDASmodule module);
bool MIDASstopBackgroundPlay();
// Stops playback, frees every module still loaded, closes the device. Safe at any state.
bool MIDASclose();
int MIDASgetLastError();
// The text of an error code; for the last error it carries the reason that came with it.
const char* MIDASgetErrorMessage(int errorCode);
