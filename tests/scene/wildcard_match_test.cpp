/*
 * Runs a table of patterns and names through both wildcardMatches and ScriptLoader::wildcardMatch,
 * which must give the same answer: case is ignored, brackets are literal and the pattern has to
 * cover the whole name.
 */
#include <scene/ScriptLoader.h>
#include <scene/WildcardMatch.h>

#include <gtest/gtest.h>

#include <string>

TEST(WildcardMatch, StarsAndQuestionMarksOverTheWholeName)
{
    const std::string a63(63, 'a');
    // "*x*y" on "axbyxy" needs a star to stretch past the first y, since the match must end at the
    // last one; "?*?" needs at least two letters.
    const struct {
        std::string pattern, text;
        bool matches;
    } cases[] = {
        {"", "", true},          {"", "a", false},          {"*", "", true},           {"*", "Lid", true},
        {"?", "", false},        {"*?", "", false},         {"L?D", "lid", true},      {"l*d", "LId", true},
        {"a*b", "a", false},     {"a**", "a", true},        {"*x*y", "axbyxy", true},  {"*x*y", "axbyx", false},
        {"Box*", "Box01", true}, {"Box*1", "Box10", false}, {"*_[1]", "a_[1]", true},  {"?*?", "ab", true},
        // Many stars before a letter the name lacks: refused by one pass, not by every split.
        {"*a*a*a*a*a*a*a*a*b", a63, false},
        {"*a*a*a*a*a*a*a*a*b", a63 + "b", true},
        {std::string(200, '*') + "b", std::string(5000, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatches(c.pattern.c_str(), c.text.c_str()), c.matches) << c.pattern << " " << c.text;
        EXPECT_EQ(ScriptLoader::wildcardMatch(c.pattern.c_str(), c.text.c_str()), c.matches) << c.pattern;
    }
}
