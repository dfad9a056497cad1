#include "HugePageAllocator.h"
#include "IndexPool.h"
#include "Ngon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Growing across the huge-page size moves the records from operator new's blocks to huge-page
// blocks and back out of them, each given back the way it came (checked under the sanitizers).
TEST(HugePageAllocator, ArraysKeepTheirContentsAcrossTheHugePageSize)
{
    std::vector<int32_t, HugePageAllocator<int32_t>> values;
    const auto perHugePage = int32_t(HugePages::HUGE_PAGE / sizeof(int32_t));
    for (int32_t i = 0; i < 3 * perHugePage; ++i)
        values.push_back(i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % HugePages::HUGE_PAGE, 0u);
    for (int32_t i = 0; i < 3 * perHugePage; i += 4099)
        ASSERT_EQ(values[size_t(i)], i);
    values.resize(16);
    values.shrink_to_fit();
    EXPECT_EQ(values.back(), 15);
}

TEST(HugePageAllocator, PoolRecordsSurviveGrowthOntoHugePages)
{
    IndexPool<Ngon> pool(16);
    std::vector<int32_t> taken;
    while (size_t(pool.capacity()) * sizeof(Ngon) < 2 * HugePages::HUGE_PAGE) {
        const int32_t g = pool.allocate();
        pool[g].reset();
        pool[g].addVertex({float(g), 0, 0}, Ngon::SOURCE_EDGE);
        taken.push_back(g);
    }
    for (const int32_t g : taken) {
        ASSERT_EQ(pool[g].vertexCount, 1);
        ASSERT_EQ(pool[g].vertices[0].x, float(g));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&pool[0]) % alignof(Ngon), 0u);
}
