// The device colour word every writer of device vertices shares: layout, clamping and rounding.
#include "qe_core/P_DeviceVertex.h"

#include <gtest/gtest.h>

#include <limits>

// The word holds alpha, red, green and blue from the top byte down. Ties go to the even neighbour:
// 0.5 gives 0, 1.5 and 2.5 both give 2, and 254.5 gives 254 (0xFE).
TEST(DeviceVertex, FloatChannelsRoundToNearestEvenWithinTheByte)
{
    // Not-a-number must end as 0, like a negative channel.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char* what;
        float r, g, b, a;
        uint32_t word;
    } cases[] = {
        {"halves go to the even byte", 0.5f, 1.5f, 2.5f, 254.5f, 0xFE000202u},
        {"just below and above a half", 127.49f, 127.51f, 0.49f, 255.0f, 0xFF7F8000u},
        {"out of range and not-a-number clamp", 300.0f, -4.0f, nan, 1e30f, 0xFFFF0000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P_DeviceVertex::colorWord(c.r, c.g, c.b, c.a), c.word) << c.what;
    EXPECT_EQ(P_DeviceVertex::colorWord(G_Color(0x12, 0x34, 0x56, 0x78)), 0x78123456u);
}
