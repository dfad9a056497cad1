// Capability records: display modes with their refresh rates, depth-buffer and texel formats,
// the texture unit counts, the choice of texel formats and the conversion into them.

#include "qe_core/P_Driver.h"

#include "px_core/G_Color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Accepts 16 bits per pixel only, which gives canRenderToWindow one depth to allow and one to
// refuse.
class Caps : public P_DriverCaps {
public:
    int canRenderToThisBPP(unsigned bitsPerPixel) const override { return bitsPerPixel == 16; }
};

// Copies a list into a vector so that a single comparison checks both contents and order.
template <class T>
std::vector<T> items(const R_DLList<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}
}

TEST(DriverCaps, ModesKeepTheDeviceOrderAndMergeRepeatedListings)
{
    Caps caps;
    // linkMode returns the record it keeps, and the size, depth and colour masks together identify
    // it. The pointers are held here to tell a merged mode from a new one.
    P_DisplayMode* small = caps.linkMode(640, 480, 16, 0xF800, 0x07E0, 0x001F);
    small->addRefreshRate(75);
    small->addRefreshRate(60);
    P_DisplayMode* large = caps.linkMode(1024, 768, 16, 0xF800, 0x07E0, 0x001F);
    // A device lists a mode once per refresh rate: the rates gather on one mode.
    EXPECT_EQ(caps.linkMode(640, 480, 16, 0xF800, 0x07E0, 0x001F), small);
    // 75 is already listed and must not appear twice. The rates then read 75, 60, 85: the order in
    // which they were added, not sorted.
    small->addRefreshRate(75);
    small->addRefreshRate(85);
    // Other masks make another mode.
    P_DisplayMode* other = caps.linkMode(640, 480, 16, 0x7C00, 0x03E0, 0x001F);

    // Five linkMode calls would be needed for five records, but the repeated 640 x 480 listing
    // adds none, and the mode with different masks goes to the end.
    EXPECT_EQ(items(caps.getModes()), (std::vector<P_DisplayMode*>{small, large, other}));
    EXPECT_EQ(items(small->getRefreshRates()), (std::vector<unsigned>{75, 60, 85}));
    EXPECT_TRUE(large->getRefreshRates().isEmpty());
    EXPECT_EQ(large->getWidth(), 1024u);
    EXPECT_EQ(other->getRedMask(), 0x7C00u);
    // Linking modes leaves the largest-mode fields to the driver.
    EXPECT_EQ(caps.largestModeWidth, 0u);
    EXPECT_TRUE(caps.canRenderToWindow(16));
    EXPECT_FALSE(caps.canRenderToWindow(32));
}

// The depth is the number of set bits in the mask, wherever they lie: 0xFFFFFF00 and 0x00FFFFFF
// both give 24. They remain two formats, since formats are told apart by their masks.
TEST(DriverCaps, ZBufferFormatDepthComesFromItsMasks)
{
    struct Case {
        uint32_t zMask, stencilMask, depth, stencilDepth;
    };
    Caps caps;
    for (const Case& c : {Case{0xFFFF, 0, 16, 0}, Case{0xFFFFFF00, 0xFF, 24, 8}, Case{0xFFFFFFFF, 0, 32, 0},
                          Case{0x00FFFFFF, 0, 24, 0}}) {
        const P_ZBufferFormat* format = caps.linkZBufferFormat(c.zMask, c.stencilMask);
        EXPECT_EQ(format->getDepth(), c.depth) << std::hex << c.zMask;
        EXPECT_EQ(format->getStencilDepth(), c.stencilDepth) << std::hex << c.zMask;
        // Raw readers take the depth from the second 32-bit word.
        uint32_t words[2];
        // This pins the memory layout of the format record. A new member before the depth, or a
        // virtual function that puts a table pointer in front, would move the depth out of the
        // second word.
        std::memcpy(words, format, sizeof words);
        EXPECT_EQ(words[1], c.depth);
        EXPECT_EQ(caps.linkZBufferFormat(c.zMask, c.stencilMask), format);
    }
    // Each pair of masks was linked twice, so 4 and not 8 shows that the repeats were merged.
    EXPECT_EQ(caps.getZBufferFormats().count(), 4u);
}

// A count of 0 becomes 1, simultaneous textures are limited to 4, coordinate sets to the resulting
// number of textures, and stages to 8. The order matters: for 8/8/8 the textures are cut to 4
// first, and only then are the coordinate sets cut to those 4.
TEST(DriverCaps, TextureUnitCountsAreFittedToTheEngine)
{
    const struct {
        unsigned coordinates, simultaneous, stages;
        unsigned wantCoordinates, wantSimultaneous, wantStages;
    } cases[] = {
        {0, 0, 0, 1, 1, 1},     // nothing reported: one of each
        {8, 8, 8, 4, 4, 8},     // simultaneous textures cut to 4
        {8, 2, 3, 2, 2, 3},     // coordinate sets cut to the textures
        {1, 2, 2, 1, 2, 2},
        {2, 4, 12, 2, 4, 8},    // blend stages cut to 8: a pass holds 8 stages
        {5, 4, 65535, 4, 4, 8},
    };
    for (const auto& c : cases) {
        // A fresh record for each row keeps the counts of one case from carrying into the next.
        Caps caps;
        caps.setTextureUnits(c.coordinates, c.simultaneous, c.stages);
        EXPECT_EQ(caps.textureCoordinateSets, c.wantCoordinates) << c.coordinates << "/" << c.simultaneous << "/" << c.stages;
        EXPECT_EQ(caps.simultaneousTextures, c.wantSimultaneous) << c.coordinates << "/" << c.simultaneous << "/" << c.stages;
        EXPECT_EQ(caps.blendStages, c.wantStages) << c.coordinates << "/" << c.simultaneous << "/" << c.stages;
    }
}

// A size of 0 means that it follows from the masks, rounded up to whole bytes: 0x7C00, 0x03E0 and
// 0x001F use 15 bits and give 16. A size that is passed in wins, which is how the same three 8-bit
// masks can mean either 24 or 32 bits.
TEST(DriverCaps, TexelFormatsTakeTheirSizeFromTheMasksOrTheDevice)
{
    const struct {
        uint32_t a, r, g, b;
        unsigned bits;
        unsigned wantBits, wantAlphaBits, wantRedBits;
    } cases[] = {
        {0, 0xF800, 0x07E0, 0x001F, 0, 16, 0, 5},
        {0, 0x7C00, 0x03E0, 0x001F, 0, 16, 0, 5},
        {0x8000, 0x7C00, 0x03E0, 0x001F, 0, 16, 1, 5},
        {0xF000, 0x0F00, 0x00F0, 0x000F, 0, 16, 4, 4},
        {0, 0xE0, 0x1C, 0x03, 0, 8, 0, 3},
        {0, 0xFF0000, 0x00FF00, 0x0000FF, 0, 24, 0, 8},
        {0, 0xFF0000, 0x00FF00, 0x0000FF, 32, 32, 0, 8},  // X8R8G8B8
        {0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, 0, 32, 8, 8},
    };
    for (const auto& c : cases) {
        P_TextureCaps caps;
        const P_TextureFormat* format = caps.linkFormat(c.a, c.r, c.g, c.b, c.bits);
        EXPECT_EQ(format->getBitsPerPixel(), c.wantBits) << std::hex << c.r;
        EXPECT_EQ(format->getBytesPerPixel(), c.wantBits / 8) << std::hex << c.r;
        EXPECT_EQ(format->getAlphaBits(), c.wantAlphaBits) << std::hex << c.r;
        EXPECT_EQ(format->getRedBits(), c.wantRedBits) << std::hex << c.r;
        EXPECT_EQ(format->hasAlpha(), c.wantAlphaBits > 0);
        // Linking the same description again has to return the existing record, so a device may
        // report a format twice.
        EXPECT_EQ(caps.linkFormat(c.a, c.r, c.g, c.b, c.bits), format);
    }
}

TEST(DriverCaps, MalformedTexelFormatsAreRefused)
{
    const struct {
        uint32_t a, r, g, b;
        unsigned bits;
    } cases[] = {
        {0, 0, 0, 0, 0},                  // no colour
        {0xFF, 0, 0, 0, 0},               // alpha alone
        {0, 0xF800, 0x0FE0, 0x001F, 0},   // red and green overlap
        {0, 0xF00F, 0x0FF0, 0, 0},        // red in two pieces
        {0, 0xFF0000, 0xFF00, 0xFF, 16},  // does not fit the size
        {0, 0xF800, 0x07E0, 0x001F, 12},  // no whole bytes
        {0, 0xF800, 0x07E0, 0x001F, 40},
    };
    // One record serves all the refused cases, so the final check that it is empty also catches a
    // format that was linked before its error was noticed.
    P_TextureCaps caps;
    for (const auto& c : cases)
        EXPECT_THROW(caps.linkFormat(c.a, c.r, c.g, c.b, c.bits), R_Exception*) << std::hex << c.r << " " << c.g;
    EXPECT_TRUE(caps.getFormats().isEmpty());
}

TEST(DriverCaps, FindFormatTakesTheClosestAlphaOfTheExactSize)
{
    P_TextureCaps caps;
    // The order of these calls matters to the expectations below: among equally close formats,
    // findFormat returns the one linked first. 565 therefore wins over 555 for 16 bits without
    // alpha.
    P_TextureFormat* rgb565 = caps.linkFormat(0, 0xF800, 0x07E0, 0x001F);
    P_TextureFormat* argb1555 = caps.linkFormat(0x8000, 0x7C00, 0x03E0, 0x001F);
    P_TextureFormat* argb4444 = caps.linkFormat(0xF000, 0x0F00, 0x00F0, 0x000F);
    caps.linkFormat(0, 0x7C00, 0x03E0, 0x001F);  // RGB 555, after 565
    P_TextureFormat* argb8888 = caps.linkFormat(0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF);

    EXPECT_EQ(caps.findFormat(16, 0), rgb565);  // first of the two without alpha
    EXPECT_EQ(caps.findFormat(16, 4), argb4444);
    EXPECT_EQ(caps.findFormat(16, 1), argb1555);
    EXPECT_EQ(caps.findFormat(16, 2), argb1555);  // 1555 and 4444 are as close: the first wins
    EXPECT_EQ(caps.findFormat(32, 0), argb8888);  // the closest may still have alpha
    EXPECT_EQ(caps.findFormat(32, 8), argb8888);
    // The size must match exactly. Neither the 16-bit nor the 32-bit formats stand in for a
    // missing size, and the caller has to be ready for null.
    EXPECT_EQ(caps.findFormat(24, 0), nullptr);
    EXPECT_EQ(caps.findFormat(8, 4), nullptr);

    P_TextureCaps noAlpha;
    noAlpha.linkFormat(0, 0xF800, 0x07E0, 0x001F);
    // The rule is one-sided: a request without alpha may get a format that has it, as with 8888
    // above, but a request for alpha never gets a format without any.
    EXPECT_EQ(noAlpha.findFormat(16, 4), nullptr);  // asking for alpha needs alpha bits
}

// Each channel keeps its top bits and is not rounded. For 565 the colour (128, 64, 32) becomes 128
// >> 3 = 16, 64 >> 2 = 16 and 32 >> 3 = 4, which makes 0x8000 | 0x0200 | 0x0004 = 0x8204.
TEST(DriverCaps, ConvertTextureWritesEachTexelIntoItsFormat)
{
    const G_Color colours[4] = {G_Color(255, 0, 0, 255), G_Color(0, 255, 0, 128), G_Color(0, 0, 255, 0),
                                G_Color(128, 64, 32, 255)};
    const struct {
        uint32_t a, r, g, b;
        unsigned bits;
        uint32_t want[4];
    } cases[] = {
        {0, 0xF800, 0x07E0, 0x001F, 0, {0xF800, 0x07E0, 0x001F, 0x8204}},
        {0xF000, 0x0F00, 0x00F0, 0x000F, 0, {0xFF00, 0x80F0, 0x000F, 0xF842}},
        {0x8000, 0x7C00, 0x03E0, 0x001F, 0, {0xFC00, 0x83E0, 0x001F, 0xC104}},
        {0, 0xFF0000, 0x00FF00, 0x0000FF, 0, {0xFF0000, 0x00FF00, 0x0000FF, 0x804020}},
        {0, 0xFF0000, 0x00FF00, 0x0000FF, 32, {0xFF0000, 0x00FF00, 0x0000FF, 0x804020}},
        {0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, 0, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF804020}},
        {0, 0xE0, 0x1C, 0x03, 0, {0xE0, 0x1C, 0x03, 0x88}},
    };
    for (const auto& c : cases) {
        P_TextureCaps caps;
        const P_TextureFormat* format = caps.linkFormat(c.a, c.r, c.g, c.b, c.bits);
        const unsigned bytes = format->getBytesPerPixel();
        // Two rows of two texels in rows of three: the third texel of each row stays untouched.
        std::vector<uint8_t> surface(3 * 2 * bytes, 0xAB);
        // The 3 is the length of a surface row in texels, the two 2s the size of the picture. The
        // colours themselves are packed without gaps.
        P_Driver::convertTexture(colours, format, surface.data(), 3, 2, 2);
        for (unsigned i = 0; i < 4; ++i) {
            // Maps the packed index to the wider surface row: texel 3 is row 1, column 1, so it
            // starts at (1 * 3 + 1) * bytes.
            const uint8_t* texel = &surface[((i / 2) * 3 + i % 2) * bytes];
            uint32_t value = 0;
            // Puts the texel together from its lowest byte upwards, which works for 1 to 4 bytes
            // and fixes the stored order as little-endian.
            for (unsigned b = 0; b < bytes; ++b)
                value |= uint32_t{texel[b]} << (8 * b);
            EXPECT_EQ(value, c.want[i]) << "format " << std::hex << c.r << " texel " << i;
        }
        // The texels at index 2 and 5 lie beyond the picture's width and must keep the fill byte.
        // A converter that ignored the row length would overwrite the first of them.
        for (unsigned row = 0; row < 2; ++row)
            for (unsigned b = 0; b < bytes; ++b)
                EXPECT_EQ(surface[(row * 3 + 2) * bytes + b], 0xAB);
    }
    // A missing format and surface are reported as an exception and not dereferenced.
    EXPECT_THROW(P_Driver::convertTexture(colours, nullptr, nullptr, 2, 2, 2), R_Exception*);
}
