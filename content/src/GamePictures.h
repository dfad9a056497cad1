#pragma once
// The pictures of the game scenes' head-up displays and of the image-quality test: fonts (a
// colour TGA and a grey PCX of coverage each), the race's dial, gauge and banner sheet, the
// walker's ammunition, health and heartbeat pictures, and the quality test's patterns.

#include "DataArchive.h"

#include <vector>

std::vector<ArchiveEntry> gamePictures();
