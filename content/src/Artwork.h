#pragma once
// The data set's own pictures, drawn with QPainter. Every function is deterministic: no time,
// no random source beyond a fixed seed, fonts from the system's fixed font set.

#include <px_core/G_Image.h>

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

// The picture in G_Image's pixel order.
G_Image toImage(const QImage& source);

// Start-up splash, 400 x 300, 32-bit: the alpha drives its fade-in. The band behind the pasted
// processor logo has the logos' own background colour, so a logo blends in.
G_Image drawSplash();

// Processor badge pasted onto the splash at column 3, row 70 (112 x 40, opaque).
G_Image drawCpuLogo(const std::string& name, uint32_t accent);

// Title picture of the tests (640 x 480). Labels and a bar track sit where the title screen
// draws its text lines; the batch label lies inside the area blanked outside batch runs.
G_Image drawTestTitle();

// Title picture of the demo (640 x 480).
G_Image drawDemoTitle();

// The title font: a 16 x 16 grid of 32 x 32 cells in the layout that content/README.md
// describes (ink from column 1, advance = rightmost inked column + 1, the grave accent 0x60 a
// bar segment over the whole cell width). `colour` holds the glyph colours (24-bit TGA), `alpha`
// one coverage byte per pixel (8-bit PCX with a grey-ramp palette, index = alpha).
struct FontSheet {
    G_Image colour;
    std::vector<uint8_t> alpha;
};
FontSheet drawTitleFont();
// The coverage (0 to 255, rows top-down) of a 16 x 16 grid of `cell`-pixel cells holding the
// Latin-1 glyphs of the font family at that pixel size, each from column 1 of its cell and
// clipped to it, on the baseline `baseline` pixels below the cell's top.
std::vector<uint8_t> drawGlyphCoverage(const char* family, int pixelSize, int weight, unsigned cell, int baseline);

constexpr unsigned FONT_CELL = 32;
constexpr unsigned FONT_GRID = 16;
// The title font: glyph size (its baseline lies at the face's ascent below the cell's top) and
// the rows of its bar segment.
constexpr int TITLE_FONT_PIXELS = 16;
constexpr unsigned TITLE_BAR_ROWS = 16;

// The about box's picture (240 x 160): the crystal and the wordmark on the backdrop.
G_Image drawAboutPicture();

// The pictures of the program's windows, by resource name ("icon128", "toolbar_new", ...),
// written as PNG into the program's built-in resources.
struct UiPicture {
    std::string name;
    QImage image;
};
std::vector<UiPicture> drawUiPictures();
