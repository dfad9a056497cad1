#pragma once
// The box model's files in a folder: box.3ds (with the light "Omni01") and box.qzs, textures/
// paint.tga and glass.tga, and box.vue: ten frames of Box sliding along x from its pivot
// (1, 2, 0.5), Lid turning about z by 0.1 per frame, the light and a camera looking at (f, 0, 0)
// from (0, -20, 5) (3D Studio axes).

#include "SceneFixtures.h"
#include "WriterVUE.h"

std::vector<VueFrame> boxFrames();
void writeBoxFiles(const TempFolder& folder);
