/*
 * Checks picture decoding, refusal and BMP encoding against one small reference picture. The
 * helpers build TGA, PCX and BMP files in memory, while the JPEG comes from a seed file on disk.
 * One table of cases runs twice, with the format given and with it left to be recognised, and both
 * runs end in expectPicture. A second table holds damaged or foreign bytes and expects an
 * exception that leaves the target image as it was. Its patches use the header offsets the
 * builders write, so the two have to change together.
 */
#include <px_core/G_Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The reference picture, 3 x 2, top row first. Repeated neighbours give the run-length writers
// runs, one of them across the row end when the rows are stored top-down.
const G_Color RED(255, 0, 0, 255);
// The four colours have different alphas, 255, 128, 64 and 0, so a decoder that drops or misplaces
// the alpha byte fails the comparison.
const G_Color GREEN(0, 255, 0, 128);
const G_Color BLUE(0, 0, 255, 64);
const G_Color WHITE(255, 255, 255, 0);
// Indexed [row][column], the reverse of image.pixel(x, y). No mirror image of it equals the
// picture, so a wrong row or column order shows up.
const G_Color PICTURE[2][3] = {{RED, RED, GREEN}, {GREEN, BLUE, WHITE}};

void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putBgr(Bytes& b, const G_Color& c, bool alpha)
{
    b.insert(b.end(), {c.b, c.g, c.r});
    if (alpha)
        b.push_back(c.a);
}

// Gives an 18-byte header without identification field or colour map, so pixel data starts at
// offset 18. Width lands at offset 12, height at 14 and the depth at 16, which the patched cases
// count on.
Bytes tgaHeader(uint8_t type, unsigned width, unsigned height, uint8_t bits, uint8_t descriptor)
{
    Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, width);
    put16(b, height);
    b.push_back(bits);
    b.push_back(descriptor);
    return b;
}

// Uncompressed TGA; `descriptor` picks the row (0x20 top first) and column (0x10 right first) order.
Bytes tgaRaw(uint8_t bits, uint8_t descriptor)
{
    Bytes b = tgaHeader(2, 3, 2, bits, descriptor);
    for (int i = 0; i < 2; ++i) {
        // With bit 0x20 clear the first stored row is the bottom one: i = 0 gives y = 1. Bit 0x10
        // set mirrors the columns, k = 0 giving column 2.
        const int y = descriptor & 0x20 ? i : 1 - i;
        for (int k = 0; k < 3; ++k)
            putBgr(b, PICTURE[y][descriptor & 0x10 ? 2 - k : k], bits == 32);
    }
    return b;
}

// Run-length TGA, top-down: a run of two reds, a run of two greens across the row end, then a
// literal packet of blue and white.
Bytes tgaRleTopDown(uint8_t bits)
{
    const bool alpha = bits == 32;
    Bytes b = tgaHeader(10, 3, 2, bits, 0x20);
    // The top bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x81 repeats the next pixel twice, 0x01 is followed by two separate pixels.
    b.push_back(0x81);
    putBgr(b, RED, alpha);
    b.push_back(0x81);
    putBgr(b, GREEN, alpha);
    b.push_back(0x01);
    putBgr(b, BLUE, alpha);
    putBgr(b, WHITE, alpha);
    return b;
}

// The frame is stored as inclusive corners, (0, 0) to (2, 1), which makes 3 x 2. Planes go to
// offset 65 and the bytes per line to 66; the resize calls fill the gaps with zeros.
Bytes pcxHeader(unsigned planes, unsigned bytesPerLine)
{
    Bytes b = {0x0A, 5, 1, 8};
    put16(b, 0);
    put16(b, 0);
    put16(b, 2);
    put16(b, 1);
    b.resize(65, 0);
    b.push_back(static_cast<uint8_t>(planes));
    put16(b, bytesPerLine);
    b.resize(128, 0);
    return b;
}

// 8-bit PCX with palette indices 0 red, 1 green, 2 blue, 3 white; a run of two reds, an index
// above 0xBF that must be escaped, and the line padding to 4 bytes.
Bytes pcxPalette()
{
    Bytes b = pcxHeader(1, 4);
    // The first row is C2 0, which expands to 0 0, then 1 and a padding 0; the second is 1, 2, C3
    // and a padding 0. A byte with both top bits set is a run count, so index 0xC3 has to be
    // written as a run of one, C1 C3.
    const Bytes data = {0xC2, 0, 1, 0, 1, 2, 0xC1, 0xC3, 0};
    b.insert(b.end(), data.begin(), data.end());
    // This marker announces the 768-byte palette that ends the file. It sits at 128 + 9, where the
    // bad cases cut the file or overwrite the byte.
    b.push_back(0x0C);
    Bytes palette(768, 0);
    const G_Color entries[] = {RED, GREEN, BLUE, WHITE};
    for (int i = 0; i < 4; ++i) {
        palette[i * 3] = entries[i].r;
        palette[i * 3 + 1] = entries[i].g;
        palette[i * 3 + 2] = entries[i].b;
    }
    palette[0xC3 * 3] = WHITE.r;
    palette[0xC3 * 3 + 1] = WHITE.g;
    palette[0xC3 * 3 + 2] = WHITE.b;
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

// 24-bit PCX, raw bytes (no run is needed below 0xC0), planes red, green, blue per row, each
// line padded to `bytesPerLine` with its last pixel.
Bytes pcxRgb(unsigned bytesPerLine = 4)
{
    Bytes b = pcxHeader(3, bytesPerLine);
    for (const auto& row : PICTURE) {
        for (int channel = 0; channel < 3; ++channel) {
            for (unsigned x = 0; x < bytesPerLine; ++x) {
                const G_Color& c = row[x < 3 ? x : 2];
                const uint8_t v = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
                // A bare 255 would be read as a run count, so bytes from 0xC0 up go out as a run
                // of one: C1 FF.
                if (v >= 0xC0)
                    b.push_back(0xC1);
                b.push_back(v);
            }
        }
    }
    return b;
}

Bytes bmp(uint16_t bits, bool topDown)
{
    // Rounds a row up to a multiple of four bytes: 24 bits give 9, then 12; 32 bits give 12 and
    // stay there.
    const unsigned rowSize = (3 * bits / 8 + 3) / 4 * 4;
    Bytes b = {'B', 'M'};
    put32(b, 54 + rowSize * 2);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, 3);
    // A negative height means that the top row comes first.
    put32(b, topDown ? static_cast<uint32_t>(-2) : 2u);
    put16(b, 1);
    put16(b, bits);
    b.resize(54, 0);
    for (int i = 0; i < 2; ++i) {
        const size_t start = b.size();
        for (const G_Color& c : PICTURE[topDown ? i : 1 - i])
            putBgr(b, c, bits == 32);
        b.resize(start + rowSize, 0);
    }
    return b;
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Marker of a baseline frame header. Length (2 bytes), precision (1), height (2) and width (2)
// follow it, so the size fields begin five bytes from the marker's start.
const uint8_t SOF0[] = {0xFF, 0xC0};

Bytes jpegFixture()
{
    return readFile(std::filesystem::path(QZ_TEST_SOURCE_DIR) / "seeds/jpeg/3x2.jpg");
}

struct DecodeCase {
    const char* name;
    int format;
    // Called inside the test, so building a case, or reading the JPEG from disk, doesn't happen
    // while the table is initialised.
    std::function<Bytes()> bytes;
    bool keepsAlpha;
    int tolerance; // lossy formats
};

void expectPicture(const G_Image& image, const DecodeCase& c)
{
    // The ASSERTs leave this function on a wrong size, before pixel() is asked for positions the
    // image may not have.
    ASSERT_EQ(image.getWidth(), 3u);
    ASSERT_EQ(image.getHeight(), 2u);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 3; ++x) {
            const G_Color& want = PICTURE[y][x];
            const G_Color& got = image.pixel(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_NEAR(got.r, want.r, c.tolerance);
            EXPECT_NEAR(got.g, want.g, c.tolerance);
            EXPECT_NEAR(got.b, want.b, c.tolerance);
            EXPECT_EQ(got.a, c.keepsAlpha ? want.a : 255);
        }
    }
}

// pcx24_most_padding has 12-byte lines for 3 pixels, the longest these tests accept; 13 bytes are
// refused in BAD_CASES. The JPEG may be off by 4 per colour channel, the others have to match
// exactly.
const DecodeCase DECODE_CASES[] = {
    {"tga24_bottom_up", G_Image::FORMAT_TGA, [] { return tgaRaw(24, 0x00); }, false, 0},
    {"tga32_bottom_up", G_Image::FORMAT_TGA, [] { return tgaRaw(32, 0x08); }, true, 0},
    {"tga32_top_down", G_Image::FORMAT_TGA, [] { return tgaRaw(32, 0x28); }, true, 0},
    {"tga24_right_to_left", G_Image::FORMAT_TGA, [] { return tgaRaw(24, 0x10); }, false, 0},
    {"tga24_rle", G_Image::FORMAT_TGA, [] { return tgaRleTopDown(24); }, false, 0},
    {"tga32_rle", G_Image::FORMAT_TGA, [] { return tgaRleTopDown(32); }, true, 0},
    {"pcx8_palette", G_Image::FORMAT_PCX, pcxPalette, false, 0},
    {"pcx24", G_Image::FORMAT_PCX, [] { return pcxRgb(); }, false, 0},
    {"pcx24_most_padding", G_Image::FORMAT_PCX, [] { return pcxRgb(4 + 8); }, false, 0},
    {"bmp24_bottom_up", G_Image::FORMAT_BMP, [] { return bmp(24, false); }, false, 0},
    {"bmp32_top_down", G_Image::FORMAT_BMP, [] { return bmp(32, true); }, true, 0},
    {"jpeg", G_Image::FORMAT_JPEG, jpegFixture, false, 4},
};

class PictureDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(PictureDecoding, GivesTheReferencePixelsTopDown)
{
    const DecodeCase& c = GetParam();
    const Bytes bytes = c.bytes();
    G_Image image;
    image.loadBuffer(c.format, bytes.data(), bytes.size(), c.name);
    expectPicture(image, c);
}

TEST_P(PictureDecoding, RecognisesTheFormatFromTheBytes)
{
    const DecodeCase& c = GetParam();
    const Bytes bytes = c.bytes();
    G_Image image;
    image.loadBuffer(G_Image::FORMAT_AUTO, bytes.data(), bytes.size(), c.name);
    expectPicture(image, c);
}

// gtest accepts just letters, digits and underscores in these names and needs them unique, so new
// cases have to keep to that.
INSTANTIATE_TEST_SUITE_P(Formats, PictureDecoding, testing::ValuesIn(DECODE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    int format;
    std::function<Bytes()> bytes;
};

Bytes cut(Bytes b, size_t keep)
{
    b.resize(keep);
    return b;
}

// Works on a copy and overwrites in place without a bounds check, so offset plus the number of
// values has to stay within the file.
Bytes patched(Bytes b, size_t offset, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        b[offset++] = v;
    return b;
}

// In tga_rle_run_past_end, 0x87 asks for 8 pixels where the picture has 6; in pcx_run_past_end,
// 0xFF is a run of 63 in a line of 4. pcx_inverted_frame moves the left edge to 5, beyond the
// right edge at 2, and bmp_pixels_beyond_file points to byte 256 of a 78-byte file.
// jpeg_damaged_scan spares the last two bytes, so the file keeps its ending.
const BadCase BAD_CASES[] = {
    {"tga_truncated_pixels", G_Image::FORMAT_TGA, [] { return cut(tgaRaw(32, 0), 18 + 20); }},
    {"tga_header_only", G_Image::FORMAT_TGA, [] { return cut(tgaRaw(32, 0), 10); }},
    {"tga_lying_size", G_Image::FORMAT_TGA, [] { return patched(tgaRaw(24, 0), 12, {0xFF, 0xFF, 0xFF, 0xFF}); }},
    {"tga_rle_lying_size", G_Image::FORMAT_TGA, [] { return patched(tgaRleTopDown(24), 12, {0x00, 0x40, 0x00, 0x40}); }},
    {"tga_rle_run_past_end", G_Image::FORMAT_TGA, [] { return patched(tgaRleTopDown(24), 18, {0x87}); }},
    {"tga_rle_truncated", G_Image::FORMAT_TGA, [] { return cut(tgaRleTopDown(32), 26); }},
    {"tga_16_bit", G_Image::FORMAT_TGA, [] { return patched(tgaRaw(24, 0), 16, {16}); }},
    {"tga_zero_width", G_Image::FORMAT_TGA, [] { return patched(tgaRaw(24, 0), 12, {0, 0}); }},
    {"pcx_truncated", G_Image::FORMAT_PCX, [] { return cut(pcxRgb(), 140); }},
    {"pcx_line_too_long", G_Image::FORMAT_PCX, [] { return pcxRgb(4 + 9); }},
    {"pcx_no_palette", G_Image::FORMAT_PCX, [] { return cut(pcxPalette(), 128 + 9); }},
    {"pcx_palette_marker_wrong", G_Image::FORMAT_PCX, [] { Bytes b = pcxPalette(); b[128 + 9] = 0; return b; }},
    {"pcx_run_past_end", G_Image::FORMAT_PCX, [] { return patched(pcxPalette(), 128, {0xFF}); }},
    {"pcx_line_shorter_than_picture", G_Image::FORMAT_PCX, [] { return patched(pcxRgb(), 66, {2, 0}); }},
    {"pcx_inverted_frame", G_Image::FORMAT_PCX, [] { return patched(pcxRgb(), 4, {5, 0}); }},
    {"pcx_lying_size", G_Image::FORMAT_PCX, [] { return patched(patched(pcxRgb(), 8, {0xFF, 0x3F, 0xFF, 0x3F}), 66, {0, 0x40}); }},
    {"bmp_truncated_rows", G_Image::FORMAT_BMP, [] { return cut(bmp(24, false), 60); }},
    {"bmp_compressed", G_Image::FORMAT_BMP, [] { return patched(bmp(24, false), 30, {1}); }},
    {"bmp_pixels_beyond_file", G_Image::FORMAT_BMP, [] { return patched(bmp(24, false), 10, {0, 1}); }},
    {"bmp_lying_size", G_Image::FORMAT_BMP, [] { return patched(bmp(24, false), 18, {0, 0x40, 0, 0, 0, 0x40, 0, 0}); }},
    {"bmp_negative_width", G_Image::FORMAT_BMP, [] { return patched(bmp(24, false), 18, {0xFD, 0xFF, 0xFF, 0xFF}); }},
    {"jpeg_truncated", G_Image::FORMAT_JPEG, [] { Bytes b = jpegFixture(); return cut(b, b.size() / 2); }},
    {"jpeg_damaged_scan", G_Image::FORMAT_JPEG, [] { Bytes b = jpegFixture(); std::fill(b.end() - 40, b.end() - 2, 0xFF); return b; }},
    {"jpeg_lying_size", G_Image::FORMAT_JPEG, [] {
         Bytes b = jpegFixture();
         // The search has to find the marker, since the write below counts from it; a new fixture
         // needs a baseline frame as well.
         const auto sof = std::search(b.begin(), b.end(), std::begin(SOF0), std::end(SOF0));
         std::fill(sof + 5, sof + 9, 0xFF); // height and width 65535
         return b;
     }},
    {"jpeg_signature_only", G_Image::FORMAT_JPEG, [] { return Bytes{0xFF, 0xD8, 0xFF}; }},
    {"unknown_format", G_Image::FORMAT_AUTO, [] { return Bytes{'G', 'I', 'F', '8', '9', 'a'}; }},
    {"empty", G_Image::FORMAT_AUTO, [] { return Bytes{}; }},
};

// Headers that would have a decoder allocate far more than the file could fill: refused, with the
// reason, before anything of that size is allocated.
TEST(HostilePicture, IsRefusedBeforeItsBuffersAreAllocated)
{
    struct Case {
        const char* name;
        int format;
        Bytes bytes;
        const char* reason;
    };
    Bytes wideLines = pcxHeader(3, 0xFFFF);  // 1 x 4096 pixels of 65535-byte lines
    // Right edge 0 gives width 1 and bottom edge 0x0FFF gives height 4096. Three planes of 65535
    // bytes over 4096 lines would come to 805,294,080 bytes, from a file of 4224.
    wideLines[8] = wideLines[9] = 0;
    wideLines[10] = 0xFF;
    wideLines[11] = 0x0F;
    wideLines.resize(wideLines.size() + 4096, 0xFF);
    Bytes progressive = jpegFixture();  // 8192 x 8192, all coefficients held at once
    const auto sof = std::search(progressive.begin(), progressive.end(), std::begin(SOF0), std::end(SOF0));
    // Turns the baseline frame into a progressive one, and 0x2000 in both size fields makes it
    // 8192 x 8192. The scan data stays that of the small picture.
    sof[1] = 0xC2;
    std::copy_n(Bytes{0x20, 0x00, 0x20, 0x00}.begin(), 4, sof + 5);
    const Case cases[] = {
        {"pcx 1 x 4096, 65535-byte lines", G_Image::FORMAT_PCX, wideLines,
         "a scan line of 65535 bytes is too long for the picture's width of 1"},
        {"pcx 3 pixels, 13-byte lines", G_Image::FORMAT_PCX, pcxRgb(13),
         "a scan line of 13 bytes is too long for the picture's width of 3"},
        {"progressive jpeg 8192 x 8192", G_Image::FORMAT_JPEG, progressive, "the picture is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_Image image;
        try {
            image.loadBuffer(c.format, c.bytes.data(), c.bytes.size(), "hostile.pic");
            ADD_FAILURE() << "the picture was accepted";
        } catch (R_Exception* e) {
            // Compares the whole text, so a refusal for some other reason, such as data running
            // out later, fails here.
            EXPECT_EQ(std::string(e->getErrorMessage()), std::string("Could not read picture hostile.pic: ") + c.reason);
        }
    }
}

class BadPicture : public testing::TestWithParam<BadCase> {};

TEST_P(BadPicture, IsRefusedNamingTheFileAndLeavesTheImageAlone)
{
    const BadCase& c = GetParam();
    const Bytes bytes = c.bytes();
    G_Image image(2, 1);
    // A known size and pixel, set before the load, let the checks after the catch show that a
    // failed load changed nothing.
    image.pixel(1, 0) = BLUE;
    try {
        image.loadBuffer(c.format, bytes.data(), bytes.size(), "data\\broken.pic");
        FAIL() << "the picture was accepted";
    } catch (R_Exception* e) {
        EXPECT_NE(dynamic_cast<G_ImageException*>(e), nullptr);
        EXPECT_NE(std::string(e->getErrorMessage()).find("data\\broken.pic"), std::string::npos)
            << e->getErrorMessage();
    }
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 1u);
    EXPECT_EQ(image.pixel(1, 0), BLUE);
}

INSTANTIATE_TEST_SUITE_P(Formats, BadPicture, testing::ValuesIn(BAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(G_Image, FormatFollowsTheExtensionInAnyCase)
{
    const struct {
        const char* name;
        int format;
    } cases[] = {
        {"data\\officina.tga", G_Image::FORMAT_TGA}, {"DATA\\OFFICINA.PCX", G_Image::FORMAT_PCX},
        {"data\\title01.jpg", G_Image::FORMAT_JPEG}, {"photo.JPEG", G_Image::FORMAT_JPEG},
        {"shot0001.bmp", G_Image::FORMAT_BMP}, {"texture.gif", G_Image::FORMAT_AUTO},
        {"no_extension", G_Image::FORMAT_AUTO}, {"dir.tga\\file", G_Image::FORMAT_AUTO},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G_Image::determineImageFormat(c.name), c.format) << c.name;
}

TEST(G_Image, ContentWithASignatureWinsOverTheExtension)
{
    const Bytes bytes = bmp(24, false);
    G_Image image;
    image.loadBuffer(G_Image::FORMAT_TGA, bytes.data(), bytes.size(), "misnamed.tga");
    // The BM signature decides although both the format argument and the name say TGA. Alpha is
    // 255 because the 24-bit file holds none.
    EXPECT_EQ(image.pixel(2, 1), G_Color(255, 255, 255, 255));
}

TEST(G_Image, LoadsFromAFileAndNamesAMissingOne)
{
    const auto path = std::filesystem::path(QZ_TEST_SOURCE_DIR) / "seeds/tga/raw32.tga";
    const G_Image image(path.c_str());
    EXPECT_EQ(image.pixel(2, 0), GREEN);
    EXPECT_EQ(image.pixel(2, 1), WHITE);

    try {
        G_Image missing("no/such/picture.tga");
        FAIL();
    } catch (R_Exception* e) {
        EXPECT_NE(std::string(e->getErrorMessage()).find("no/such/picture.tga"), std::string::npos);
    }
}

TEST(G_Image, EmptyImageOfASizeIsTransparentBlack)
{
    const G_Image image(4, 3);
    EXPECT_EQ(image.getWidth(), 4u);
    EXPECT_EQ(image.getHeight(), 3u);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(image.getPixels()[i], G_Color(0, 0, 0, 0));
}

TEST(G_Image, FlipsRowsInPlace)
{
    // With three rows the middle one has to stay put while 0 and 2 change places.
    G_Image image(2, 3);
    for (unsigned y = 0; y < 3; ++y)
        image.pixel(0, y) = G_Color(static_cast<uint8_t>(y), 0, 0);
    image.flipVertical();
    for (unsigned y = 0; y < 3; ++y)
        EXPECT_EQ(image.pixel(0, y).r, 2 - y);
}

TEST(G_Image, Bmp24FileHasTheWindowsLayoutAndReadsBack)
{
    // Rows are padded to four bytes: a 2 x 2 picture has 8-byte rows and a 70-byte file.
    EXPECT_EQ(G_Image(2, 2).encodeBmp24().size(), 70u);
    // 54 bytes of headers plus 320 rows of 256 x 3 = 768 bytes, which need no padding.
    EXPECT_EQ(G_Image(256, 320).encodeBmp24().size(), 245814u);

    G_Image source(3, 2);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            source.pixel(x, y) = PICTURE[y][x];
    const Bytes file = source.encodeBmp24();
    G_Image copy;
    copy.loadBuffer(G_Image::FORMAT_BMP, file.data(), file.size(), "copy.bmp");
    // Just the alpha rule and the tolerance are read from this case, so its bytes function can
    // stay empty.
    expectPicture(copy, DecodeCase{"bmp", G_Image::FORMAT_BMP, {}, false, 0});
}

} // namespace
