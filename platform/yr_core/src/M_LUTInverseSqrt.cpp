#include "yr_core/M_LUTInverseSqrt.h"

namespace {
constexpr double squareRoot(double v)
{
    double r = v < 1.0 ? 1.0 : v;
    for (int i = 0; i < 64; ++i)
        r = 0.5 * (r + v / r);
    return r;
}

// For an odd exponent of s the wanted fraction is 2 / sqrt(1 + f), for an even one
// sqrt(2 / (1 + f)); each entry holds it at the middle of its bucket of f, rounded to 8 bits
// (f = 0 with an odd exponent would need 2.0 exactly and takes the largest entry instead).
constexpr std::array<unsigned char, 256> buildTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const bool oddExponent = (i & 0x80) != 0;
        const double f = ((i & 0x7F) + 0.5) / 128.0;
        const double root = oddExponent ? 2.0 / squareRoot(1.0 + f) : squareRoot(2.0 / (1.0 + f));
        const int entry = static_cast<int>((root - 1.0) * 256.0 + 0.5);
        table[i] = static_cast<unsigned char>(entry > 255 ? 255 : entry);
    }
    return table;
}
}

// Constant-initialised, so it is ready before any static initialiser of another module uses it.
constinit const std::array<unsigned char, 256> M_LUTInverseSqrt = buildTable();
