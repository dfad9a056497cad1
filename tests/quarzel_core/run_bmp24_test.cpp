/*
 * Checks the bitmap files that CQuarzelApp::writeBmp24 produces by writing small and large
 * pictures to the temporary folder and reading the raw bytes back. The tests compare header fields
 * at fixed offsets, assembled from little-endian bytes, and then the pixel data itself. A path
 * that cannot be created must end in a file exception that names it.
 */
#include "quarzel/QuarzelApp.h"

#include "px_core/G_Image.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened yields an
// empty vector, which the size checks then report.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(WriteBmp24, LargePictureHasTheDocumentedSize)
{
    const std::string path = testing::TempDir() + "bmp24_large.bmp";
    CQuarzelApp::writeBmp24(G_Image(256, 320), path.c_str());
    const auto bytes = readAll(path);
    // A row is 256 * 3 = 768 bytes and needs no padding; 320 rows make 245760 bytes, and the 54
    // header bytes bring the file to 245814.
    EXPECT_EQ(bytes.size(), 245814u);
    EXPECT_EQ(le32(bytes, 2), 245814u);
    EXPECT_EQ(le32(bytes, 34), 245760u);
}

TEST(WriteBmp24, SmallPictureHasPaddedBottomUpRowsAndItsResolution)
{
    G_Image image(2, 2);
    image.pixel(0, 0) = G_Color(3, 2, 1, 99);  // top left (red, green, blue, alpha)
    image.pixel(1, 1) = G_Color(6, 5, 4, 99);  // bottom right
    const std::string path = testing::TempDir() + "bmp24_small.bmp";
    CQuarzelApp::writeBmp24(image, path.c_str());
    const auto b = readAll(path);
    // Six bytes per row are padded to 8, so two rows and the header make 16 + 54 = 70. Stopping
    // here on a mismatch keeps the reads at fixed offsets inside the vector.
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 18), 2u);
    EXPECT_EQ(le32(b, 22), 2u);
    EXPECT_EQ(le32(b, 34), 16u);
    // The resolution fields count pixels per metre, horizontal first and vertical second; 4619 is
    // about 117 dots per inch.
    EXPECT_EQ(le32(b, 38), 4619u);
    EXPECT_EQ(le32(b, 42), 4619u);
    const std::vector<uint8_t> pixels(b.begin() + 54, b.end());
    const std::vector<uint8_t> expected = {0, 0, 0, 4, 5, 6, 0, 0,   // bottom row first, blue green red
                                           1, 2, 3, 0, 0, 0, 0, 0};  // alpha dropped, 2 pad bytes
    EXPECT_EQ(pixels, expected);
}

TEST(WriteBmp24, UnwritableFileThrowsNamingIt)
{
    // The folder does not exist and cannot be made under /proc, so opening fails whatever rights
    // the test runs with.
    const std::string path = "/proc/quarzel-no-such-folder/shot.bmp";
    try {
        CQuarzelApp::writeBmp24(G_Image(1, 1), path.c_str());
        FAIL() << "no exception";
    } catch (R_FileException* e) {
        EXPECT_NE(std::string(e->getErrorMessage()).find(path), std::string::npos);
    }
}

}
