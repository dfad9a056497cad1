#pragma once
// .skd skin data: skin and bone names, the one-bone, init-weight and additional-weight vertex
// records, and optionally the vertex offsets.

#include <yr_core/M_Vector.h>

#include <cstdint>
#include <string>
#include <vector>

struct SkdVertex {
    int16_t vertex = 0;
    int8_t bone = 0;
    float weight = 1;
};

struct SkdFile {
    std::vector<std::string> skinNames, boneNames;
    std::vector<SkdVertex> oneBone, initWeight, additionalWeight;
    std::vector<M_Vector3Template<float>> offsets;  // empty: none written
};

std::vector<uint8_t> writeSKD(const SkdFile& file);
