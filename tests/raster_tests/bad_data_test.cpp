// Bad or missing data: a run ends with the engine's message in an error box, the folder and
// archive handling as they were, the test released, and the next run finds its own data. A
// picture too small for what is read from it, and a device without the texture format asked
// for, are refused before anything is read or dereferenced.
#include "RasterHarness.h"

#include "DataArchive.h"
#include "PictureWriters.h"
#include "RasterPictures.h"

#include "qe_core/P_Driver.h"
#include "qe_core/P_TextureCaps.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr unsigned kFillRateLow = 20, kTexture2MB = 5, kSixPixelList = 10;

// A program folder of its own whose archive holds the title screens' picture and font from the
// program's archive and the speed tests' pictures, without `left` and with `replaced` swapped
// for a small picture; the archive's path.
std::string writeArchive(const std::string& name, const std::string& left, const std::string& replaced = "")
{
    std::vector<ArchiveEntry> entries;
    for (const char* title : {"data/title01.jpg", "data/officina.tga", "data/officina.pcx"}) {
        size_t size = 0;
        auto* bytes = static_cast<const uint8_t*>(File->load(title, &size));
        entries.push_back({title, std::vector<uint8_t>(bytes, bytes + size)});
        R_File::free(const_cast<uint8_t*>(bytes));
    }
    for (const RasterPicture& picture : rasterPictures()) {
        if (picture.name == left) {
            // Its folder stays, with another file in it.
            entries.push_back({left + ".txt", {}});
            continue;
        }
        const G_Image small(128, 128);
        entries.push_back({picture.name, writeJpeg(picture.name == replaced ? small : picture.image, 90)});
    }
    const std::string folder = std::string(QZ_RASTER_OUT) + "/" + name;
    std::filesystem::create_directories(folder);
    writeDataArchive(folder + "/quarzel.qza", entries);
    return folder + "/quarzel.qza";
}

class BadData : public testing::Test {
protected:
    // The archive's names lie in its own folder, which becomes the current folder.
    void useArchive(const std::string& path)
    {
        File->openArchive(path.c_str());
        File->changeDirectory(std::filesystem::path(path).parent_path().c_str());
    }

    SteppingClock clock{0.05};
    RasterHarness harness;
};

TEST_F(BadData, AMissingPictureEndsTheRunAndTheNextRunFindsItsData)
{
    useArchive(writeArchive("without_map8", "data/fillrate/map8.jpg"));
    const std::string folder = File->getCurrentDirectory();

    EXPECT_TRUE(harness.run({kFillRateLow}));
    const std::vector<std::string> errors = harness.errorMessages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("map8.jpg"), std::string::npos) << errors[0];
    EXPECT_EQ(File->getCurrentDirectory(), folder);
    EXPECT_EQ(File->getArchiveHandling(), 1);
    EXPECT_FALSE(harness.element(kFillRateLow).isLoaded());
    EXPECT_EQ(harness.app().runState, CQuarzelApp::Idle);
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);  // the desktop is back
    EXPECT_EQ(harness.results().fillRateLow.value, 0.0f);

    EXPECT_TRUE(harness.run({kTexture2MB}));
    EXPECT_EQ(harness.errorMessages().size(), 1u);
    EXPECT_GT(harness.results().textureRates[0].value, 0.0f);
}

TEST_F(BadData, APictureTooSmallToReadFromIsRefusedByName)
{
    const struct {
        unsigned id;
        const char* picture;
    } cases[] = {{kTexture2MB, "data/texture/map1.jpg"}, {kSixPixelList, "data/npixel/map1.jpg"}};
    for (const auto& c : cases) {
        useArchive(writeArchive(std::string("small_") + std::to_string(c.id), "", c.picture));
        EXPECT_TRUE(harness.run({c.id}));
        const std::vector<std::string> errors = harness.errorMessages();
        ASSERT_FALSE(errors.empty()) << c.picture;
        EXPECT_NE(errors.back().find("map1.jpg is 128 x 128 pixels"), std::string::npos) << errors.back();
        EXPECT_FALSE(harness.element(c.id).isLoaded());
    }
}

TEST_F(BadData, ADeviceWithoutTheTextureFormatIsRefused)
{
    harness.startDisplay();
    P_TextureCaps& caps = *harness.driver()->getTextureCaps();
    P_TextureFormat* const largest = caps.maximumFormat;  // 32-bit colour asks for the largest
    caps.maximumFormat = nullptr;
    const std::string folder = File->getCurrentDirectory();
    BaseElement& texture = harness.element(kTexture2MB);
    try {
        texture.init();
        ADD_FAILURE() << "a missing format was accepted";
    } catch (R_Exception* e) {
        EXPECT_STREQ(e->getErrorMessage(), "The 3D accelerator offers no texture format for 32-bit textures");
    }
    caps.maximumFormat = largest;
    EXPECT_FALSE(texture.isLoaded());
    EXPECT_EQ(File->getCurrentDirectory(), folder);
}

}  // namespace
