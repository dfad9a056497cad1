#include <scene/keyframe/ParallelFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

using namespace KF;

// Every index once, for counts below, at and far above the thread count, and again on a loop run
// from inside another (which runs on the calling thread).
TEST(ParallelFor, CallsEveryIndexOnce)
{
    for (size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 1000u}) {
        std::vector<std::atomic<int>> calls(count);
        parallelFor(count, [&](size_t i) { ++calls[i]; });
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(calls[i], 1) << "index " << i << " of " << count;
    }
    std::vector<std::atomic<int>> inner(8 * 50);
    parallelFor(8, [&](size_t outer) { parallelFor(50, [&](size_t i) { ++inner[outer * 50 + i]; }); });
    for (const auto& calls : inner)
        ASSERT_EQ(calls, 1);
}

// The first failing index's exception comes out, after every call has ended.
TEST(ParallelFor, RethrowsTheLowestFailingIndex)
{
    std::atomic<int> calls{0};
    try {
        parallelFor(200, [&](size_t i) {
            ++calls;
            if (i == 37 || i == 150 || i == 199)
                throw std::runtime_error(std::to_string(i));
        });
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "37");
    }
    EXPECT_EQ(calls, 200);
}
