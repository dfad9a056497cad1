/*
 * Checks how P_Map takes its picture, from memory or from BMP files, and what it derives from it:
 * an alpha channel, mip levels and power-of-two texture sizes. Helpers build plain pictures and
 * write them to disk for the file test. Refused calls throw R_Exception by pointer, so the
 * expectations name the pointer type.
 */
#include "qe_core/P_Map.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

G_Image filled(unsigned w, unsigned h, G_Color colour)
{
    G_Image image(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            image.pixel(x, y) = colour;
    return image;
}

void writeBmp(const std::filesystem::path& path, const G_Image& image)
{
    const std::vector<uint8_t> bytes = image.encodeBmp24();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(MapPictures, AlphaComesFromTheAlphaPicturesGreyLevels)
{
    G_Image colour = filled(2, 1, G_Color(200, 100, 50, 255));
    G_Image alpha(2, 1);
    // Both alpha pixels are themselves opaque, so the expected 0 and 77 can only come from their
    // grey levels.
    alpha.pixel(0, 0) = G_Color(0, 0, 0, 255);
    alpha.pixel(1, 0) = G_Color(77, 77, 77, 255);
    P_Map map(&colour, &alpha);
    EXPECT_TRUE(map.hasAlphaChannel());
    EXPECT_EQ(map.getImage().pixel(0, 0), G_Color(200, 100, 50, 0));
    EXPECT_EQ(map.getImage().pixel(1, 0), G_Color(200, 100, 50, 77));

    P_Map plain(&colour);
    EXPECT_FALSE(plain.hasAlphaChannel());

    // A mismatched alpha picture is refused and the map keeps its picture.
    G_Image small(1, 1);
    // The size check has to come before any change to the map: 1 x 1 against 2 x 1 throws, and the
    // old alpha of 77 must still be there.
    EXPECT_THROW(map.use(&colour, &small), R_Exception*);
    EXPECT_EQ(map.getImage().pixel(1, 0).a, 77);
    EXPECT_TRUE(map.hasAlphaChannel());
    EXPECT_THROW(P_Map(&colour, &small), R_Exception*);
}

TEST(MapPictures, FromPictureFiles)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qe_map_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    writeBmp(folder / "lens.bmp", filled(4, 2, G_Color(10, 20, 30, 255)));
    writeBmp(folder / "lensa.bmp", filled(4, 2, G_Color(128, 128, 128, 255)));

    P_Map map((folder / "lens.bmp").c_str(), (folder / "lensa.bmp").c_str());
    EXPECT_EQ(map.getWidth(), 4u);
    EXPECT_EQ(map.getHeight(), 2u);
    EXPECT_EQ(map.getImage().pixel(3, 1), G_Color(10, 20, 30, 128));
    EXPECT_THROW(P_Map((folder / "missing.bmp").c_str(), nullptr), R_Exception*);
    std::filesystem::remove_all(folder);
}

TEST(MapMipLevels, HalveWithBoxFilterDownToOnePixel)
{
    G_Image image(4, 2);
    for (unsigned x = 0; x < 4; ++x) {
        image.pixel(x, 0) = G_Color(static_cast<uint8_t>(x * 40), 0, 0, 255);
        image.pixel(x, 1) = G_Color(static_cast<uint8_t>(x * 40 + 20), 0, 255, 255);
    }
    P_Map map(&image);
    EXPECT_EQ(map.getMipLevelCount(), 1);
    // Counts from 1 to 8 are accepted, but the chain stops at 1 x 1, however many levels were
    // asked for.
    map.setMipLevelCount(8);
    EXPECT_EQ(map.getMipLevelCount(), 3);  // 4 x 2, 2 x 1, 1 x 1
    const G_Image& level1 = map.getMipLevel(1);
    ASSERT_EQ(level1.getWidth(), 2u);
    ASSERT_EQ(level1.getHeight(), 1u);
    EXPECT_EQ(level1.pixel(0, 0), G_Color(30, 0, 128, 255));   // (0 + 40 + 20 + 60) / 4, 510 / 4 rounded
    EXPECT_EQ(level1.pixel(1, 0), G_Color(110, 0, 128, 255));
    const G_Image& level2 = map.getMipLevel(2);
    // The height is already 1, so only the width halves: (30 + 110) / 2 = 70.
    EXPECT_EQ(level2.pixel(0, 0), G_Color(70, 0, 128, 255));
    EXPECT_THROW(map.getMipLevel(3), R_Exception*);
    EXPECT_THROW(map.setMipLevelCount(0), R_Exception*);
    EXPECT_THROW(map.setMipLevelCount(9), R_Exception*);

    // Writing the picture rebuilds the levels.
    map.accessImage().pixel(0, 0) = G_Color(255, 255, 255, 255);
    // The white pixel lifts the red average to (255 + 40 + 20 + 60) / 4, about 94, so 30 would
    // mean a stale level.
    EXPECT_NE(map.getMipLevel(1).pixel(0, 0), G_Color(30, 0, 128, 255));
}

TEST(MapSizes, ClosestPowerOfTwo)
{
    struct Case {
        unsigned width, height;
        int x, y;
    };
    // The results are exponents. A size halfway between two powers goes down: 384 gives 8 (256)
    // but 385 gives 9 (512), and 96 gives 6. Zero gives 0, and 5000 stops at the default limit of
    // 11 (2048).
    for (const Case& c : {Case{256, 256, 8, 8}, Case{200, 300, 8, 8}, Case{384, 100, 8, 7}, Case{385, 96, 9, 6},
                          Case{1, 0, 0, 0}, Case{640, 480, 9, 9}, Case{5000, 3000, 11, 11}}) {
        int x = -1, y = -1;
        P_Map::getClosestTextureSize(c.width, c.height, x, y);
        EXPECT_EQ(x, c.x) << c.width;
        EXPECT_EQ(y, c.y) << c.height;
    }
    int x, y;
    P_Map::getClosestTextureSize(1024, 1024, x, y, 9);
    EXPECT_EQ(x, 9);
}
