/*
 * Serves short-lived UV records from a shared arena of blocks. Requests advance through the blocks
 * until reset rewinds to the first one; the blocks are kept for reuse, so records handed out
 * before a reset will be handed out again.
 */
#include "qe_core/P_StaticBuffers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Blocks that are never moved, so earlier requests stay valid while later ones are served.
struct UVArena {
    static constexpr size_t kBlock = 4096;

    struct Block {
        std::unique_ptr<P_VertexBuffer::UV[]> records;
        size_t size;
    };
    std::vector<Block> blocks;
    size_t current = 0;  // block being filled
    size_t used = 0;     // records used in it
    int handedOut = 0;

    P_VertexBuffer::UV* take(size_t count)
    {
        // A request is never split: with 4000 of 4096 records used, asking for 200 moves on and
        // leaves 96 idle until the next reset.
        while (current < blocks.size() && used + count > blocks[current].size) {
            ++current;
            used = 0;
        }
        if (current == blocks.size()) {
            // Requests above kBlock get a block of their own size.
            const size_t size = std::max(kBlock, count);
            blocks.push_back({std::make_unique<P_VertexBuffer::UV[]>(size), size});
        }
        P_VertexBuffer::UV* records = blocks[current].records.get() + used;
        used += count;
        handedOut += static_cast<int>(count);
        return records;
    }
};

UVArena& arena()
{
    static UVArena instance;
    return instance;
}

}  // namespace

P_VertexBuffer::UV* P_StaticBuffers::requestUV(int count)
{
    return arena().take(static_cast<size_t>(std::max(count, 1)));
}

void P_StaticBuffers::reset()
{
    UVArena& a = arena();
    a.current = 0;
    a.used = 0;
    a.handedOut = 0;
}

int P_StaticBuffers::getUVCount()
{
    return arena().handedOut;
}
