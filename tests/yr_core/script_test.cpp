/*
 * Feeds script text to the parser and checks what comes out: the tree of blocks, the converted
 * values and the exact wording of errors. Constructing an R_Script parses the whole text, so
 * syntax errors appear there, while missing blocks and bad values appear only in lock, parse or
 * blockCheck. lock steps into a child block and unlock steps back, and the other calls work on the
 * children of the block locked last. Key tables and block rules are arrays closed by an empty
 * entry, which must not be left out.
 */
#include "yr_core/M_Vector.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// The length is passed along with the pointer, so a NUL byte inside the text reaches the parser
// instead of ending the input.
R_Script script(const std::string& text, const char* name = "test.txt")
{
    return R_Script(text.data(), text.size(), name);
}

// Runs the action and returns its error text, or a fixed phrase if nothing was thrown. The text is
// copied into a string at once, as a later error may reuse the exception object. Anything but a
// script exception is also recorded as a test failure.
std::string thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (R_Exception* e) {
        EXPECT_NE(dynamic_cast<R_ScriptException*>(e), nullptr);
        return e->getErrorMessage();
    }
    return "(nothing thrown)";
}

// The shapes a scene script needs: nested blocks, same-name siblings, blocks of free names
// around blocks of known kinds, quoted values, comments and CR LF line ends.
const std::string kScene =
    "; scene of the first game test\r\n"
    "[animation_intro]\r\n"
    "{\r\n"
    "    [properties] {\r\n"
    "        ObjectDirectory = data\\gamescene1\\objects   ; keyframe objects\r\n"
    "        FogColor = (16.0, 32.0,48.5)\r\n"
    "        EndTag = \" quoted; kept \"\r\n"
    "    }\r\n"
    "    [sync] { }\r\n"
    "    [Sync]\r\n"
    "    {\r\n"
    "        Frame = 120\r\n"
    "    }\r\n"
    "    [animation_child] { }\r\n"
    "}\r\n"
    "[animation_outro]\r\n"
    "{\r\n"
    "}\r\n";

TEST(Script, WalksNestedBlocksAndSameNameSiblings)
{
    R_Script s = script(kScene, "scene.txt");
    // With nothing locked the position is the root, which has no name of its own.
    EXPECT_EQ(s.getBlockName(), nullptr);
    ASSERT_EQ(s.count(), 2u);
    EXPECT_STREQ(s.getBlockName(1), "animation_outro");

    // Names match without regard to case. The number counts from zero among siblings of the same
    // name, not among all children.
    s.lock("ANIMATION_INTRO", 0);
    EXPECT_STREQ(s.getBlockName(), "animation_intro");
    ASSERT_EQ(s.count(), 4u);
    EXPECT_STREQ(s.getBlockName(2), "Sync") << "names come back as written";
    // [sync] and [Sync] count as the same name, so numbers 0 and 1 exist and 2 does not.
    EXPECT_EQ(s.count("sync"), 2u);
    EXPECT_TRUE(s.isParent("sync", 1));
    EXPECT_FALSE(s.isParent("sync", 2));
    EXPECT_FALSE(s.isParent("fog", 0));

    // Starts at a value found in neither the script nor the table, so the check proves that the
    // default was written. As an unsigned, "-1" becomes 0xFFFFFFFF.
    unsigned frame = 7;
    const R_Script::Variables syncKeys[] = {{"frame", &frame, "-1", R_Script::t_unsigned}, {}};
    // parse reads a child of the locked block directly, so that child need not be locked first.
    s.parse(syncKeys, "sync", 0, true);
    EXPECT_EQ(frame, 0xFFFFFFFFu) << "the first sync omits Frame";
    s.parse(syncKeys, "sync", 1, true);
    EXPECT_EQ(frame, 120u);

    char directory[64], tag[64];
    M_Vector3Template<float> fog;
    // A null default marks a key that must be present when defaults are in use. String entries
    // also need the size of their buffer, which the other types leave out.
    const R_Script::Variables propertyKeys[] = {
        {"ObjectDirectory", directory, nullptr, R_Script::t_string, sizeof directory},
        {"FogColor", &fog, "(0.0,0.0,0.0)", R_Script::t_float3},
        {"EndTag", tag, "-", R_Script::t_string, sizeof tag},
        {}};
    s.parse(propertyKeys, "properties", 0, true);
    // The blanks and the comment after the unquoted value are dropped. Inside quotes, as with
    // EndTag, blanks and semicolons belong to the value.
    EXPECT_STREQ(directory, "data\\gamescene1\\objects");
    EXPECT_EQ(fog, (M_Vector3Template<float>{16.0f, 32.0f, 48.5f}));
    EXPECT_STREQ(tag, " quoted; kept ");

    s.lock("animation_child", 0);
    EXPECT_EQ(s.count(), 0u);
    // The path starts with the script's name and adds each locked block. Error messages use the
    // same path.
    EXPECT_STREQ(s.staticNesting(), "scene.txt [animation_intro] [animation_child]");
    s.unlock();
    s.unlock();
    EXPECT_STREQ(s.staticNesting(), "scene.txt");
    // Both locks are already undone, so one unlock too many raises an error instead of moving
    // above the root.
    EXPECT_EQ(thrownBy([&] { s.unlock(); }), "No block is locked in scene.txt");
    // The message counts from one, so index 1 is reported as number 2. The message of getBlockName
    // below repeats the index as it was given.
    EXPECT_EQ(thrownBy([&] { s.lock("animation_intro", 1); }),
              "Block scene.txt [animation_intro] (number 2) not found");
    EXPECT_EQ(thrownBy([&] { s.getBlockName(2); }), "No block number 2 in scene.txt, which holds 2");
}

// One key of each type, read from the block "[b] { k = <value> }".
struct ValueCase {
    R_Script::Type type;
    const char* value;
    const char* expected;  // the destination shown as text, or the error's reason
};

// Turns the raw destination into text so that one table can hold expectations for every type. It
// copies 12 bytes whatever the type, so the buffer must hold at least that many. memcpy avoids
// reading a byte array through pointers of other types.
std::string shown(R_Script::Type type, const unsigned char* bytes)
{
    int32_t i;
    uint32_t u;
    float f[3];
    std::memcpy(&i, bytes, 4);
    std::memcpy(&u, bytes, 4);
    std::memcpy(f, bytes, 12);
    char text[80];
    switch (type) {
    case R_Script::t_string:
        return reinterpret_cast<const char*>(bytes);
    case R_Script::t_int:
        return std::to_string(i);
    case R_Script::t_unsigned:
    case R_Script::t_hex:
        // Hexadecimal makes the stored bits plain, for instance 0xFFFFFFFF for an input of "-1".
        std::snprintf(text, sizeof text, "0x%X", u);
        return text;
    case R_Script::t_float:
        std::snprintf(text, sizeof text, "%g", f[0]);
        return text;
    case R_Script::t_float3:
        std::snprintf(text, sizeof text, "%g %g %g", f[0], f[1], f[2]);
        return text;
    }
    return {};
}

TEST(Script, EveryTypeTakesItsFormsAndRefusesTheRest)
{
    // The numeric limits come in pairs, one accepted and one just outside: 4294967295 passes and
    // 4294967296 is refused. For strings the limit is 7 characters, because the buffer size of 8
    // given below includes the terminator.
    const ValueCase cases[] = {
        {R_Script::t_string, "abc", "abc"},
        {R_Script::t_string, "\"  a;b \"", "  a;b "},
        {R_Script::t_string, "", ""},
        {R_Script::t_string, "abcdefgh", "longer than 7 characters"},
        {R_Script::t_int, "-12", "-12"},
        {R_Script::t_int, "TRUE", "1"},
        {R_Script::t_int, "false", "0"},
        {R_Script::t_int, "0x10", "16"},
        {R_Script::t_int, "-2147483648", "-2147483648"},
        {R_Script::t_int, "2147483648", "expected a 32-bit integer or TRUE or FALSE"},
        {R_Script::t_int, "12abc", "expected a 32-bit integer or TRUE or FALSE"},
        {R_Script::t_int, "", "expected a 32-bit integer or TRUE or FALSE"},
        {R_Script::t_unsigned, "-1", "0xFFFFFFFF"},
        {R_Script::t_unsigned, "4294967295", "0xFFFFFFFF"},
        {R_Script::t_unsigned, "TRUE", "0x1"},
        {R_Script::t_unsigned, "4294967296", "expected an unsigned 32-bit number, -1, TRUE or FALSE"},
        {R_Script::t_unsigned, "-2", "expected an unsigned 32-bit number, -1, TRUE or FALSE"},
        {R_Script::t_hex, "00FF80", "0xFF80"},
        {R_Script::t_hex, "0xdeadBEEF", "0xDEADBEEF"},
        {R_Script::t_hex, "123456789", "expected 1 to 8 hexadecimal digits"},
        {R_Script::t_hex, "G1", "expected 1 to 8 hexadecimal digits"},
        {R_Script::t_float, "1.5", "1.5"},
        {R_Script::t_float, "-2", "-2"},
        {R_Script::t_float, "+.5", "0.5"},
        {R_Script::t_float, "1e3", "1000"},
        {R_Script::t_float, "nan", "expected a number"},
        {R_Script::t_float, "1e99", "expected a number"},
        {R_Script::t_float, "1.0f", "expected a number"},
        {R_Script::t_float3, "(0.0,1.5,-2)", "0 1.5 -2"},
        {R_Script::t_float3, "( 1 , 2 , 3 )", "1 2 3"},
        {R_Script::t_float3, "(1,2)", "expected three numbers as (x,y,z)"},
        {R_Script::t_float3, "1,2,3", "expected three numbers as (x,y,z)"},
        {R_Script::t_float3, "(1,2,3,4)", "expected three numbers as (x,y,z)"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string("value ") + c.value);
        R_Script s = script(std::string("[b]\n{\n  k = ") + c.value + "\n}\n");
        // Large enough for the three floats of t_float3, and zeroed so that bytes the parser
        // leaves alone have a known value.
        unsigned char destination[16] = {};
        const R_Script::Variables table[] = {{"K", destination, nullptr, c.type, 8}, {}};
        const std::string error = thrownBy([&] { s.parse(table, "b", 0, true); });
        // The expected column serves both outcomes. If a value that should be refused is accepted,
        // its text is compared with the error reason and the case still fails.
        if (error == "(nothing thrown)") {
            EXPECT_EQ(shown(c.type, destination), c.expected);
        } else {
            EXPECT_EQ(error, std::string("Invalid value \"") + c.value +
                                 "\" for key K in test.txt [b] (line 3): " + c.expected);
        }
    }
}

TEST(Script, DefaultsAndMissingKeys)
{
    R_Script s = script("[geometry] {\n  3ds = knot\n  scale = abc\n}\n[animation] {\n  index = 2\n}\n", "knot.kf");
    char mesh[8] = "";
    char skin[8] = "old";
    int smooth = 5;
    float scale = 9.0f;
    // The script holds scale = abc, which is no number, yet these parses succeed: a key that is
    // not in the table is not converted.
    const R_Script::Variables withoutScale[] = {{"3ds", mesh, nullptr, R_Script::t_string, sizeof mesh},
                                                {"skindata", skin, "", R_Script::t_string, sizeof skin},
                                                {"smooth", &smooth, "TRUE", R_Script::t_int},
                                                {}};
    s.parse(withoutScale, "geometry", 0, false);
    EXPECT_STREQ(mesh, "knot");
    EXPECT_STREQ(skin, "old") << "without defaults an omitted key keeps its destination";
    EXPECT_EQ(smooth, 5);
    // The same table, now with defaults: the omitted skindata becomes empty and smooth takes TRUE,
    // which is stored as 1.
    s.parse(withoutScale, "geometry", 0, true);
    EXPECT_STREQ(skin, "");
    EXPECT_EQ(smooth, 1);

    // A bad value refuses the whole block: nothing before it in the table is written.
    std::strcpy(mesh, "-");
    const R_Script::Variables withScale[] = {{"3ds", mesh, nullptr, R_Script::t_string, sizeof mesh},
                                             {"Scale", &scale, "1.0", R_Script::t_float},
                                             {}};
    // The error spells the key as the table does, "Scale", and not as the script does.
    EXPECT_EQ(thrownBy([&] { s.parse(withScale, "geometry", 0, true); }),
              "Invalid value \"abc\" for key Scale in knot.kf [geometry] (line 3): expected a number");
    EXPECT_STREQ(mesh, "-");

    int index = 0;
    const R_Script::Variables animation[] = {{"index", &index, nullptr, R_Script::t_int},
                                             {"vue", mesh, nullptr, R_Script::t_string, sizeof mesh},
                                             {}};
    EXPECT_EQ(thrownBy([&] { s.parse(animation, "animation", 0, true); }), "Missing key vue in knot.kf [animation]");
    // Without defaults a missing required key is no error either, so index is read and vue is
    // passed over.
    s.parse(animation, "animation", 0, false);
    EXPECT_EQ(index, 2);

    // Defaults are text and go through the same conversion as script values. The message has no
    // line number, since the bad text is not in the script.
    const R_Script::Variables badDefault[] = {{"frames", &index, "many", R_Script::t_unsigned}, {}};
    EXPECT_EQ(thrownBy([&] { s.parse(badDefault, "animation", 0, true); }),
              "Invalid default \"many\" for key frames in knot.kf [animation]: expected an unsigned 32-bit number, -1, "
              "TRUE or FALSE");
    EXPECT_EQ(thrownBy([&] { s.parse(animation, "geometry", 1, true); }), "Block knot.kf [geometry] (number 2) not found");
    // Without a size the parser cannot tell how much the buffer holds, so it refuses the string
    // key instead of writing to it.
    const R_Script::Variables unsized[] = {{"3ds", mesh, nullptr, R_Script::t_string}, {}};
    EXPECT_EQ(thrownBy([&] { s.parse(unsized, "geometry", 0, true); }), "Key 3ds of knot.kf [geometry] has no buffer size");
}

TEST(Script, BlockCheckCountsBlocks)
{
    R_Script s = script("[knot] { [geometry] { } [animation] { } [animation] { } [extra] { } }\n", "knot.kf");
    // Each rule gives a name with its least and greatest count, where -1 as the greatest means no
    // upper limit. The rules apply to the children of the current block, so this one is checked at
    // the root and the others after lock.
    const R_Script::BlockCount object[] = {{"knot", 1, 1}, {}};
    s.blockCheck(object, true);
    s.lock("knot", 0);

    const R_Script::BlockCount parts[] = {{"geometry", 1, 1}, {"animation", 0, -1}, {"materials", 0, 1}, {"extra", 0, 1}, {}};
    // The second argument says whether blocks without a rule are allowed. False passes here
    // because each child has a rule, but it fails below once the rule for extra is gone.
    s.blockCheck(parts, false);
    const R_Script::BlockCount withoutExtra[] = {{"geometry", 1, 1}, {"animation", 0, -1}, {}};
    s.blockCheck(withoutExtra, true);
    EXPECT_EQ(thrownBy([&] { s.blockCheck(withoutExtra, false); }), "Block [extra] on line 1 is not allowed in knot.kf [knot]");

    struct Case {
        R_Script::BlockCount rule;
        const char* expected;
    };
    // The wording follows the limits: equal ones give "exactly", a least count of 0 gives "at
    // most", no upper limit gives "at least", and the rest give "between".
    const Case cases[] = {
        {{"materials", 1, 1}, "Found 0 blocks [materials] in knot.kf [knot]; expected exactly 1"},
        {{"animation", 0, 1}, "Found 2 blocks [animation] in knot.kf [knot]; expected at most 1"},
        {{"animation", 3, -1}, "Found 2 blocks [animation] in knot.kf [knot]; expected at least 3"},
        {{"animation", 3, 4}, "Found 2 blocks [animation] in knot.kf [knot]; expected between 3 and 4"},
    };
    for (const Case& c : cases) {
        const R_Script::BlockCount table[] = {c.rule, {}};
        EXPECT_EQ(thrownBy([&] { s.blockCheck(table, true); }), c.expected);
    }
}

TEST(Script, MalformedTextIsRefusedWithItsLine)
{
    struct Case {
        // A std::string and not a plain pointer, because the last case holds a NUL byte and needs
        // its length of 15 stated.
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"[a]\nk = 1\n", "line 2: '{' expected after block [a]"},
        {"[a] {\n  [b] {\n}\n", "line 4: block [a] opened on line 1 is not closed"},
        {"[a] { }\n}\n", "line 2: '}' without an open block"},
        {"k = 1\n", "line 1: a key outside of any block"},
        {"[a] {\n  just text\n}\n", "line 2: '=' expected after a key"},
        {"[a] {\n  k ; = 1\n}\n", "line 2: '=' expected after a key"},
        {"[a] {\n  = 1\n}\n", "line 2: a value without a key"},
        {"[a] {\n  Key = 1\n  KEY = 2\n}\n", "line 3: key KEY given twice in block [a] (first on line 2)"},
        {"[a] {\n  k = \"open\n}\n", "line 2: a quoted value without its closing quote"},
        {"[a] {\n  k = \"x\" y\n}\n", "line 2: text after a quoted value"},
        {"[a\n{ }\n", "line 1: ']' missing after a block name"},
        {"[ ] { }\n", "line 1: a block without a name"},
        {"{ }\n", "line 1: '{' without a block name before it"},
        {std::string("[a] { k = 1\0 }\n", 15), "line 1: the file holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(thrownBy([&] { script(c.text, "bad.txt"); }), std::string("Syntax error in bad.txt ") + c.expected);
    }

    std::string deep;
    // None of these blocks is closed, but the 65th opening comes first, so the depth limit is what
    // gets reported.
    for (int i = 0; i < 65; ++i)
        deep += "[x] {\n";
    EXPECT_EQ(thrownBy([&] { script(deep, "deep.txt"); }),
              "Syntax error in deep.txt line 65: blocks are nested more than 64 deep");
}

// The shapes a hand-written or damaged script takes that short fuzz inputs never reach: a block
// of 20,000 keys and a run of 20,000 same-named siblings. Both read whole (the sanitizer build
// would take minutes if any lookup walked every key or sibling).
TEST(Script, LargeBlocksAndLongSiblingRunsReadWhole)
{
    constexpr unsigned kKeys = 20000;
    std::string keys = "[keys]\n{\n";
    for (unsigned i = 0; i < kKeys; ++i)
        keys += "    Key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    unsigned first = 0, last = 0;
    // The first and the last key are asked for, both spelled in another case than in the script,
    // so the lookup has to ignore case at this size too.
    const R_Script::Variables table[] = {{"KEY0", &first, nullptr, R_Script::t_unsigned},
                                         {"key19999", &last, nullptr, R_Script::t_unsigned},
                                         {}};
    // The script is a temporary and is gone after this statement. The values remain because parse
    // wrote them to the variables above.
    script(keys + "}\n").parse(table, "keys", 0, true);
    EXPECT_EQ(last, kKeys - 1);
    EXPECT_EQ(thrownBy([&] { script(keys + "    KEY0 = 1\n}\n", "keys.txt"); }),
              "Syntax error in keys.txt line 20003: key KEY0 given twice in block [keys] (first on line 3)");

    constexpr unsigned kSiblings = 20000;
    std::string siblings;
    // The spelling alternates between [Item] and [item], so finding all 20,000 under one name
    // depends on matching without case.
    for (unsigned i = 0; i < kSiblings; ++i)
        siblings += (i % 2 ? "[Item]\n{\n    Value = " : "[item]\n{\n    Value = ") + std::to_string(i) + "\n}\n";
    R_Script walked = script(siblings);
    ASSERT_EQ(walked.count("ITEM"), kSiblings);
    unsigned value = 0;
    const R_Script::Variables valueKey[] = {{"value", &value, nullptr, R_Script::t_unsigned}, {}};
    // Counted and checked once after the loop, so a broken lookup gives one failure and not
    // thousands of messages.
    unsigned mismatches = 0;
    for (unsigned i = 0; i < kSiblings; ++i) {
        // Visits each sibling by number in both ways, through lock and through parse, as either
        // one could walk the whole run to find it.
        walked.lock("item", i);
        walked.unlock();
        walked.parse(valueKey, "item", i, true);
        mismatches += value != i;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_FALSE(walked.isParent("item", kSiblings));
}

TEST(Script, OpensFilesThroughFile)
{
    char folder[] = "/tmp/qz-script-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The text starts with a UTF-8 byte order mark, which must be skipped, or the first block name
    // would not be recognised.
    std::ofstream(std::string(folder) + "/bumpmap.txt") << "\xEF\xBB\xBF[bumpmap]\n{\n  WaveSpeed = 2.5\n}\n";
    // Differs from the name on disk in case only, so opening it relies on a file lookup that
    // ignores case.
    const std::string name = std::string(folder) + "/BumpMap.TXT";

    R_Script s(name.c_str());
    float speed = 0;
    const R_Script::Variables keys[] = {{"WaveSpeed", &speed, "0.0", R_Script::t_float}, {}};
    s.parse(keys, s.getBlockName(0), 0, true);
    EXPECT_EQ(speed, 2.5f);

    try {
        // A missing file is a file error and not a script error. The thrownBy helper insists on a
        // script exception, so the exception is caught by hand here.
        R_Script missing((std::string(folder) + "/none.txt").c_str());
        ADD_FAILURE() << "a missing script opened";
    } catch (R_Exception* e) {
        EXPECT_NE(dynamic_cast<R_FileException*>(e), nullptr);
    }
    std::filesystem::remove_all(folder);
}

}
