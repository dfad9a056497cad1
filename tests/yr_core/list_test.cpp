/*
 * Tests the doubly linked list R_DLList and its variant R_DLListInit, whose items are constructed
 * and destroyed. The list remembers the position of the last itemAt, and cachedIndex reports it,
 * with INT_MAX for none; appending or removing must drop it. Memory tests compare
 * R_Memory::bytesInUse before and after a list's life, so a node that is not freed shows as a
 * difference.
 */
#include "yr_core/R_DLList.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Walks by iterator, so it shows the links themselves without using itemAt or its cache.
std::vector<double> contents(const R_DLList<double>& list)
{
    return std::vector<double>(list.begin(), list.end());
}

// Each value is ten times its index, so a wrong node is recognised by its value.
void fill(R_DLList<double>& list, int n)
{
    for (int i = 0; i < n; ++i)
        list.append(i * 10.0);
}
}

TEST(List, EmptyAppendUnlinkRemove)
{
    R_DLList<double> list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.begin(), list.end());

    // A node from allocateNode is not part of the list until linkLast, so it can be filled first.
    double* a = list.allocateNode();
    *a = 1.5;
    list.linkLast(a);
    double* b = list.append(2.5);
    EXPECT_EQ(list.first(), a);
    EXPECT_EQ(list.next(a), b);
    EXPECT_EQ(list.next(b), nullptr);
    EXPECT_EQ(list.prev(a), nullptr);
    EXPECT_EQ(list.last(), b);

    // Sets the cache, so that the removal below has something to drop.
    list.itemAt(1);
    list.remove(a);
    EXPECT_EQ(list.first(), b);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.cachedIndex(), INT_MAX);

    // An unlinked node is the caller's to free; the list stays consistent without it.
    EXPECT_EQ(list.unlink(b), 0u);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
    list.freeNode(b);
}

TEST(List, ItemAtFromHeadTailAndCache)
{
    R_DLList<double> list;
    fill(list, 20);
    // Each sequence starts with no cache; later accesses reach from the cache where it is
    // nearest, the head or the tail otherwise, forwards and backwards.
    const std::vector<std::vector<unsigned>> sequences = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
        {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {2, 17, 9, 10, 8, 12, 1, 18, 19, 0, 11, 11, 6, 14},
    };
    for (const auto& sequence : sequences) {
        // Adding and removing a spare item drops the cache and leaves the twenty items as they
        // were.
        list.append(-1.0);
        list.remove(list.last());
        ASSERT_EQ(list.cachedIndex(), INT_MAX);
        // In the mixed sequence, 17 is 2 steps from the tail but 15 from the cached 2; then 9 is 8
        // steps back from the cached 17, against 9 from the head.
        for (unsigned index : sequence) {
            SCOPED_TRACE(index);
            EXPECT_EQ(list.itemAt(index), index * 10.0);
            EXPECT_EQ(list.cachedIndex(), static_cast<int>(index));
        }
    }
    // Writes through itemAt reach the node.
    list.itemAt(7) = -7.0;
    // Checks that the write changed a value only and left the neighbouring link intact.
    EXPECT_EQ(*list.next(list.first()), 10.0);
    EXPECT_EQ(contents(list)[7], -7.0);
}

TEST(List, CacheDroppedWhenLinksChange)
{
    R_DLList<double> list;
    fill(list, 6);
    list.itemAt(3);
    // A stale cache after unlinking node 2 would give the old item 3 at index 3.
    list.remove(&list.itemAt(2));
    EXPECT_EQ(list.cachedIndex(), INT_MAX);
    // Without the 20 the items are 0, 10, 30, 40, 50, so index 3 now holds 40.
    EXPECT_EQ(list.itemAt(3), 40.0);
    list.append(60.0);
    EXPECT_EQ(list.cachedIndex(), INT_MAX);
    EXPECT_EQ(list.itemAt(5), 60.0);
    EXPECT_EQ(contents(list), (std::vector<double>{0, 10, 30, 40, 50, 60}));
}

TEST(List, OutOfRangeIndexThrows)
{
    R_DLList<double> list;
    EXPECT_THROW(list.itemAt(0), R_Exception*);
    fill(list, 3);
    try {
        list.itemAt(3);
        // Reached only when itemAt does not throw; without it the test would pass with no
        // exception at all.
        FAIL();
    } catch (R_Exception* e) {
        EXPECT_STREQ(e->getErrorMessage(), "List index 3 is outside a list of 3 items");
    }
}

TEST(List, RemoveAllFreesEveryNode)
{
    const size_t before = R_Memory::bytesInUse();
    {
        R_DLList<double> list;
        fill(list, 50);
        list.itemAt(10);
        list.removeAll();
        EXPECT_EQ(list.count(), 0u);
        EXPECT_EQ(list.cachedIndex(), INT_MAX);
        // Checked while the list still lives, so the nodes must have been freed by removeAll and
        // not by the destructor.
        EXPECT_EQ(R_Memory::bytesInUse(), before);
        fill(list, 5);  // left for the destructor
    }
    EXPECT_EQ(R_Memory::bytesInUse(), before);
}

TEST(ListInit, ConstructsAndDestroysItsStrings)
{
    const size_t before = R_Memory::bytesInUse();
    {
        R_DLListInit<std::string> paths;
        std::string* fresh = paths.allocateNode();
        // The node already holds a constructed string; assigning to raw memory on the next line
        // would be undefined.
        EXPECT_EQ(*fresh, "");
        *fresh = "a path long enough to live on the heap, not in the string itself";
        paths.linkLast(fresh);
        paths.append("second path, also far too long for the short string buffer");
        paths.append("third");
        EXPECT_EQ(paths.itemAt(1), "second path, also far too long for the short string buffer");
        paths.remove(paths.first());
        EXPECT_EQ(*paths.first(), "second path, also far too long for the short string buffer");
        // The remaining strings are destroyed by the list's destructor; leak checkers see the
        // heap buffers of any string that is not.
    }
    EXPECT_EQ(R_Memory::bytesInUse(), before);
}

namespace {
// Counts its living objects and can be told to fail. The throw comes before the count goes up,
// since no destructor runs for an object whose constructor threw.
struct Fragile {
    static inline int live = 0;
    static inline bool failNext = false;
    Fragile()
    {
        if (failNext)
            throw std::runtime_error("construction failed");
        ++live;
    }
    // Copying never fails, so the exception expected from append shows that it default-constructs
    // the node's item before giving it the value.
    Fragile(const Fragile&) { ++live; }
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --live; }
};
}

TEST(ListInit, FailedConstructionLeavesListUnchangedAndFreesNode)
{
    const size_t before = R_Memory::bytesInUse();
    {
        R_DLListInit<Fragile> list;
        const Fragile value;
        list.append(value);
        Fragile::failNext = true;
        EXPECT_THROW(list.append(value), std::runtime_error);
        // The flag is static and would make later constructions fail too.
        Fragile::failNext = false;
        EXPECT_EQ(list.count(), 1u);
        EXPECT_EQ(Fragile::live, 2);  // the value and its copy in the list
    }
    EXPECT_EQ(Fragile::live, 0);
    EXPECT_EQ(R_Memory::bytesInUse(), before);
}
