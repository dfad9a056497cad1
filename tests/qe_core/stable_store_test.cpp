/*
 * Fills a store in three batches with a reservation between them, then checks it against a
 * separate list of the addresses it handed out, and finally empties and reuses it.
 */
#include "qe_core/P_StableStore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Record {
    int value = 0;
    Record* next = nullptr;
};

// Blocks of several sizes (grown, then reserved, then grown again): every record keeps its
// address, is found by its index and is walked in order.
TEST(StableStore, RecordsKeepTheirAddressesAcrossBlocksAndAreFoundByIndex)
{
    P_StableStore<Record> store;
    std::vector<Record*> addresses;
    // The size of the address list is read before the push, so it is the new record's index: the
    // first record gets 0, the last 1340.
    const auto append = [&](int count) {
        for (int i = 0; i < count; ++i)
            addresses.push_back(&store.emplace_back(Record{static_cast<int>(addresses.size())}));
    };
    append(40);
    store.reserve(1000);
    // One record more than was reserved, so the test does not stop exactly at the reservation.
    append(1001);
    append(300);
    ASSERT_EQ(store.size(), addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(&store[i], addresses[i]) << i;
        EXPECT_EQ(store.indexOf(addresses[i]), i);
        EXPECT_EQ(addresses[i]->value, static_cast<int>(i));
    }
    EXPECT_EQ(&store.front(), addresses.front());
    EXPECT_EQ(&store.back(), addresses.back());
    int expected = 0;
    // The const view makes the loop use the store's const iterators, and the running number proves
    // that none is skipped or repeated.
    for (const Record& r : std::as_const(store))
        EXPECT_EQ(r.value, expected++);
    EXPECT_EQ(expected, static_cast<int>(addresses.size()));

    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.begin(), store.end());
    store.emplace_back(Record{7});
    EXPECT_EQ(store[0].value, 7);
    EXPECT_EQ(&store.front(), &store.back());
}

} // namespace
