#pragma once
// The pictures of the bump-mapping test (data/bumpmap). All of them come from one smooth height
// field: riveted panels around a raised plate with "QUARZEL" engraved in it, level where nothing
// is shaped, and no two neighbouring texels more than 63 apart.

#include <px_core/G_Image.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr unsigned BUMP_SIDE = 256;

// The height field, BUMP_SIDE x BUMP_SIDE, one byte per texel, rows top first.
std::vector<uint8_t> drawBumpHeights();

struct BumpPicture {
    std::string name;  // archived name
    G_Image image;
};

// bump1.jpg (grey h / 2), bump2.jpg (grey (1 - h) / 2: a level area sums with bump1 to one half),
// bump3.jpg (h in red), basetex.jpg (painted metal), envmap.jpg (a highlight on a dark field),
// light.jpg and a_light.jpg (the light sprite's glow and its round alpha), in this order.
std::vector<BumpPicture> bumpPictures();
