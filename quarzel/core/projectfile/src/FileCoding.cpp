#include "projectfile/FileCoding.h"

#include "yr_core/R_Crc32.h"

namespace {
using namespace ScramblerConstants;

// One step of the generator in Schrage's form, without the correction of negative results:
// a negative state stays negative and enters the next step as it is. The two products have
// the sign of g, so neither the difference nor a state from a crafted seed overflows.
int32_t nextState(int32_t g)
{
    return multiplier * (g % quotient) - remainder * (g / quotient);
}

int32_t startState(int32_t seed)
{
    return seed == 0 ? zeroSeedStart : seed;
}

uint8_t positionTerm(size_t i)
{
    return static_cast<uint8_t>(positionBase + positionStep * static_cast<uint32_t>(i));
}

uint8_t rotateRight(uint8_t b, unsigned n)
{
    return n ? static_cast<uint8_t>((b >> n) | (b << (8 - n))) : b;
}

uint8_t rotateLeft(uint8_t b, unsigned n)
{
    return n ? static_cast<uint8_t>((b << n) | (b >> (8 - n))) : b;
}
}

uint32_t calcCrc32(const void* bytes, size_t count)
{
    return R_crc32(bytes, count);
}

void scrambleBuffer(void* bytes, size_t count, int32_t seed)
{
    auto* p = static_cast<uint8_t*>(bytes);
    int32_t g = startState(seed);
    for (size_t i = 0; i < count; ++i) {
        g = nextState(g);
        uint8_t b = static_cast<uint8_t>(p[i] - static_cast<uint8_t>(g));
        b ^= positionTerm(i);
        p[i] = rotateRight(b, static_cast<unsigned>(i % rotationPeriod));
    }
}

void unscrambleBuffer(void* bytes, size_t count, int32_t seed)
{
    auto* p = static_cast<uint8_t*>(bytes);
    int32_t g = startState(seed);
    for (size_t i = 0; i < count; ++i) {
        g = nextState(g);
        uint8_t b = rotateLeft(p[i], static_cast<unsigned>(i % rotationPeriod));
        b ^= positionTerm(i);
        p[i] = static_cast<uint8_t>(b + static_cast<uint8_t>(g));
    }
}
