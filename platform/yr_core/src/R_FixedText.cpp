#include "yr_core/R_FixedText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kMostDecimals = 4;
constexpr float kWholeLimit = 1e9f;
constexpr uint64_t kPowersOfTen[kMostDecimals + 1] = {1, 10, 100, 1000, 10000};

}  // namespace

size_t R_formatFixed(char* out, size_t size, float value, unsigned width, unsigned decimals, bool zeroPad)
{
    // printf rounds the exact binary value to the places asked for, in the present rounding
    // mode. A float's 24-bit significand times 10^4 (14 bits) is exact in a double, and
    // nearbyint rounds it in that mode, so the digits agree. Signs, infinities, NaN and large
    // values are printf's.
    if (decimals > kMostDecimals || std::signbit(value) || !(value < kWholeLimit)) {
        const int n = std::snprintf(out, size, zeroPad ? "%0*.*f" : "%*.*f", static_cast<int>(width),
                                    static_cast<int>(decimals), static_cast<double>(value));
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    const auto scaled = static_cast<uint64_t>(
        std::nearbyint(static_cast<double>(value) * static_cast<double>(kPowersOfTen[decimals])));
    char digits[32];
    char* end = digits + sizeof digits;
    char* p = end;
    uint64_t rest = scaled;
    for (unsigned i = 0; i < decimals; ++i, rest /= 10)
        *--p = static_cast<char>('0' + rest % 10);
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    const auto length = static_cast<size_t>(end - p);
    const size_t total = width > length ? width : length;
    if (size > 0) {
        const size_t room = size - 1;
        const size_t padding = total - length;
        const size_t padded = padding < room ? padding : room;
        std::memset(out, zeroPad ? '0' : ' ', padded);
        const size_t copied = length < room - padded ? length : room - padded;
        std::memcpy(out + padded, p, copied);
        out[padded + copied] = '\0';
    }
    return total;
}
