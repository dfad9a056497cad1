// The runtime's arrays: laid out, padded and aligned for the active driver, re-laid out when
// resized after a driver switch, refused sizes reported as allocation failures.

#include "MathDriverHarness.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Gives the first match in the list's order of id and name, or null when no driver has this
// granularity.
const R_CPUDriver* driverWithGranularity(int g)
{
    for (const R_CPUDriver* d : driversUnderTest())
        if (d->getStructureGranularity() == g)
            return d;
    return nullptr;
}

bool aligned(const float* p, int alignment)
{
    return reinterpret_cast<uintptr_t>(p) % uintptr_t(alignment) == 0;
}

// Saves the active driver before each test and restores it afterwards, because the tests set it
// directly on Sys and would otherwise leak their choice into later tests.
class BlockedArrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = Sys->getActiveCPUDriver();
        g4 = driverWithGranularity(4);
        // A fatal failure in SetUp skips the test body, so the tests may dereference g4 without a
        // check.
        ASSERT_NE(g4, nullptr);
    }
    void TearDown() override { Sys->setActiveCPUDriver(previous); }

    R_CPUDriver* previous = nullptr;
    const R_CPUDriver* g4 = nullptr;
};
}

TEST_F(BlockedArrayTest, LayoutFollowsTheActiveDriver)
{
    // With no active driver the arrays fall back to granularity 1: five V3 take exactly 15 floats,
    // without padding.
    Sys->setActiveCPUDriver(nullptr);
    {
        M_Vector3Array vectors(5);
        M_ScalarArray scalars(5);
        EXPECT_EQ(vectors.getGranularity(), 1);
        EXPECT_EQ(vectors.getFloatCount(), 15);
        EXPECT_EQ(scalars.getFloatCount(), 5);
        EXPECT_TRUE(aligned(vectors.getMemory(), 16));
    }
    for (const R_CPUDriver* d : driversUnderTest()) {
        const ActiveDriver active(*d);
        const int g = d->getStructureGranularity();
        // Rounds up to whole blocks. For g 4, (5 + 3) / 4 = 2 blocks, so five V3 occupy 2 * 4 * 3
        // = 24 floats; for g 1 it is 5 blocks and 15 floats.
        const int blocks = (5 + g - 1) / g;
        M_Vector2Array v2(5);
        M_Vector3Array v3(5);
        M_Vector4Array v4(5);
        M_ScalarArray s(5);
        EXPECT_EQ(v3.getGranularity(), g) << describe(*d);
        EXPECT_EQ(v2.getFloatCount(), blocks * g * 2) << describe(*d);
        EXPECT_EQ(v3.getFloatCount(), blocks * g * 3) << describe(*d);
        EXPECT_EQ(v4.getFloatCount(), blocks * g * 4) << describe(*d);
        EXPECT_EQ(s.getFloatCount(), blocks * g) << describe(*d);
        for (const float* p : {v2.getMemory(), v3.getMemory(), v4.getMemory(), s.getMemory()})
            EXPECT_TRUE(aligned(p, d->getMemoryAlignment())) << describe(*d);
        // Runs to the float count, not the size, so that the padding lanes are checked too.
        for (int i = 0; i < v3.getFloatCount(); ++i)
            EXPECT_EQ(v3.getMemory()[i], 0.0f) << "padding and contents start zeroed";
    }
}

TEST_F(BlockedArrayTest, ResizingAfterADriverSwitchKeepsTheVectors)
{
    Sys->setActiveCPUDriver(nullptr);
    M_Vector3Array array(6);
    for (int k = 0; k < 6; ++k)
        array.set(k, V3(float(k), 10.0f + k, 20.0f + k));

    const ActiveDriver active(*g4);
    // The count stays 6 but the layout changes from g 1 to g 4, so setSize must move the floats
    // even though nothing grows.
    array.setSize(6);
    EXPECT_EQ(array.getGranularity(), 4);
    // A g 4 block of V3 holds 4 x, 4 y, then 4 z. Vector 2's z is therefore at 8 + 2 = 10, and
    // vector 5's y at 12 + 4 + 1 = 17.
    EXPECT_EQ(array.getMemory()[10], 22.0f) << "vector 2's z: block 0, after its x and y lanes";
    EXPECT_EQ(array.getMemory()[17], 15.0f) << "vector 5's y: block 1, lane 1";
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(array.get(k) == V3(float(k), 10.0f + k, 20.0f + k)) << k;

    // Growing from two blocks to three keeps the old vectors, and the added ones read as zero.
    array.setSize(9);
    EXPECT_EQ(array.getCurrentSize(), 9);
    EXPECT_TRUE(array.get(5) == V3(5, 15, 25));
    EXPECT_TRUE(array.get(8) == V3(0, 0, 0));
    // The same size and layout again keeps the storage; padding a driver wrote is zero again.
    const float* storage = array.getMemory();
    // Block 2 starts at float 24, where vector 8 has lane 0; lane 1 belongs to no vector while the
    // size is 9.
    array.getMemory()[25] = 7.0f;  // vector 9's x: padding in block 2
    array.setSize(9);
    EXPECT_EQ(array.getMemory(), storage);
    EXPECT_EQ(array.getMemory()[25], 0.0f);
    EXPECT_TRUE(array.get(5) == V3(5, 15, 25));
    array.setSize(2);
    EXPECT_TRUE(array.get(1) == V3(1, 11, 21));
    // Two vectors still fill one whole block: 4 * 3 floats.
    EXPECT_EQ(array.getFloatCount(), 12);
    array.setSize(0);
    EXPECT_EQ(array.getMemory(), nullptr);
}

TEST_F(BlockedArrayTest, CopiesAndMovesKeepContentsAndLayout)
{
    const ActiveDriver active(*g4);
    M_Vector3Array original(5);
    original.set(4, V3(1, 2, 3));
    M_Vector3Array copy(original);
    EXPECT_TRUE(copy.get(4) == V3(1, 2, 3));
    EXPECT_NE(copy.getMemory(), original.getMemory());
    EXPECT_TRUE(aligned(copy.getMemory(), g4->getMemoryAlignment()));

    // The target is created at g 1, so the assignment has to replace its layout as well as its
    // contents.
    Sys->setActiveCPUDriver(nullptr);
    M_Vector3Array assigned(1);
    assigned = copy;
    EXPECT_EQ(assigned.getGranularity(), 4) << "a copy keeps the layout it copies";
    EXPECT_TRUE(assigned.get(4) == V3(1, 2, 3));

    M_Vector3Array moved(std::move(copy));
    EXPECT_TRUE(moved.get(4) == V3(1, 2, 3));
    // The moved-from array is left empty, not merely unspecified.
    EXPECT_EQ(copy.getCurrentSize(), 0);
}

TEST_F(BlockedArrayTest, ImpossibleSizesThrowTheAllocationFailure)
{
    const ActiveDriver active(*g4);
    // One size is negative; the other is a valid int, but its float count, four per vector,
    // exceeds the int range.
    for (const int size : {-1, INT_MAX}) {
        try {
            M_Vector4Array array(size);
            ADD_FAILURE() << "size " << size << " accepted";
        } catch (R_MemoryException_Allocation* e) {
            EXPECT_STREQ(e->getErrorMessage(), "Out of system memory resources");
        }
    }
    M_ScalarArray kept(3);
    kept.set(2, 7.0f);
    // The exception is thrown as a pointer, hence the pointer type here. The size and contents
    // checked below must survive the refusal.
    EXPECT_THROW(kept.setSize(-5), R_MemoryException_Allocation*);
    EXPECT_EQ(kept.getCurrentSize(), 3) << "a refused resize keeps the array";
    EXPECT_EQ(kept.get(2), 7.0f);
}
