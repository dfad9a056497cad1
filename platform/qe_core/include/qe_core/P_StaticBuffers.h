#pragma once
// Scratch storage for data made while a batch is processed (the texture coordinates of
// vertices made by clipping). What requestUV hands out stays valid and unmoved until reset,
// which the engine calls once the batch has been converted and drawn.

#include "qe_core/P_VertexBuffer.h"

class P_StaticBuffers {
public:
    // count records (at least 1), uninitialised.
    static P_VertexBuffer::UV* requestUV(int count);
    // Makes all storage reusable; keeps it allocated.
    static void reset();
    // Records handed out since the last reset.
    static int getUVCount();
};
