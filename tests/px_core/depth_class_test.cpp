// Depth classes: the display modes and the engine's drivers share one mapping.
#include <px_core/G_DepthClass.h>

#include <gtest/gtest.h>

TEST(DepthClass, OnlyTheRenderedDepthsHaveAClass)
{
    const struct {
        unsigned bits, depthClass;
    } cases[] = {{16, 2}, {24, 3}, {32, 4}, {0, 0}, {8, 0}, {15, 0}, {31, 0}, {64, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(G_depthClass(c.bits), c.depthClass) << c.bits;
}
