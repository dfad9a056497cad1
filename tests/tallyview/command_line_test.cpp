// The command-line parser, the hand-over between instances and list files.
#include "tv_data/CommandLine.h"
#include "tv_data/HandOver.h"
#include "tv_data/ListFile.h"

#include <gtest/gtest.h>

namespace {
// The parser is checked by a table of command lines, each with the file name it must return and
// the three global flags it must set. Because the results lie partly in globals, the flags are
// cleared around the calls. The other tests check the splitting and joining of arguments, the byte
// message passed between instances, and list files. There the pattern is one good input that must
// come back unchanged, followed by inputs that must be refused.
struct ParseCase {
    std::string text;
    std::string file;
    bool debug, submit, upgrade;
};

void clearFlags()
{
    DebugMode = SubmitMode = UpgradeMode = false;
}
}

TEST(CommandLine, ParserTable)
{
    // With 200 characters the switch ends 208 characters into the tail, within the 255 that are
    // parsed. With 300 it lies behind the limit and SubmitMode stays false.
    const std::string longTail(300, 'x');
    const ParseCase cases[] = {
        {"", "", false, false, false},
        {"/SubMit one.qzp", "one.qzp", false, true, false},
        {"one.qzp /SubMit", "one.qzp", false, true, false},
        {"one.qzp -hwupgrade", "one.qzp", false, true, true},
        {"-Debug", "", true, false, false},
        {"-unknown one.qzp", "one.qzp", false, false, false},
        {"one.qzp two.qzp", "one.qzp", false, false, false},
        {"\"/tmp/my results/one.qzb\" -submit", "/tmp/my results/one.qzb", false, true, false},
        {"\"\"", "\"\"", false, false, false},
        {"\"unclosed one.qzp -submit", "", false, false, false},
        {"one.qzp \"unclosed -submit", "one.qzp", false, false, false},
        {"/home/user/one.qzb", "/home/user/one.qzb", false, false, false},
        {"/home/user/one.qzb /debug", "/home/user/one.qzb", true, false, false},
        {"one.qzp  -submit", "one.qzp", false, true, false},
        // Behind the first token only 255 characters are parsed further.
        {"one.qzp " + longTail + " -submit", "one.qzp", false, false, false},
        {"one.qzp " + std::string(200, 'x') + " -submit", "one.qzp", false, true, false},
    };
    for (const ParseCase& c : cases) {
        // Without this a flag set by one row could show up in the next row's result.
        clearFlags();
        EXPECT_EQ(ParseCommandLine(c.text), c.file) << c.text;
        EXPECT_EQ(DebugMode, c.debug) << c.text;
        EXPECT_EQ(SubmitMode, c.submit) << c.text;
        EXPECT_EQ(UpgradeMode, c.upgrade) << c.text;
    }
    clearFlags();
}

TEST(CommandLine, TokensAndJoining)
{
    // The result is the offset where the next token starts, and 0 means there is none. In the
    // third text the quoted part takes offsets 0 to 4 and the blank 5, so c is at 6.
    EXPECT_EQ(NextCommandToken("abc def"), 4);
    EXPECT_EQ(NextCommandToken("abc"), 0);
    EXPECT_EQ(NextCommandToken("\"a b\" c"), 6);
    EXPECT_EQ(NextCommandToken("\"a b c"), 0);
    EXPECT_EQ(JoinArguments({"/tmp/a b.qzp", "-submit"}), "\"/tmp/a b.qzp\" -submit");
    EXPECT_EQ(JoinArguments({}), "");
    clearFlags();
    // Joining and parsing must fit together: the quotes added around the blank are removed again,
    // and the switch behind them still counts.
    EXPECT_EQ(ParseCommandLine(JoinArguments({"/tmp/a b.qzp", "-submit"})), "/tmp/a b.qzp");
    EXPECT_TRUE(SubmitMode);
    clearFlags();
}

TEST(HandOver, RoundTripAndRefusals)
{
    const std::vector<std::string> arguments = {"/home/u/one.qzb", "-submit", "r\xc3\xa9sultat"};
    const auto decoded = DecodeHandOver(EncodeHandOver(arguments));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, arguments);
    // No arguments is a valid message that decodes to an empty list, unlike the empty byte vector
    // that stands for a refusal to encode.
    EXPECT_EQ(DecodeHandOver(EncodeHandOver({}))->size(), 0u);

    EXPECT_TRUE(EncodeHandOver(std::vector<std::string>(17, "x")).empty());
    EXPECT_TRUE(EncodeHandOver({std::string(4097, 'x')}).empty());

    // Each variant damages one thing: the length at either end, the magic at byte 0, or the count
    // that starts at byte 4.
    std::vector<uint8_t> bytes = EncodeHandOver({"abc"});
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0);
    std::vector<uint8_t> badMagic = bytes;
    badMagic[0] = 'X';
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[4] = 0xFF;
    // The explicit length of 3 is needed, as a string built from the bare literal would end at the
    // NUL.
    std::vector<uint8_t> nul = EncodeHandOver({std::string("a\0b", 3)});
    std::vector<uint8_t> badUtf8 = EncodeHandOver({"\xff"});
    for (const auto* malformed : {&truncated, &trailing, &badMagic, &hugeCount, &nul, &badUtf8})
        EXPECT_FALSE(DecodeHandOver(*malformed));
    EXPECT_FALSE(DecodeHandOver(std::vector<uint8_t>(kMaxHandOverBytes + 1, 0)));
}

TEST(ListFile, LinesAndRefusals)
{
    std::vector<std::string> lines;
    // Both kinds of line break are accepted, a blank line stays as an empty entry, and the last
    // line counts without a break behind it.
    ASSERT_TRUE(ParseListFile("a.qzb\r\n\r\nb.qzp\nc.qzp", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a.qzb", "", "b.qzp", "c.qzp"}));
    EXPECT_FALSE(ParseListFile(std::string("a\0b", 3), lines));
    EXPECT_FALSE(ParseListFile("\xfe\xff", lines));
    EXPECT_FALSE(ParseListFile(std::string(kMaxListFileSize + 1, 'a'), lines));
    EXPECT_FALSE(ReadListFile("/nonexistent/list.txt", lines));
}
