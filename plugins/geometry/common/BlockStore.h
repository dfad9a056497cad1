#pragma once
// The four-lane block store of the SIMD multi-pass pipelines, over the store the engine's
// multi-pass base owns: vertex i lives in block i / 4 at lane i % 4; a block is ROWS rows of four
// 32-bit lanes (one attribute of four vertices per row), blocks laid out downwards from the
// storage pointer and the rows of a block upwards. Row r of vertex i lies at
// storage - 16 ROWS (i / 4 + 1) + 16 r + 4 (i % 4) bytes, so a vertex takes the 64 bytes the
// base counts per vertex of capacity whatever its material (a store of fewer rows for unlit
// materials would put the colour rows other code still writes into the block above).
//
// The outcode row keeps the 32 bits of the outcode; the texture coordinate pointer lives in the
// base's pointer array (a row's 32 bits cannot hold it), its row stays unused.

#include <cstddef>

namespace geometry_common {

struct BlockStore {
    static constexpr int LANES = 4;
    static constexpr int ROWS = 16;
    enum Row {
        X, Y, Z,
        NORMAL_X, NORMAL_Y, NORMAL_Z,
        OUTCODE,
        UV_SLOT,
        RED, GREEN, BLUE, ALPHA,
        SPECULAR_RED, SPECULAR_GREEN, SPECULAR_BLUE, FOG,
    };

    unsigned char* storage;

    // Row 0 of block b; row r follows 4 r floats above it.
    float* block(int b) const
    {
        return reinterpret_cast<float*>(storage - std::ptrdiff_t(16 * ROWS) * (std::ptrdiff_t(b) + 1));
    }
    float* at(int i, int row) const { return block(i / LANES) + LANES * row + i % LANES; }
};

}
