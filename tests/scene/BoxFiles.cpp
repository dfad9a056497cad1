/*
 * Builds one small scene in memory and writes it as mesh, material and motion files plus their
 * textures. The files only work together because they share names: the frames move "Box", "Lid"
 * and "Omni01", which boxModel() and the light handed to the 3DS writer also use.
 */
#include "BoxFiles.h"

#include "PictureWriters.h"
#include "Writer3DS.h"
#include "WriterQZS.h"

#include <filesystem>

std::vector<VueFrame> boxFrames()
{
    std::vector<VueFrame> frames(10);
    for (int f = 0; f < 10; ++f) {
        VueFrame& frame = frames[static_cast<size_t>(f)];
        M_Matrix3Template<float> turn;
        // Frame 0 keeps the matrix as constructed; frame 3 is turned by 0.3.
        if (f)
            turn.setRotationZ(0.1f * static_cast<float>(f));
        frame.transforms.push_back({"Box", M_Matrix3Template<float>(), {1.0f + static_cast<float>(f), 2.0f, 0.5f}});
        frame.transforms.push_back({"Lid", turn, {0, 0, 0}});
        frame.lights.push_back({"Omni01", {static_cast<float>(f), 0, 10}, 0.1f * static_cast<float>(f), 0.5f, 1.0f});
        frame.hasCamera = true;
        frame.camera = {{0, -20, 5}, {static_cast<float>(f), 0, 0}, 0, 35};
    }
    return frames;
}

void writeBoxFiles(const TempFolder& folder)
{
    const SceneModel model = boxModel();
    folder.write("box.3ds", write3DS(model, {{"Omni01", {0, 0, 10}, 1, 1, 1}}));
    folder.write("box.qzs", writeQZS(model));
    folder.write("box.vue", writeVUE(boxFrames()));
    // TempFolder::write opens a plain ofstream, which creates no folders, so this must come before
    // the pictures.
    std::filesystem::create_directories(folder.path() + "/textures");
    for (const auto& [name, colour] : {std::pair{"textures/paint.tga", G_Color(200, 30, 30)},
                                       std::pair{"textures/glass.tga", G_Color(40, 60, 200)}}) {
        G_Image image(8, 8);
        for (unsigned i = 0; i < 64; ++i)
            image.getPixels()[i] = colour;
        folder.write(name, writeTga(image, TgaLayout{.withAlpha = false}));
    }
}
