#include "KeyframeFixture.h"

#include "PictureWriters.h"
#include "Writer3DS.h"
#include "WriterQZS.h"

#include <filesystem>

std::vector<VueFrame> KeyframeFixture::frames()
{
    std::vector<VueFrame> frames(10);
    for (int f = 0; f < 10; ++f) {
        VueFrame& frame = frames[static_cast<size_t>(f)];
        M_Matrix3Template<float> turn;
        if (f)
            turn.setRotationZ(0.1f * static_cast<float>(f));
        frame.transforms.push_back({"Box", M_Matrix3Template<float>(),
                                    {BOX_PIVOT[0] + static_cast<float>(f), BOX_PIVOT[1], BOX_PIVOT[2]}});
        frame.transforms.push_back({"Lid", turn, {0, 0, 0}});
        frame.lights.push_back({"Omni01", {static_cast<float>(f), 0, 10}, 0.1f * static_cast<float>(f), 0.5f, 1.0f});
        frame.hasCamera = true;
        frame.camera = {{0, -20, 5}, {static_cast<float>(f), 0, 0}, 0, 35};
    }
    return frames;
}

KeyframeFixture::KeyframeFixture()
{
    m_driver.init();
    m_driver.setWindowMode(nullptr, 640, 480, nullptr);
    const SceneModel model = boxModel();
    m_folder.write("box.3ds", write3DS(model, {{"Omni01", {0, 0, 10}, 1, 1, 1}}));
    m_folder.write("box.qzs", writeQZS(model));
    m_folder.write("box.vue", writeVUE(frames()));
    std::filesystem::create_directories(m_folder.path() + "/textures");
    for (const auto& [name, colour] : {std::pair{"textures/paint.tga", G_Color(200, 30, 30)},
                                       std::pair{"textures/glass.tga", G_Color(40, 60, 200)}}) {
        G_Image image(8, 8);
        for (unsigned i = 0; i < 64; ++i)
            image.getPixels()[i] = colour;
        m_folder.write(name, writeTga(image, TgaLayout{.withAlpha = false}));
    }
}

KeyframeFixture::~KeyframeFixture()
{
    m_driver.restoreDisplayMode();
    m_driver.deinit();
}

std::string KeyframeFixture::objectBlock(const std::string& inside, const char* name)
{
    return std::string("[") + name + "]\n{\n" + inside + "}\n";
}

std::string KeyframeFixture::standardBlocks()
{
    return "[geometry] {\n3ds = box\n}\n"
           "[animation] {\nindex = 0\nvue = box\nfps = 10\nremovelights = FALSE\nremovecamera = FALSE\n}\n"
           "[animation] {\nindex = 1\nvue = box.vue\ninterpolation = none\nremovelights = FALSE\nremovecamera = FALSE\n}\n"
           "[animation] {\nindex = 2\nvue = box\nlooping = FALSE\nremovelights = FALSE\nremovecamera = FALSE\n}\n"
           "[materials] {\n[source] {\nqzs = box\ntextures = textures\\\n}\n[apply] {\nobject = *\n}\n}\n";
}

void KeyframeFixture::writeScript(const std::string& text, const char* file) const
{
    m_folder.write(file, text);
}
