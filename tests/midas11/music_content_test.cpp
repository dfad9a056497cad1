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
    EXPECT_GE(orders, 25);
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
        if (!looped)
            time += static_cast<double>(kStep) / kRate;
    }
    openmpt_module_destroy(song);

    EXPECT_TRUE(looped);
    EXPECT_EQ(previous, 0);  // the loop goes back to the first position
    ASSERT_EQ(static_cast<int>(startOf.size()), orders);
    // The parts' timeline, in seconds: the intro jumps to 9 at its 74 s mark and slides away; the
    // knot and the feedback follow; the cubes wait (up to 2 s) for 14 to start their stripes; the
    // cubes, the race and the forest run until the forest jumps to 24; then the wipe, the
    // shadows, the walk, the explosion and the credits (their scroll of a 1,536-row picture and
    // the 3 s fade) to the demo's end.
    constexpr double kIntroJump = 74.0, kSlide = 0.6, kKnot = 11.52, kFeedback = 15.0;
    constexpr double kCubes = 11.52, kRace = 37.5, kForest = 18.0;
    constexpr double kWipe = 4.1, kShadows = 28.0, kWalk = 20.0, kExplosion = 16.0, kCredits = (1536 + 480) / 37.5 + 3.0;
    // What loading a part group, or the credits, may take on a slow machine.
    constexpr double kLoading = 5.0;
    const double songEnd = time;
    EXPECT_GE(startOf[9] - startOf[0], kIntroJump);
    // Position 14 starts a little after the cubes, so their wait does wait, and well within it.
    const double cubesStart = kSlide + kKnot + kFeedback;
    EXPECT_GT(startOf[14] - startOf[9], cubesStart + 0.3);
    EXPECT_LT(startOf[14] - startOf[9], cubesStart + 1.0);
    EXPECT_GE(startOf[24] - startOf[14], kCubes + kRace + kForest + kLoading);
    EXPECT_GE(songEnd - startOf[24], kWipe + kShadows + kWalk + kExplosion + kCredits + 2 * kLoading);
}

} // namespace
