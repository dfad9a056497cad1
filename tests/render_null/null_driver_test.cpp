// The null driver's fixed records and its memory execute buffer.

#include <qe_drv_null/P_Null.h>
#include <qe_drv_null/P_NullExecuteBuffer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The list has no count used here, so its links are walked to the end; an empty list gives 0.
int count(const R_DLList<P_DisplayMode*>& modes)
{
    int n = 0;
    for (auto* m = modes.first(); m; m = modes.next(m))
        ++n;
    return n;
}

// Tests initialise the driver themselves, since the way they do it is part of what they check;
// only the shutdown is shared.
class NullDriverTest : public ::testing::Test {
protected:
    void TearDown() override { driver.deinit(); }
    P_Null driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};
};

}  // namespace

// Checks the capability values, then repeats initialisation and mode setting to see that the same
// objects stay in use.
TEST_F(NullDriverTest, FixedRecordsAreBuiltOnceAndKeptOnReinitialisation)
{
    driver.DRV_init(0);
    P_NullDriverCaps* caps = driver.getNullCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(driver.getCaps(), caps);
    // All four depths must be accepted, although the mode list checked further down holds a single
    // 16-bit mode.
    for (unsigned bits : {8u, 16u, 24u, 32u})
        EXPECT_EQ(caps->canRenderToThisBPP(bits), 1) << bits;
    EXPECT_EQ(caps->displayWord, 0);
    EXPECT_EQ(std::vector<int>(std::begin(caps->modeWords), std::end(caps->modeWords)), (std::vector<int>{4, 4}));
    EXPECT_EQ(std::vector<int>(std::begin(caps->shadingWords), std::end(caps->shadingWords)),
              (std::vector<int>{1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(caps->largestModeWidth, 1024u);
    EXPECT_EQ(caps->largestModeHeight, 768u);
    EXPECT_EQ(caps->depthLimit, 16711680.0f);
    EXPECT_EQ(caps->textureCoordinateSets, 2u);
    EXPECT_EQ(caps->simultaneousTextures, 2u);
    EXPECT_EQ(caps->blendStages, 3u);

    // The z-buffer format is there before any mode is set.
    ASSERT_NE(driver.DRV_getZBufferFormat(), nullptr);
    EXPECT_EQ(driver.DRV_getZBufferFormat()->getZBitMask(), 0xFFFFFFu);

    // Initialising again (the CPU test switches drivers every run) neither leaks nor links the
    // mode twice.
    driver.DRV_init(0);
    // Both entry points are repeated. An unchanged pointer shows the record was not rebuilt, and a
    // mode count of 1 shows nothing was linked again.
    driver.init();
    EXPECT_EQ(driver.getNullCaps(), caps);
    ASSERT_EQ(count(caps->getModes()), 1);
    // first() points at the stored pointer, so two dereferences reach the mode; the assertion
    // above guarantees there is one.
    const P_DisplayMode& mode = **caps->getModes().first();
    EXPECT_EQ(mode.getWidth(), 640u);
    EXPECT_EQ(mode.getHeight(), 480u);
    EXPECT_EQ(mode.getBitsPerPixel(), 16u);

    // Texture capabilities are read only after a mode is set. The windowed mode that follows must
    // keep the record the fullscreen mode left.
    driver.DRV_setFullscreen(0);
    P_TextureCaps* textures = driver.getTextureCaps();
    ASSERT_NE(textures, nullptr);
    driver.DRV_setWindow(0);
    EXPECT_EQ(driver.getTextureCaps(), textures);
    P_TextureFormat* argb = textures->normalFormat;
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->getAlphaMask(), 0xFF000000u);
    EXPECT_EQ(argb->getBlueMask(), 0x000000FFu);
    // The five other choices are compared by pointer: they must be the very same format object,
    // not an equal one.
    for (P_TextureFormat* chosen : {textures->normalAlphaFormat, textures->minimumFormat, textures->minimumAlphaFormat,
                                    textures->maximumFormat, textures->maximumAlphaFormat})
        EXPECT_EQ(chosen, argb);
}

// Checks alignment and bounds for small and large blocks, with vertices of 40 bytes each.
TEST_F(NullDriverTest, VertexBlocksAreAlignedInsideTheirAllocation)
{
    driver.init();
    P_NullExecuteBuffer buffer(&driver);
    for (int vertices : {1, 3, 100}) {
        P_NullExecuteBuffer::MemoryBlock* block = buffer.allocateBlock(vertices);
        EXPECT_EQ(block->vertexSize, 40u);
        // As integers the addresses can be tested for a remainder and compared with the
        // allocation's bounds.
        const auto data = reinterpret_cast<uintptr_t>(block->data);
        const auto start = reinterpret_cast<uintptr_t>(block->allocation);
        // The 28 spare bytes suffice for any start that is a multiple of 4: in the worst case, 4
        // past a 32-byte boundary, the data moves up by exactly 28.
        EXPECT_EQ(data % 32, 0u);
        EXPECT_GE(data, start);
        // The data ends within the vertex size x vertices + 28 bytes allocated.
        EXPECT_LE(data + 40u * static_cast<unsigned>(vertices), start + 40u * static_cast<unsigned>(vertices) + 28u);
        buffer.releaseBlock(block);
    }
}

// Fills two streams with known values, grows and then shrinks the buffers, and compares the
// contents after each step.
TEST_F(NullDriverTest, ResizingKeepsTheWrittenVerticesOfEveryStream)
{
    driver.init();
    P_NullExecuteBuffer buffer(&driver);
    buffer.allocate();
    buffer.DRV_resizeBuffers(2, 10);
    // Both are filled in by the lock, which takes them by reference; the pointers are fetched
    // again with every lock.
    float** pointers = nullptr;
    int sets = 0;
    buffer.DRV_lockBuffers(0, 2, pointers, sets);
    EXPECT_EQ(sets, 2);
    // Ten vertices of 40 bytes are 100 floats per stream. The value names its place, so float 5 of
    // stream 1 is 1005 and mixed-up streams would show.
    for (int b = 0; b < 2; ++b)
        for (int f = 0; f < 100; ++f)
            pointers[b][f] = static_cast<float>(b * 1000 + f);
    buffer.DRV_unlockBuffers(0, 2);
    buffer.getSlot(0).written = 10;  // as the run's end counts them

    // Works on the pointers and sets variables outside it. Only streams 0 and 1 hold known values,
    // so the loop stops at two even when three are locked.
    auto expectKept = [&](int streams, int floats) {
        // From each stream's start, not from where the next run would write.
        const int written = buffer.getSlot(0).written;
        // The count is cleared just for the lock and put back straight after, so the next resize
        // still sees the real number of written vertices.
        buffer.getSlot(0).written = 0;
        buffer.DRV_lockBuffers(0, streams, pointers, sets);
        buffer.getSlot(0).written = written;
        for (int b = 0; b < 2 && b < streams; ++b)
            for (int f = 0; f < floats; ++f)
                ASSERT_EQ(pointers[b][f], static_cast<float>(b * 1000 + f)) << b << " " << f;
        buffer.DRV_unlockBuffers(0, streams);
    };
    buffer.DRV_resizeBuffers(3, 20);  // grows: two copied, one added
    EXPECT_EQ(buffer.getSlot(0).bufferCount, 3);
    EXPECT_EQ(buffer.getSlot(0).capacity, 20);
    EXPECT_NE(buffer.getVertexBuffer(0, 2), nullptr);
    expectKept(3, 100);
    // Five vertices of 10 floats leave 50 per stream to compare, and the third stream must be
    // gone.
    buffer.DRV_resizeBuffers(2, 5);  // shrinks: as much as fits of two
    EXPECT_EQ(buffer.getVertexBuffer(0, 2), nullptr);
    expectKept(2, 50);
    buffer.deallocate();
}
