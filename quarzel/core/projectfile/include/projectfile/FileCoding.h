#pragma once
// The CRC-32 that guards project, template and database files, and the scrambler of their
// bodies. The scrambler constants are part of the file format: every file ever written
// depends on them, so they never change.

#include <cstddef>
#include <cstdint>

namespace ScramblerConstants {
// Multiplicative congruential generator, stepped in Schrage's decomposed form.
constexpr int32_t multiplier = 16807;       // a
constexpr int32_t modulus = 2147483647;     // m
constexpr int32_t quotient = modulus / multiplier;   // q = 127773
constexpr int32_t remainder = modulus % multiplier;  // r = 2836
constexpr int32_t zeroSeedStart = 19990415;  // replaces a seed of 0, which would stay 0
// Position term c0 + c1 * i and rotation period p.
constexpr uint32_t positionBase = 0x5A;
constexpr uint32_t positionStep = 0x3B;
constexpr uint32_t rotationPeriod = 7;
}

// Standard reflected CRC-32 (IEEE 802.3).
uint32_t calcCrc32(const void* bytes, size_t count);

void scrambleBuffer(void* bytes, size_t count, int32_t seed);
// Exact inverse of scrambleBuffer with the same seed.
void unscrambleBuffer(void* bytes, size_t count, int32_t seed);
