#pragma once
// The demo's own pictures: the swipe mask, the intro's logos and title logos, the feedback
// part's blend pictures and the credits, drawn with QPainter. Deterministic like the rest of
// the data set.

#include <cstdint>
#include <string>
#include <vector>

struct DemoPicture {
    std::string name;  // archived name
    std::vector<uint8_t> bytes;
};

// data/demo/forest_swipe.jpg, data/intro/gfx/{korvanta,oem,kel-vo,logo1,logo2}.pcx with the
// logos' a_*.pcx alpha pictures, data/demo/effect1/blend.jpg and blend2.jpg,
// data/demo/credits/credits.pcx with a_credits.pcx.
std::vector<DemoPicture> demoPictures();

// The credits picture's size: 512 wide, six 256-row tiles tall.
constexpr unsigned CREDITS_WIDTH = 512;
constexpr unsigned CREDITS_HEIGHT = 1536;
