// The demo's music as libopenmpt plays it: where each order position starts, measured by mixing
// the song, against the demo's synchronisation points.
#include "MusicContent.h"

#include <libopenmpt/libopenmpt.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

TEST(MusicContent, IsTheSameEachTimeItIsMade)
{
    EXPECT_TRUE(musicModule() == musicModule());
}

TEST(MusicContent, OrderPositionsStartWhereTheDemoSynchronises)
{
    const std::vector<uint8_t> bytes = musicModule();
    openmpt_module* song = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(song, nullptr);
    const int orders = openmpt_module_get_num_orders(song);
    EXPECT_GE(orders, 26);
    EXPECT_EQ(openmpt_module_get_num_channels(song), 4);

    // Mixed in steps of 10 ms, once through and on into the loop.
    constexpr int kRate = 44100;
    constexpr size_t kStep = kRate / 100;
    openmpt_module_set_repeat_count(song, -1);
    std::vector<float> scratch(2 * kStep);
    std::map<int, double> startOf;
    double time = 0;
    bool looped = false;
    int previous = 0;
    startOf[0] = 0;
    while (!looped && time < 600) {
        ASSERT_EQ(openmpt_module_read_interleaved_float_stereo(song, kRate, kStep, scratch.data()), kStep);
        const int order = openmpt_module_get_current_order(song);
        if (order != previous) {
            looped = order < previous;
            if (!looped)
                startOf.emplace(order, time);
            previous = order;
        }
        time += static_cast<double>(kStep) / kRate;
    }
    openmpt_module_destroy(song);

    EXPECT_TRUE(looped);
    EXPECT_EQ(previous, 0);  // the loop goes back to the first position
    ASSERT_EQ(static_cast<int>(startOf.size()), orders);
    EXPECT_GE(startOf[9] - startOf[0], 74.0);
    // Just under the knot and feedback parts' 26.52 s, so the cubes find position 14 playing.
    EXPECT_LT(startOf[14] - startOf[9], 26.52);
    EXPECT_GT(startOf[14] - startOf[9], 26.3);
    EXPECT_GE(startOf[24] - startOf[14], 70.0);
}

} // namespace
