/*
 * Reads scripts made of nested [name] { key = value } blocks and copies their values into the
 * caller's variables. Parser turns the text into a tree of Block objects, indexBlocks makes
 * siblings findable by name, and the finished tree then stays unchanged inside State. lock and
 * unlock move a current position through it, and counting, checking and parse work relative to
 * that position. Syntax errors, missing blocks and unfit values raise R_ScriptException with the
 * place they were found.
 */
#include "yr_core/R_Script.h"

#include "R_FilePath.h"
#include "yr_core/R_File.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

R_ScriptException::~R_ScriptException() = default;
R_THROW_INSTANCE(R_ScriptException);

namespace {
// Deep enough for every script we write, shallow enough that a hostile file cannot exhaust the
// stack when the tree is taken down.
constexpr size_t kMaxNesting = 64;
constexpr const char* kBlanks = " \t\r\v\f";

// Has to agree with NoCaseEqual: names that differ only in ASCII case must hash alike, or a lookup
// would search the wrong place.
struct NoCaseHash {
    size_t operator()(std::string_view text) const
    {
        uint64_t hash = 14695981039346656037u;  // FNV-1a over the lower-case bytes
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            hash *= 1099511628211u;
        }
        return static_cast<size_t>(hash);
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return R_FilePath::equalNoCase(a, b); }
};

// Names and values are views into the script's text, which the script keeps.
struct Key {
    std::string_view name;
    std::string_view value;
    unsigned line;
};

// Lookups by name hash, so a block of many keys or many same-named siblings reads in linear time.
struct Block {
    std::string name;
    unsigned line = 0;
    std::vector<Key> keys;
    // Open addressing over a power-of-two table built once the block closes: one allocation instead
    // of a node per key, which is what a large block's parse time went on. A slot holds a key's
    // position plus one; zero is empty.
    std::vector<size_t> keySlots;
    std::vector<Block> blocks;
    // Positions in `blocks` by name, filled once the tree is complete (the names no longer move).
    std::unordered_map<std::string_view, std::vector<size_t>, NoCaseHash, NoCaseEqual> blocksByName;

    // Where the key's slot is: the one holding it, or the empty one where it would go.
    size_t slotAt(std::string_view keyName) const
    {
        // Needs a table that is not empty and whose size is a power of two, so that the mask
        // replaces a division. The probe ends because indexKeys leaves at least half of the slots
        // empty.
        const size_t mask = keySlots.size() - 1;
        for (size_t at = NoCaseHash{}(keyName) & mask;; at = (at + 1) & mask) {
            const size_t slot = keySlots[at];
            if (slot == 0 || R_FilePath::equalNoCase(keys[slot - 1].name, keyName))
                return at;
        }
    }

    const Key* key(std::string_view keyName) const
    {
        // A block without keys gets no table, and slotAt would compute its mask from size 0.
        if (keySlots.empty())
            return nullptr;
        const size_t slot = keySlots[slotAt(keyName)];
        return slot == 0 ? nullptr : &keys[slot - 1];
    }

    const std::vector<size_t>* named(const char* blockName) const
    {
        if (!blockName)
            return nullptr;
        const auto found = blocksByName.find(blockName);
        return found == blocksByName.end() ? nullptr : &found->second;
    }
};

void indexBlocks(Block& block)
{
    for (size_t i = 0; i < block.blocks.size(); ++i) {
        // The map's keys are views of the blocks' own names. A short std::string keeps its
        // characters inside itself, so moving a Block after this would leave the view dangling.
        // Positions are pushed in file order, which gives same-named siblings their index.
        block.blocksByName[block.blocks[i].name].push_back(i);
        indexBlocks(block.blocks[i]);
    }
}

std::string_view trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Stands in for a null name, which neither std::string nor %s may be given.
const char* shown(const char* name)
{
    return name ? name : "(none)";
}

// Turns the text into a tree of blocks, or refuses it whole.
class Parser {
public:
    // Both arguments are kept by reference, not copied, so they must outlive the parser; the views
    // put into the tree need the text even longer.
    Parser(std::string_view text, const std::string& fileName) : m_text(text), m_fileName(fileName) {}

    void run(Block& root)
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        // strchr also finds the terminator of kBlanks, so without this check a NUL would be
        // skipped as if it were a blank.
        if (m_text.find('\0') != std::string_view::npos)
            error("the file holds a NUL byte");
        // The blocks still open, root first. The pointers stay valid because a block's child
        // vector grows only while that block is innermost, when none of its children is on the
        // stack.
        std::vector<Block*> open{&root};
        std::string header;
        unsigned headerLine = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (std::strchr(kBlanks, c)) {
                ++m_at;
            } else if (c == '\n') {
                ++m_at;
                ++m_line;
            } else if (c == ';') {
                m_at = lineEnd();
            } else if (!header.empty() && c != '{') {
                // Once a header is read, only blanks, line ends and comments may come before its
                // brace.
                error("'{' expected after block [" + header + "]");
            } else if (c == '[') {
                header = blockHeader();
                headerLine = m_line;
                // The stack includes the root: with 64 blocks open it holds 65 entries, and a
                // header for a 65th level is refused.
                if (open.size() > kMaxNesting)
                    error("blocks are nested more than " + std::to_string(kMaxNesting) + " deep");
            } else if (c == '{') {
                if (header.empty())
                    error("'{' without a block name before it");
                open.back()->blocks.push_back(Block{std::move(header), headerLine, {}, {}, {}, {}});
                open.push_back(&open.back()->blocks.back());
                // A moved-from string has no guaranteed content, and an empty header is what tells
                // the loop that no brace is due.
                header.clear();
                ++m_at;
            } else if (c == '}') {
                if (open.size() == 1)
                    error("'}' without an open block");
                // Duplicate keys come to light here, when the block closes, and not on the line
                // that repeats them.
                indexKeys(*open.back());
                open.pop_back();
                ++m_at;
            } else {
                if (open.size() == 1)
                    error("a key outside of any block");
                // A key takes the rest of its line, so a closing brace needs a line of its own: "a
                // = 1 }" gives the value "1 }" and leaves the block open.
                keyLine(*open.back());
            }
        }
        if (!header.empty())
            error("'{' expected after block [" + header + "]");
        if (open.size() > 1)
            error("block [" + open.back()->name + "] opened on line " + std::to_string(open.back()->line) +
                  " is not closed");
    }

private:
    [[noreturn]] void error(const std::string& reason) const { error(m_line, reason); }

    [[noreturn]] void error(unsigned line, const std::string& reason) const
    {
        R_raise<R_ScriptException>("Syntax error in %s line %u: %s", m_fileName.c_str(), line, reason.c_str());
    }

    void indexKeys(Block& block) const
    {
        if (block.keys.empty())
            return;
        // The smallest power of two that is at least twice the key count: 5 keys need 10 and get
        // 16 slots.
        size_t size = 2;
        while (size < 2 * block.keys.size())
            size *= 2;
        block.keySlots.assign(size, 0);
        for (size_t i = 0; i < block.keys.size(); ++i) {
            const Key& key = block.keys[i];
            // slotAt returns an occupied slot only for an equal name, so a non-zero slot means a
            // duplicate, even if spelt in another case.
            size_t& slot = block.keySlots[block.slotAt(key.name)];
            if (slot != 0)
                error(key.line, "key " + std::string(key.name) + " given twice in block [" + block.name +
                                    "] (first on line " + std::to_string(block.keys[slot - 1].line) + ")");
            slot = i + 1;
        }
    }

    size_t lineEnd() const
    {
        // Stops on the line feed without consuming it, so that run still sees it and counts the
        // line. The last line may lack one.
        const size_t end = m_text.find('\n', m_at);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    std::string blockHeader()
    {
        const size_t end = lineEnd();
        const size_t close = m_text.find(']', m_at);
        // The search for the bracket runs through the whole text, so one found on a later line
        // counts as missing.
        if (close == std::string_view::npos || close > end)
            error("']' missing after a block name");
        const std::string_view name = trim(m_text.substr(m_at + 1, close - m_at - 1));
        if (name.empty())
            error("a block without a name");
        m_at = close + 1;
        return std::string(name);
    }

    void keyLine(Block& block)
    {
        const size_t end = lineEnd();
        const std::string_view line = m_text.substr(m_at, end - m_at);
        m_at = end;
        const size_t equals = line.find('=');
        // A ';' before the '=' means the '=' is part of a comment: "speed ; x = 1" is refused.
        // Without a ';', find gives npos, which is larger than any position.
        if (equals == std::string_view::npos || line.find(';') < equals)
            error("'=' expected after a key");
        const std::string_view key = trim(line.substr(0, equals));
        if (key.empty())
            error("a value without a key");
        std::string_view value = trim(line.substr(equals + 1));
        // Quotes protect blanks and semicolons: "a;b" in quotes followed by ; note gives a;b.
        // There is no escape, so a value cannot contain a quote after an opening one.
        if (!value.empty() && value.front() == '"') {
            const size_t close = value.find('"', 1);
            if (close == std::string_view::npos)
                error("a quoted value without its closing quote");
            const std::string_view after = trim(value.substr(close + 1));
            if (!after.empty() && after.front() != ';')
                error("text after a quoted value");
            value = value.substr(1, close - 1);
        } else {
            // An unquoted value ends at the first semicolon: 12 ; note gives 12. An empty value is
            // allowed.
            value = trim(value.substr(0, value.find(';')));
        }
        block.keys.push_back(Key{key, value, m_line});
    }

    std::string_view m_text;
    const std::string& m_fileName;
    size_t m_at = 0;
    unsigned m_line = 1;
};

// A converted value, held until every row of a table has converted.
struct Value {
    // The row's type decides which member is meaningful; convert fills it and store must read the
    // same one. Strings use the view below and are not copied until store.
    union {
        int32_t i;
        uint32_t u;
        float f[3];
    };
    std::string_view text;
};

bool parseInteger(std::string_view text, int64_t least, int64_t most, int64_t* result)
{
    if (R_FilePath::equalNoCase(text, "TRUE") || R_FilePath::equalNoCase(text, "FALSE")) {
        *result = R_FilePath::equalNoCase(text, "TRUE") ? 1 : 0;
        return true;
    }
    // The sign is taken off first so that it also works with hexadecimal: -0x10 gives -16. The
    // digits are then read as unsigned, which rejects a second sign.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be consumed, so "12abc" fails. The limit of 2^32 keeps the cast and the
    // negation well inside 64 bits, and the caller's range decides the rest.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || magnitude > (uint64_t(1) << 32))
        return false;
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *result = value;
    return value >= least && value <= most;
}

bool parseHex(std::string_view text, uint32_t* result)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *result, 16);
    // The length is measured after the prefix and includes leading zeros, so 0x0000000FF with nine
    // digits is refused.
    return !text.empty() && text.size() <= 8 && error == std::errc() && end == text.data() + text.size();
}

bool parseFloat(std::string_view text, float* result)
{
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // from_chars would also take "inf" and "nan", which no script means.
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || std::string_view("0123456789.").find(digits.front()) == std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *result);
    // Trailing text and values outside float's range are refused; ".5" and "-2e3" pass.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(*result);
}

bool parseFloat3(std::string_view text, float* result)
{
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    text = text.substr(1, text.size() - 2);
    for (int i = 0; i < 3; ++i) {
        // The third part takes all that is left, so a surplus number spoils it: (1,2,3,4) reads 1
        // and 2, then fails on "3,4". On failure the earlier components may already be written,
        // which is why convert works on a temporary Value.
        const size_t comma = i < 2 ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !parseFloat(trim(text.substr(0, comma)), &result[i]))
            return false;
        text = i < 2 ? text.substr(comma + 1) : std::string_view();
    }
    return true;
}

// Empty when the text fits the row; otherwise what it should have been.
std::string convert(const R_Script::Variables& row, std::string_view text, Value* value)
{
    value->text = text;
    int64_t number = 0;
    switch (row.type) {
    case R_Script::t_string:
        // One byte is reserved for the terminator: a buffer of 8 takes up to 7 characters.
        if (text.size() >= row.size)
            return "longer than " + std::to_string(row.size ? row.size - 1 : 0) + " characters";
        return {};
    case R_Script::t_int:
        // Hexadecimal gets no special treatment here: 0xFFFFFFFF is 4294967295, beyond INT32_MAX,
        // and is refused for a signed row.
        if (!parseInteger(text, INT32_MIN, INT32_MAX, &number))
            return "expected a 32-bit integer or TRUE or FALSE";
        value->i = static_cast<int32_t>(number);
        return {};
    case R_Script::t_unsigned:
        // The lower limit drops to -1 for that exact text alone, and the cast turns it into
        // 4294967295. Other negative numbers such as -2 are refused.
        if (!parseInteger(text, text == "-1" ? -1 : 0, UINT32_MAX, &number))
            return "expected an unsigned 32-bit number, -1, TRUE or FALSE";
        value->u = static_cast<uint32_t>(number);
        return {};
    case R_Script::t_hex:
        if (!parseHex(text, &value->u))
            return "expected 1 to 8 hexadecimal digits";
        return {};
    case R_Script::t_float:
        if (!parseFloat(text, value->f))
            return "expected a number";
        return {};
    case R_Script::t_float3:
        if (!parseFloat3(text, value->f))
            return "expected three numbers as (x,y,z)";
        return {};
    }
    return "an unknown type";
}

// Cannot fail: convert has already checked ranges and string length. The memcpy calls write
// exactly 4 or 12 bytes, so the destination must be that large.
void store(const R_Script::Variables& row, const Value& value)
{
    switch (row.type) {
    case R_Script::t_string:
        *std::copy(value.text.begin(), value.text.end(), static_cast<char*>(row.destination)) = '\0';
        break;
    case R_Script::t_int:
        std::memcpy(row.destination, &value.i, sizeof value.i);
        break;
    case R_Script::t_unsigned:
    case R_Script::t_hex:
        std::memcpy(row.destination, &value.u, sizeof value.u);
        break;
    case R_Script::t_float:
        std::memcpy(row.destination, value.f, sizeof(float));
        break;
    case R_Script::t_float3:
        std::memcpy(row.destination, value.f, 3 * sizeof(float));
        break;
    }
}

std::string countText(int least, int most)
{
    // A negative upper limit means none: 2 and 2 give "exactly 2", 1 and -1 give "at least 1".
    if (least == most)
        return "exactly " + std::to_string(least);
    if (most < 0)
        return "at least " + std::to_string(least);
    if (least <= 0)
        return "at most " + std::to_string(most);
    return "between " + std::to_string(least) + " and " + std::to_string(most);
}
}

// The keys in root are views into text, and locked points into root, so a State must be neither
// copied nor changed after construction. The constructor copies the caller's characters first and
// parses that copy.
struct R_Script::State {
    std::string fileName;
    std::string text;
    Block root;
    std::vector<const Block*> locked;
    // Holds the last text built by nestingText, so that staticNesting can return a plain pointer
    // from a const method. The next call that builds such a text, including an error message,
    // overwrites it.
    mutable std::string nesting;

    State(const char* data, size_t length, const char* name) : fileName(shown(name)), text(data, length)
    {
        Parser(text, fileName).run(root);
        indexBlocks(root);
    }

    const Block& current() const { return locked.empty() ? root : *locked.back(); }

    const Block* find(const char* name, unsigned index) const
    {
        const Block& here = current();
        const std::vector<size_t>* named = here.named(name);
        // The index counts only siblings of this name, from 0; named yields their positions among
        // all children.
        return named && index < named->size() ? &here.blocks[(*named)[index]] : nullptr;
    }

    const Block& get(const char* name, unsigned index) const
    {
        const Block* block = find(name, index);
        if (!block)
            R_raise<R_ScriptException>("Block %s not found", describe(name, index).c_str());
        return *block;
    }

    // "knot.kf [knot] [animation] (number 2)": the current position and a block inside it.
    std::string describe(const char* name, unsigned index) const
    {
        std::string text = nestingText() + " [" + shown(name) + "]";
        // Messages count from 1, so index 1 reads "(number 2)"; the first block goes without a
        // number.
        if (index > 0)
            text += " (number " + std::to_string(index + 1) + ")";
        return text;
    }

    const std::string& nestingText() const
    {
        nesting = fileName;
        for (const Block* block : locked)
            nesting += " [" + block->name + "]";
        return nesting;
    }
};

R_Script::R_Script(const char* fileName)
{
    size_t size = 0;
    // The holder frees the file's bytes whether parsing succeeds or throws. State works on its own
    // copy, so nothing refers to them afterwards.
    const std::unique_ptr<void, void (*)(void*)> data(File->load(fileName, &size), &R_File::free);
    m_state = new State(static_cast<const char*>(data.get()), size, fileName);
}

R_Script::R_Script(const char* text, size_t length, const char* fileName) : m_state(new State(text, length, fileName)) {}

R_Script::~R_Script()
{
    delete m_state;
}

unsigned R_Script::count() const
{
    return static_cast<unsigned>(m_state->current().blocks.size());
}

unsigned R_Script::count(const char* name) const
{
    const std::vector<size_t>* named = m_state->current().named(name);
    return named ? static_cast<unsigned>(named->size()) : 0;
}

const char* R_Script::getBlockName() const
{
    // With nothing locked the position is the root, which has no name, and the result is null.
    return m_state->locked.empty() ? nullptr : m_state->locked.back()->name.c_str();
}

const char* R_Script::getBlockName(unsigned i) const
{
    const std::vector<Block>& blocks = m_state->current().blocks;
    if (i >= blocks.size())
        R_raise<R_ScriptException>("No block number %u in %s, which holds %zu", i, m_state->nestingText().c_str(),
                                   blocks.size());
    return blocks[i].name.c_str();
}

bool R_Script::isParent(const char* name, unsigned index) const
{
    return m_state->find(name, index) != nullptr;
}

void R_Script::lock(const char* name, unsigned index)
{
    // get throws before anything is pushed, so a failed lock leaves the position as it was and
    // needs no unlock.
    m_state->locked.push_back(&m_state->get(name, index));
}

void R_Script::unlock()
{
    if (m_state->locked.empty())
        R_raise<R_ScriptException>("No block is locked in %s", m_state->fileName.c_str());
    m_state->locked.pop_back();
}

const char* R_Script::staticNesting() const
{
    return m_state->nestingText().c_str();
}

void R_Script::blockCheck(const BlockCount* table, bool othersAllowed) const
{
    for (const BlockCount* rule = table; rule->name; ++rule) {
        const unsigned found = count(rule->name);
        // Both sides are widened to 64 bits because comparing an unsigned count with a negative
        // limit directly would turn the limit into a huge number.
        if (static_cast<int64_t>(found) < rule->least || (rule->most >= 0 && static_cast<int64_t>(found) > rule->most))
            R_raise<R_ScriptException>("Found %u blocks [%s] in %s; expected %s", found, rule->name,
                                       m_state->nestingText().c_str(), countText(rule->least, rule->most).c_str());
    }
    if (othersAllowed)
        return;
    // Any child whose name is not in the table is an error here; names compare without case, as
    // they do in the lookups.
    for (const Block& block : m_state->current().blocks) {
        const BlockCount* rule = table;
        while (rule->name && !R_FilePath::equalNoCase(block.name, rule->name))
            ++rule;
        if (!rule->name)
            R_raise<R_ScriptException>("Block [%s] on line %u is not allowed in %s", block.name.c_str(), block.line,
                                       m_state->nestingText().c_str());
    }
}

void R_Script::parse(const Variables* table, const char* blockName, unsigned index, bool useDefaults) const
{
    const Block& block = m_state->get(blockName, index);
    const std::string where = m_state->describe(blockName, index);

    // Every value converts before any destination changes, so a bad block changes nothing.
    std::vector<std::pair<const Variables*, Value>> values;
    for (const Variables* row = table; row->key; ++row) {
        if (!row->destination)
            R_raise<R_ScriptException>("Key %s of %s has no destination", row->key, where.c_str());
        if (row->type == t_string && row->size == 0)
            R_raise<R_ScriptException>("Key %s of %s has no buffer size", row->key, where.c_str());
        const Key* given = block.key(row->key);
        // Without defaults, a missing key leaves its destination untouched. Keys in the block that
        // the table does not list are ignored.
        if (!given && !useDefaults)
            continue;
        // When defaults are in use, a null default marks the key as required.
        if (!given && !row->defaultValue)
            R_raise<R_ScriptException>("Missing key %s in %s", row->key, where.c_str());
        Value value{};
        // Defaults pass through the same conversion as script values, so a malformed one is
        // reported as soon as it is needed.
        const std::string_view text = given ? given->value : std::string_view(row->defaultValue);
        const std::string problem = convert(*row, text, &value);
        if (!problem.empty() && given)
            R_raise<R_ScriptException>("Invalid value \"%s\" for key %s in %s (line %u): %s",
                                       std::string(given->value).c_str(), row->key, where.c_str(), given->line,
                                       problem.c_str());
        if (!problem.empty())
            R_raise<R_ScriptException>("Invalid default \"%s\" for key %s in %s: %s", row->defaultValue, row->key,
                                       where.c_str(), problem.c_str());
        // The row pointer and the text view are kept without copying; the table and the script
        // both outlive this call.
        values.emplace_back(row, value);
    }
    for (const auto& [row, value] : values)
        store(*row, value);
}
