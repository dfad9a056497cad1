#pragma once
// The textures of the speed tests (fill rate, polygon throughput, texture speed and filtering),
// computed from formulas alone so that every build writes the same bytes. Each is 256 x 256 and
// carries detail down to single pixels, so that the filtering modes look different.

#include <px_core/G_Image.h>

#include <vector>

struct RasterPicture {
    const char* name;  // archived name
    G_Image image;
};

// data/fillrate/map8.jpg: dark enough that four layers added together stay below white.
G_Image drawFillrateMap();
// data/npixel/back.jpg: coloured tiles for the small polygons.
G_Image drawPolygonTiles();
// data/npixel/ball1.jpg: rings for the lens-distorted large polygons.
G_Image drawPolygonRings();
// data/npixel/map1.jpg: the smooth colours the plasma samples.
G_Image drawPlasmaSource();
// data/texture/map1.jpg: the picture every generated texture tints.
G_Image drawTextureSource();
// data/filtertest/map2.jpg: the tunnel's base layer (bricks).
G_Image drawTunnelBase();
// data/filtertest/map1.jpg: the tunnel's detail layer, repeated along the walls.
G_Image drawTunnelDetail();

// All of them under their archived names, in a fixed order.
std::vector<RasterPicture> rasterPictures();
