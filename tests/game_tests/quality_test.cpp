// The image-quality tests through the run state machine of a headless benchmark, on the on-board
// accelerator and on the software driver: the picture files (names, header, length, the stamp
// recomputed from the file, the label), the project's picture lists; and the picture helpers on
// their own.
#include "RasterHarness.h"

#include "quarzel_tests/Element_QualityTest.h"
#include "quarzel_tests/QualityPictures.h"

#include "px_core/G_Image.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kLineRows = 16;  // each label line's band of the strip

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct BmpFile {
    unsigned width = 0, height = 0;
    size_t length = 0;
    G_Image image;
};

// Reads a 24-bit picture file as the quality test writes it, checking its header on the way.
BmpFile readBmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    BmpFile file;
    file.length = b.size();
    EXPECT_GE(b.size(), 54u) << path;
    if (b.size() < 54)
        return file;
    file.width = le32(b, 18);
    file.height = le32(b, 22);
    const uint32_t imageSize = file.width * file.height * 3;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
    EXPECT_EQ(le32(b, 2), 54 + imageSize);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), imageSize);
    EXPECT_EQ(le32(b, 38), 4619u);
    EXPECT_EQ(le32(b, 42), 4619u);
    EXPECT_EQ(le32(b, 46), 0u);
    EXPECT_EQ(le32(b, 50), 0u);
    EXPECT_EQ(b.size(), 54 + imageSize);
    if (b.size() != 54 + imageSize)
        return file;
    file.image = G_Image(file.width, file.height);
    for (unsigned y = 0; y < file.height; ++y)
        for (unsigned x = 0; x < file.width; ++x) {
            const size_t at = 54 + (size_t{file.height - 1 - y} * file.width + x) * 3;
            file.image.pixel(x, y) = G_Color(b[at + 2], b[at + 1], b[at], 255);
        }
    return file;
}

// The stamp's eight digits as the file shows them.
uint32_t stampOf(const G_Image& image)
{
    uint32_t crc = 0;
    for (unsigned i = 0; i < 8; ++i)
        crc = crc << 4 | image.pixel(i, 0).r;
    return crc;
}

// Whether rows first to last of the picture (from column 8: the stamp shares row 0) hold more
// than one colour.
bool inked(const G_Image& picture, unsigned first, unsigned last)
{
    const G_Color& background = picture.pixel(8, first);
    for (unsigned y = first; y <= last; ++y)
        for (unsigned x = 8; x < picture.getWidth(); ++x) {
            const G_Color& c = picture.pixel(x, y);
            if (c.r != background.r || c.g != background.g || c.b != background.b)
                return true;
        }
    return false;
}

// Runs both variants through the run state machine on the harness's display driver and checks
// every picture file, its thumbnail and the project's lists; the pictures of the on-board
// accelerator end in "_LastI", all others in "_LastE".
void checkQualityRun(RasterHarness& harness, bool onBoard, const std::string& artefactPrefix)
{
    const std::string quality = File->getTempFolder() + "Quality/";
    fs::remove_all(quality);
    ASSERT_TRUE(harness.run({22, 23}));
    EXPECT_TRUE(harness.errorMessages().empty());
    const Struct_Results& results = harness.results();
    ASSERT_EQ(results.pictureCount1, 7u);
    ASSERT_EQ(results.pictureCount2, 2u);

    struct Expected {
        unsigned number, width, height, thumbWidth, thumbHeight;
    };
    std::vector<Expected> all;
    for (unsigned n = 1; n <= 7; ++n)
        all.push_back({n, 256, 320, 64, 64});
    for (unsigned n = 8; n <= 9; ++n)
        all.push_back({n, RasterHarness::WIDTH, RasterHarness::HEIGHT + 64, 80, 60});
    for (const Expected& e : all) {
        const bool game = e.number >= 8;
        const unsigned i = game ? e.number - 8 : e.number - 1;
        const std::string picture = qualityBaseName(e.number, false, onBoard);
        const std::string thumbnail = qualityBaseName(e.number, true, onBoard);
        EXPECT_EQ((game ? results.pictures2 : results.pictures1)[i], "Quality\\" + picture + ".bmp");
        EXPECT_EQ((game ? results.thumbnails2 : results.thumbnails1)[i], "Quality\\" + thumbnail + ".bmp");
        EXPECT_FALSE(fs::exists(quality + qualityBaseName(e.number, false, !onBoard) + ".bmp"));

        const BmpFile file = readBmp(quality + picture + ".bmp");
        EXPECT_EQ(file.length, 54 + size_t{e.width} * e.height * 3) << picture;
        EXPECT_EQ(file.width, e.width);
        EXPECT_EQ(file.height, e.height);
        ASSERT_EQ(file.image.getHeight(), e.height) << picture;
        EXPECT_EQ(stampOf(file.image), pictureCrc(file.image)) << picture;
        // Label line 1 names the device; on the software driver line 2 stays empty.
        EXPECT_TRUE(inked(file.image, 1, 15)) << picture;
        if (!onBoard) {
            EXPECT_FALSE(inked(file.image, 16, 31)) << picture;
        }
        saveArtefact(file.image, artefactPrefix + picture);
        const BmpFile thumb = readBmp(quality + thumbnail + ".bmp");
        EXPECT_EQ(thumb.width, e.thumbWidth);
        EXPECT_EQ(thumb.height, e.thumbHeight);
        EXPECT_EQ(thumb.length, 54 + e.thumbWidth * e.thumbHeight * 3);
    }
    EXPECT_EQ(readBmp(quality + qualityBaseName(1, false, onBoard) + ".bmp").length, 245814u);
    EXPECT_EQ(readBmp(quality + qualityBaseName(1, true, onBoard) + ".bmp").length, 12342u);
    EXPECT_EQ(readBmp(quality + qualityBaseName(8, false, onBoard) + ".bmp").length, 1044534u);
    EXPECT_EQ(readBmp(quality + qualityBaseName(8, true, onBoard) + ".bmp").length, 14454u);
}

// Each run its own temporary folder: both variants write the same picture names there, and the
// test runner runs them side by side.
class QualityRun : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder);
        fs::permissions(m_folder, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder = (fs::temp_directory_path() / ("quality_run_" + std::to_string(getpid()))).string();
};

TEST_F(QualityRun, BothVariantsWriteStampedPicturesAndListThemInTheProject)
{
    RasterHarness harness;
    checkQualityRun(harness, true, "");
}

TEST_F(QualityRun, TheSoftwareDriverNamesItselfAndWritesExternalPictures)
{
    RasterHarness harness(256, P_Driver::Direct3DSoftware);
    ASSERT_NE(harness.driver(), nullptr);
    ASSERT_EQ(harness.driver()->getID(), P_Driver::Direct3DSoftware);
    checkQualityRun(harness, false, "software_");
    auto& test = dynamic_cast<Element_QualityTest&>(harness.element(22));
    ASSERT_EQ(BaseElement::getDriver(), harness.driver());
    EXPECT_EQ(test.labelText(0, 0), "Direct3D Software");
    EXPECT_EQ(test.labelText(1, 0), "");
}

// The label strip of every picture of both variants at 640x480, 800x600 and 1024x768: its four
// lines sit at their rows in the strip's own pixels, so each text row holds ink and the strip is
// the one drawn at 640x480; the stamp agrees with zlib's CRC-32 of the file's rows below the first.
TEST_F(QualityRun, TheLabelKeepsItsFourLinesAtEveryDisplayMode)
{
    const std::string quality = File->getTempFolder() + "Quality/";
    std::vector<G_Image> stripsAt640;
    for (const auto& [width, height] : {std::pair{640u, 480u}, std::pair{800u, 600u}, std::pair{1024u, 768u}}) {
        const std::string mode = std::to_string(width) + "x" + std::to_string(height);
        RasterHarness harness;
        harness.settings().width = width;
        harness.settings().height = height;
        fs::remove_all(quality);
        ASSERT_TRUE(harness.run({22, 23})) << mode;
        ASSERT_TRUE(harness.errorMessages().empty()) << mode;
        for (unsigned number = 1; number <= 9; ++number) {
            const std::string name = qualityBaseName(number, false, true);
            const BmpFile file = readBmp(quality + name + ".bmp");
            ASSERT_EQ(file.width, number <= 7 ? 256u : width) << mode << " " << name;
            for (unsigned line = 0; line < 4; ++line)
                EXPECT_TRUE(inked(file.image, line * kLineRows + (line == 0 ? 1 : 0), line * kLineRows + kLineRows - 1))
                    << mode << " " << name << " line " << line + 1;
            std::vector<G_Color> rows(file.image.getPixels() + file.width,
                                      file.image.getPixels() + size_t{file.width} * file.height);
            EXPECT_EQ(stampOf(file.image), crc32(0, reinterpret_cast<const Bytef*>(rows.data()),
                                                 static_cast<uInt>(rows.size() * sizeof(G_Color))))
                << mode << " " << name;
            G_Image strip(kLabelWidth, kLabelHeight);
            for (unsigned y = 0; y < kLabelHeight; ++y)
                for (unsigned x = y == 0 ? 8 : 0; x < kLabelWidth; ++x)
                    strip.pixel(x, y) = file.image.pixel(x, y);
            if (width == 640) {
                stripsAt640.push_back(strip);
                continue;
            }
            saveArtefact(file.image, "mode_" + mode + "_" + name);
            ASSERT_EQ(stripsAt640.size(), 9u);
            EXPECT_EQ(std::memcmp(strip.getPixels(), stripsAt640[number - 1].getPixels(),
                                  size_t{kLabelWidth} * kLabelHeight * sizeof(G_Color)),
                      0)
                << mode << " " << name << ": the strip differs from the one at 640x480";
        }
    }
}

TEST(QualityPictures, TheStampCoversEveryRowButTheFirst)
{
    G_Image picture(16, 4);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 16; ++x)
            picture.pixel(x, y) = G_Color(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 60), 7, 255);
    stampPicture(picture);
    const uint32_t stamp = stampOf(picture);
    EXPECT_EQ(stamp, pictureCrc(picture));
    for (unsigned i = 0; i < 8; ++i) {
        const G_Color& digit = picture.pixel(i, 0);
        EXPECT_TRUE(digit.r < 16 && digit.r == digit.g && digit.g == digit.b && digit.a == 255);
    }
    picture.pixel(8, 0) = G_Color(1, 2, 3, 255);  // outside the stamped rows
    EXPECT_EQ(pictureCrc(picture), stamp);
    picture.pixel(5, 3).b ^= 1;
    EXPECT_NE(pictureCrc(picture), stamp);
}

TEST(QualityPictures, NamesLinesAndThumbnails)
{
    EXPECT_EQ(qualityBaseName(1, false, false), "IQ01I_LastE");
    EXPECT_EQ(qualityBaseName(9, true, true), "IQ09T_LastI");
    EXPECT_EQ(projectPictureName("IQ01I_LastE"), "Quality\\IQ01I_LastE.bmp");
    EXPECT_EQ(labelLine(std::string(40, 'x')), std::string(32, 'x'));
    EXPECT_EQ(labelLine("short"), "short");

    // A thumbnail of a two-colour picture takes its colours from the neighbourhood only.
    G_Image source(256, 256), thumbnail(64, 64);
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x)
            source.pixel(x, y) = y < 128 ? G_Color(255, 0, 0, 255) : G_Color(0, 0, 255, 255);
    makeThumbnail(thumbnail, source);
    EXPECT_EQ(thumbnail.pixel(10, 5).r, 255);
    EXPECT_EQ(thumbnail.pixel(10, 60).b, 255);
}

}  // namespace
