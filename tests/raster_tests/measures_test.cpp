// The speed tests' arithmetic that needs no device: the polygon test's cluster mean and error
// texts, the texture test's grid and tints.
#include "quarzel_tests/DirectXErrorName.h"
#include "quarzel_tests/Element_NPixel.h"
#include "quarzel_tests/Element_Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

double clusterMean(const std::vector<double>& samples)
{
    R_DLList<double> list;
    for (double s : samples)
        list.append(s);
    return Element_NPixel::clusterMeanRate(list);
}

TEST(PolygonRate, IsTheMeanOfTheFirstLargestClusterWithinTenPercent)
{
    // 105 lies above 95 x 1.1: clusters of 3, 3, 2 and 1; the first wins.
    EXPECT_DOUBLE_EQ(clusterMean({100, 105, 95, 200}), 100.0);
    // Equal largest clusters: the earliest sample's.
    EXPECT_DOUBLE_EQ(clusterMean({10, 50, 11, 51}), 10.5);
    // A stall among steady frames drops out.
    EXPECT_DOUBLE_EQ(clusterMean({1000, 1000, 20, 1000}), 1000.0);
    EXPECT_DOUBLE_EQ(clusterMean({}), 0.0);
}

TEST(DirectXErrorName, GivesTheLoggedTextOfACode)
{
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {DD_OK, "DD_OK"},
        {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING "},
        {DDERR_NOTLOCKED, "DDERR_NOTLOCKED "},
        {dx6Code(0x88760005), "DDERR_ALREADYINITIALIZED"},
        {dx6Code(0x88760000 + 695), "DDERR_VIDEONOTACTIVE"},
        {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED "},  // E_NOTIMPL
        {DDERR_GENERIC, "DDERR_GENERIC "},          // E_FAIL
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {dx6Code(0x88760000 + 699), " DEVICEDOESNTOWNSURFACE"},
        {D3DERR_SCENE_IN_SCENE, " D3DERR_SCENE_IN_SCENE"},
        {D3DERR_INVALIDVERTEXTYPE, " D3DERR_INVALIDVERTEXTYPE"},
        {dx6Code(0x88760000 + 781), " D3DERR_VIEWPORTDATANOTSET"},
        {dx6Code(0x88760818), "unknown errorcode"},  // a ValidateDevice answer, not in the table
        {12345, "unknown errorcode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(directXErrorName(c.code)), c.text) << std::hex << c.code;
}

TEST(TextureGridSize, HoldsEveryTextureInTheSquarestGrid)
{
    const struct {
        unsigned textures, columns, rows, empty;
    } cases[] = {
        // 16-bit textures, 2 to 32 MB.
        {16, 4, 4, 0},
        {32, 6, 6, 4},
        {64, 8, 8, 0},
        {128, 12, 11, 4},
        {256, 16, 16, 0},
        // 32-bit textures, 2 MB.
        {8, 3, 3, 1},
    };
    for (const auto& c : cases) {
        unsigned columns = 0, rows = 0, empty = 0;
        Element_Texture::gridFor(c.textures, columns, rows, empty);
        EXPECT_EQ(columns, c.columns) << c.textures;
        EXPECT_EQ(rows, c.rows) << c.textures;
        EXPECT_EQ(empty, c.empty) << c.textures;
    }
}

TEST(TextureTint, RunsFromOrangeAcrossAndBlueDown)
{
    EXPECT_EQ(Element_Texture::tintOf(0, 16, 0, 0, 4, 4), G_Color(190, 108, 0));
    // The last texture leans towards the blue of its row.
    const G_Color last = Element_Texture::tintOf(15, 16, 3, 3, 4, 4);
    EXPECT_GT(last.b, last.r);
}

}  // namespace
