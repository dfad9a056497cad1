// The generator's picture writers against px_core's readers: what one writes the other reads.
#include "PictureWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 301 x 3: a uniform row (runs longer than any packet), a ramp through values above 0xBF (the
// PCX escape range, long literal packets), and a row of short runs. The odd width needs a
// padded PCX line.
G_Image testPicture()
{
    G_Image image(301, 3);
    for (unsigned x = 0; x < 301; ++x) {
        image.pixel(x, 0) = G_Color(200, 10, 250, 255);
        // The casts wrap at 256: at x 300 red is 44, green 255 - 44 = 211 and blue 2100 - 2048 =
        // 52. Alpha is 150 there, so it differs from the colours.
        image.pixel(x, 1) = G_Color(static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x % 256), static_cast<uint8_t>(x * 7), static_cast<uint8_t>(x / 2));
        // The colour changes every three pixels but alpha every five, so with alpha kept the equal
        // runs are cut shorter still: 3, 2, 1, 3 and so on.
        image.pixel(x, 2) = G_Color(static_cast<uint8_t>(x / 3 * 40), 0xC5, 0xFF, static_cast<uint8_t>(x / 5));
    }
    return image;
}

G_Image decode(const std::vector<uint8_t>& bytes, int format)
{
    G_Image image;
    image.loadBuffer(format, bytes.data(), bytes.size(), "written");
    return image;
}

// Without alpha the reader has to fill in 255. A failed assertion leaves this function only, so a
// test that calls it for several layouts goes on to the next.
void expectSame(const G_Image& got, const G_Image& want, bool alpha)
{
    ASSERT_EQ(got.getWidth(), want.getWidth());
    ASSERT_EQ(got.getHeight(), want.getHeight());
    for (unsigned y = 0; y < want.getHeight(); ++y) {
        for (unsigned x = 0; x < want.getWidth(); ++x) {
            G_Color expected = want.pixel(x, y);
            if (!alpha)
                expected.a = 255;
            ASSERT_EQ(got.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(PictureWriters, TgaInEveryLayoutReadsBackExactly)
{
    const G_Image picture = testPicture();
    for (bool alpha : {false, true})
        for (bool rle : {false, true})
            for (bool topDown : {false, true}) {
                // All eight layouts report failures from the same lines, so the trace is what
                // tells which one went wrong.
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " rle " << rle << " topDown " << topDown);
                const auto bytes = writeTga(picture, TgaLayout{.withAlpha = alpha, .runLength = rle, .topDown = topDown});
                expectSame(decode(bytes, G_Image::FORMAT_TGA), picture, alpha);
            }
}

TEST(PictureWriters, RunLengthTgaIsSmallerForUniformRows)
{
    G_Image flat(256, 256);
    const auto raw = writeTga(flat, TgaLayout{.withAlpha = true, .runLength = false});
    const auto rle = writeTga(flat, TgaLayout{.withAlpha = true, .runLength = true});
    // The raw form needs 256 x 256 x 4 = 262,144 bytes for its pixels, so the packed one must stay
    // below roughly 13,100. With packets of up to 128 pixels, a uniform row takes two packets of
    // five bytes, or 2,560 bytes in all.
    EXPECT_LT(rle.size() * 20, raw.size());
}

TEST(PictureWriters, Pcx24ReadsBackExactly)
{
    const G_Image picture = testPicture();
    expectSame(decode(writePcx24(picture), G_Image::FORMAT_PCX), picture, false);
}

TEST(PictureWriters, Pcx8KeepsIndicesThroughThePalette)
{
    // Each index has a colour of its own, since red equals the index; a wrong index or a misplaced
    // palette therefore shows in the decoded pixels.
    std::vector<G_Color> palette(256);
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = G_Color(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x5A));
    std::vector<uint8_t> indices(301 * 3);
    // The first row is one long run of a value in the PCX escape range. After it the index moves
    // on by 13 at each pixel, so neighbours differ and escape-range values also occur singly: at
    // 301 it is 3913 % 256 = 73.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = i < 301 ? 0xC7 : static_cast<uint8_t>(i * 13);
    const G_Image image = decode(writePcx8(301, 3, indices, palette), G_Image::FORMAT_PCX);
    ASSERT_EQ(image.getWidth(), 301u);
    ASSERT_EQ(image.getHeight(), 3u);
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(image.getPixels()[i], palette[indices[i]]) << i;
}

TEST(PictureWriters, JpegKeepsASmoothPictureClose)
{
    G_Image picture(64, 48);
    // The largest values are 63 x 4 = 252 and 47 x 5 = 235, so the ramps never wrap and the
    // picture has no hard edges for JPEG to smear.
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 64; ++x)
            picture.pixel(x, y) = G_Color(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 128);
    const G_Image image = decode(writeJpeg(picture, 92), G_Image::FORMAT_JPEG);
    ASSERT_EQ(image.getWidth(), 64u);
    ASSERT_EQ(image.getHeight(), 48u);
    long error = 0;
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            const G_Color a = image.pixel(x, y), b = picture.pixel(x, y);
            error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            ASSERT_EQ(a.a, 255);
        }
    // The mean error per channel over 64 x 48 x 3 = 9,216 samples, so the sum has to stay below
    // 18,432.
    EXPECT_LT(static_cast<double>(error) / (64 * 48 * 3), 2.0);
}

} // namespace
