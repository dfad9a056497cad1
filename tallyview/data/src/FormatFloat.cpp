/*
 * Formats a double by a pattern of '#', '0', ',' and '.', followed by any text, which is appended
 * unchanged. The pattern only decides how many decimals are shown and whether thousands are
 * grouped; '#' and '0' count alike. Rounding works on a string of decimal digits instead of on the
 * binary value, and the sign and commas are added to the rounded result.
 */
#include "tv_data/FormatFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kSignificantDigits = 15;  // what a double holds for certain

// |value| rounded half away from zero to `decimals` places, from its 15 significant digits (so
// 2.675, stored as 2.67499999..., gives 2.68 as it reads): the integer digits and the decimals.
void roundDecimal(double value, int decimals, std::string& whole, std::string& fraction)
{
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.*e", kSignificantDigits - 1, std::fabs(value));
    std::string digits;
    for (const char* c = scientific; *c && *c != 'e'; ++c) {
        if (*c != '.')
            digits += *c;
    }
    // For 0.05 the exponent is -2, so point is -1: one zero goes in front, point becomes 0 and the
    // fraction starts "05".
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    // Digits before the point: exponent + 1 (negative: that many zeros after it first).
    int point = exponent + 1;
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    const int kept = point + decimals;
    if (kept < static_cast<int>(digits.size())) {
        const bool up = kept >= 0 && digits[static_cast<size_t>(kept)] >= '5';
        digits.resize(static_cast<size_t>(std::max(kept, 0)));
        // Carries leftwards through nines. 9.996 at two decimals keeps "999", turns it into "000",
        // then gains a leading 1 and moves the point: "10" and "00".
        for (int i = kept - 1; up; --i) {
            if (i < 0) {
                digits.insert(0, "1");
                ++point;
                break;
            }
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
    }
    // Pads with zeros where the 15 digits end before the last wanted place, as with 1e20.
    digits.resize(static_cast<size_t>(point + decimals), '0');
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
}
}

std::string FormatFloat(const char* format, double value)
{
    const size_t patternLength = std::strspn(format, "#0,.");
    const std::string pattern(format, patternLength);
    const char* suffix = format + patternLength;
    // Must come before roundDecimal, which looks for the 'e' that infinities and NaN do not print.
    if (!std::isfinite(value))
        return std::string(std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF") + suffix;

    const size_t point = pattern.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(pattern.size() - point - 1);
    // Without a '.', point is npos, so a comma anywhere groups; a comma after the point does not.
    const bool grouped = pattern.find(',') < point;

    std::string whole;
    std::string fraction;
    roundDecimal(value, decimals, whole, fraction);
    std::string text;
    // The sign depends on the rounded digits: -0.001 at two decimals gives "0.00", not "-0.00".
    if (value < 0 && (whole != "0" || fraction.find_first_not_of('0') != std::string::npos))
        text = "-";
    for (size_t i = 0; i < whole.size(); ++i) {
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0)
            text += ',';
        text += whole[i];
    }
    if (decimals > 0)
        text += "." + fraction;
    return text + suffix;
}
