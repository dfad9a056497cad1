#pragma once
// Four-channel tracker modules in the classic "M.K." layout: 31 sample slots of signed 8-bit
// sound, 64-row patterns of four channels, an order list of up to 128 positions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TrackerSample {
    std::string name;           // up to 22 characters
    std::vector<int8_t> sound;  // even length, at most 128 KiB
    uint8_t volume = 64;        // 0..64
    // In bytes, both even; a loop length of 0 plays the sound once.
    size_t loopStart = 0;
    size_t loopLength = 0;
};

struct TrackerCell {
    static constexpr int kNoNote = -1;
    int note = kNoNote;  // 0 = C-1 .. 35 = B-3
    int sample = 0;      // 1..31; 0 keeps the channel's sample
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct TrackerPattern {
    static constexpr int kRows = 64;
    static constexpr int kChannels = 4;
    std::array<std::array<TrackerCell, kChannels>, kRows> rows{};
};

struct TrackerModule {
    std::string title;  // up to 20 characters
    std::vector<TrackerSample> samples;    // slot 1 first, at most 31
    std::vector<TrackerPattern> patterns;  // at most 64
    std::vector<uint8_t> orders;           // 1..128 pattern numbers
};

// The file's bytes. Throws std::invalid_argument for what the layout cannot hold.
std::vector<uint8_t> writeTrackerModule(const TrackerModule& module);
