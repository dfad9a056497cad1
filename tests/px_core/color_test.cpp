/*
 * Pins down the colour arithmetic: byte order in memory, conversion from float, and blending
 * between two or four colours. The expected values also fix the rounding, to the nearest whole
 * number with halves going up.
 */
#include <px_core/G_Color.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(G_Color, StoresBlueGreenRedAlphaInMemoryOrder)
{
    const G_Color c(0x11, 0x22, 0x33, 0x44); // red, green, blue, alpha
    uint32_t word;
    std::memcpy(&word, &c, sizeof word);
    EXPECT_EQ(word, 0x44112233u); // alpha in the top byte, blue in the low byte
}

TEST(G_Color, TakesFloatColoursRoundedAndClamped)
{
    G_Color c;
    c = G_FColor(254.6f, -3.0f, 300.0f, 127.4f);
    EXPECT_EQ(c, G_Color(255, 0, 255, 127));
}

TEST(G_Color, InterpolatesEveryChannelLinearly)
{
    const G_Color from(190, 108, 0, 255);
    const G_Color to(251, 233, 209, 255);
    G_Color out;
    G_Color::interpolate(out, from, to, 0.0f);
    EXPECT_EQ(out, from);
    G_Color::interpolate(out, from, to, 1.0f);
    EXPECT_EQ(out, to);
    // The midpoints 220.5, 170.5 and 104.5 each round up, so truncation would fail here.
    G_Color::interpolate(out, from, to, 0.5f);
    EXPECT_EQ(out, G_Color(221, 171, 105, 255));
}

TEST(G_Color, BilinearBlendsTheNeighbourhood)
{
    const G_Color ul(0, 0, 0, 0), ur(200, 0, 0, 0), ll(0, 200, 0, 0), lr(200, 200, 200, 200);
    G_Color out;
    G_Color::bilinear(out, ul, ur, ll, lr, 0.0f, 0.0f);
    EXPECT_EQ(out, ul);
    G_Color::bilinear(out, ul, ur, ll, lr, 1.0f, 1.0f);
    EXPECT_EQ(out, lr);
    // The first fraction moves from left to right and the second from top to bottom; this corner
    // tells the two apart.
    G_Color::bilinear(out, ul, ur, ll, lr, 1.0f, 0.0f);
    EXPECT_EQ(out, ur);
    // The four corners weigh a quarter each: red is (200 + 200) / 4 = 100, blue just 200 / 4 = 50.
    G_Color::bilinear(out, ul, ur, ll, lr, 0.5f, 0.5f);
    EXPECT_EQ(out, G_Color(100, 100, 50, 50));
    // The output may alias an input.
    G_Color alias = ul;
    G_Color::bilinear(alias, alias, ur, ll, lr, 1.0f, 0.0f);
    EXPECT_EQ(alias, ur);
}

TEST(G_FColor, AddsAndScalesAllFourComponents)
{
    G_FColor c(10.0f, 20.0f, 30.0f, 40.0f);
    c += G_FColor(1.0f, 2.0f, 3.0f, 4.0f);
    c *= 0.5f;
    EXPECT_EQ(c, G_FColor(5.5f, 11.0f, 16.5f, 22.0f));
}
