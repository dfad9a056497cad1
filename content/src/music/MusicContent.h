#pragma once
// The demo's music, "music.dat": a four-channel tracker module with synthesized instruments,
// 32 order positions, looping to position 0. Its sections meet the demo's synchronisation points:
// positions 0-8 (the intro) last 74.4 s, 9-13 (knot and feedback) 26.46 s, just under the
// 26.52 s those parts run, so the cubes find position 14 reached; 14-23 last 76.8 s; position 24
// opens with a crash where the forest wipes to the shadows.

#include <cstdint>
#include <vector>

std::vector<uint8_t> musicModule();
