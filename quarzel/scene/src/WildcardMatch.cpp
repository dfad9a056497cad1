#include "scene/WildcardMatch.h"

#include <cctype>

namespace {

bool sameLetter(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

} // namespace

// One pass with a single resume point: on a mismatch only the last '*' seen is widened by one
// character, since any earlier '*' could only lead to the same positions again. Time is bounded
// by pattern length times text length whatever the pattern.
bool wildcardMatches(const char* pattern, const char* text)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '?' || sameLetter(*pattern, *text))) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}
