/*
 * Starts a null driver in a window mode and then fills the temporary folder with the box files,
 * anew for each test. A test nests standardBlocks() or its own blocks in objectBlock() and saves
 * the text with writeScript().
 */
#include "KeyframeFixture.h"

#include "BoxFiles.h"

KeyframeFixture::KeyframeFixture()
{
    m_driver.init();
    m_driver.setWindowMode(nullptr, 640, 480, nullptr);
    writeBoxFiles(m_folder);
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
    // Slots 0 and 2 name the motion file without its extension, slot 1 with it.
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
