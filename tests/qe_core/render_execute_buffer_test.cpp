// The execute buffer's engine side: index packing and material runs over a stream buffer kept
// in memory that records what it is asked to draw.

#include "MemoryExecuteBuffer.h"

#include "qe_core/P_StreamExecuteBuffer.h"
#include "qe_core/P_Material.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ExecuteBufferPacking, RangesPackTheirLastIndexToo)
{
    struct {
        int first, last;
        std::vector<uint32_t> entries;
        int packedThrough;  // 16-bit positions 0..packedThrough hold the entries
    } cases[] = {
        {1, 4, {10, 11, 12, 13, 14, 15}, 5},  // even-aligned 0..3 plus position 4, so 0..5
        {0, 0, {7, 9}, 1},
        {0, 5, {1, 2, 3, 4, 5, 6}, 5},
        // Long enough for three steps of eight and pairs after them; entries above 16 bits keep
        // their low half.
        {1, 26, {0, 1, 2, 3, 4, 5, 0x1FFFF, 7, 8, 9, 10, 11, 12, 13, 0x2800E, 15, 16, 17, 65535, 65534, 20, 21, 22, 23, 24,
                 25, 26, 27},
         27},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> list = c.entries;
        P_StreamExecuteBuffer::packIndices(list.data(), static_cast<int>(list.size()), c.first, c.last);
        const std::vector<uint16_t> packed = halves(list.data(), c.packedThrough + 1);
        for (int p = 0; p <= c.packedThrough; ++p)
            EXPECT_EQ(packed[static_cast<size_t>(p)], c.entries[static_cast<size_t>(p)] & 0xFFFFu)
                << "range " << c.first << "-" << c.last << " position " << p;
    }

    // A list of odd length ends its last pair with 0 instead of reading past the list.
    std::vector<uint32_t> odd = {4, 5, 6, 0xDEAD};
    P_StreamExecuteBuffer::packIndices(odd.data(), 3, 0, 2);
    EXPECT_EQ(halves(odd.data(), 4), (std::vector<uint16_t>{4, 5, 6, 0}));
}

TEST(ExecuteBufferRuns, EachPassDrawsTheRunsPolygonsAsTriangles)
{
    P_Material material;
    material.getMaterialInfo().passCount = 2;
    MemoryExecuteBuffer buffer;
    float** pointers = nullptr;
    int sets = 0;

    buffer.begin(&material, 6, pointers, sets);
    EXPECT_EQ(sets, 1);
    ASSERT_NE(pointers[0], nullptr);
    ASSERT_NE(pointers[1], nullptr);
    EXPECT_EQ(pointers[2], nullptr);
    buffer.appendVertices(5);
    const int quad[] = {0, 1, 2, 3};
    buffer.appendPolygon(quad, 4);
    // Corners the run has not written by its end are refused whole and counted: vertex 5 is
    // reserved but not written, 6 lies past the run, -1 before it.
    const int unwritten[] = {0, 4, 5};
    const int past[] = {6, 0, 1};
    const int before[] = {0, -1, 1};
    for (const int* corners : {unwritten, past, before})
        buffer.appendPolygon(corners, 3);
    buffer.end();
    EXPECT_EQ(buffer.getRefusedPolygonCount(), 3);

    ASSERT_EQ(buffer.draws.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(buffer.draws[static_cast<size_t>(pass)].pass, pass);
        EXPECT_EQ(buffer.draws[static_cast<size_t>(pass)].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    }

    // The next run follows the vertices written before it.
    buffer.draws.clear();
    buffer.begin(&material, 3, pointers, sets);
    buffer.appendVertices(3);
    const int triangle[] = {0, 1, 2};
    buffer.appendPolygon(triangle, 3);
    buffer.end();
    ASSERT_EQ(buffer.draws.size(), 2u);
    EXPECT_EQ(buffer.draws[0].indices, (std::vector<uint16_t>{5, 6, 7}));
    EXPECT_EQ(buffer.getTriangleCount(), 3);

    // Outside a run a polygon waits for the run a single-pass pipeline opens; ending without
    // one refuses it.
    buffer.appendPolygon(triangle, 3);
    buffer.end();
    EXPECT_EQ(buffer.getRefusedPolygonCount(), 4);
    EXPECT_EQ(buffer.getTriangleCount(), 3);

    buffer.deallocate();
    EXPECT_EQ(buffer.live, 0);
}

TEST(ExecuteBufferRuns, SinglePassBatchesNumberOnAcrossCalls)
{
    P_Material material;
    material.getMaterialInfo().passCount = 1;
    MemoryExecuteBuffer buffer;
    buffer.setAppendMaterial(&material);
    float** pointers = nullptr;
    int sets = 0;

    // Polygons may come before the run opens and before their vertices are written.
    const int early[] = {2, 1, 0};
    buffer.appendPolygon(early, 3);
    buffer.beginSinglePassPolygon(3, pointers, sets);
    pointers[0][0] = 42.0f;
    buffer.appendVertices(3);
    // A second batch of the same object grows the buffer, which keeps the first batch, and
    // writes on at the fourth vertex (8 floats a vertex).
    buffer.beginSinglePassPolygon(300, pointers, sets);
    EXPECT_EQ(pointers[0][-24], 42.0f);
    buffer.appendVertices(300);
    const int corners[] = {0, 3, 302};
    buffer.appendPolygon(corners, 3);
    buffer.end();
    ASSERT_EQ(buffer.draws.size(), 1u);
    EXPECT_EQ(buffer.draws[0].indices, (std::vector<uint16_t>{2, 1, 0, 0, 3, 302}));
    EXPECT_EQ(buffer.getSlot(0).written, 303);
    buffer.deallocate();
}
