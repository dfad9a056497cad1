/*
 * Builds a tree of named blocks and renders it as indented text. The typed setters turn their
 * value into text and pass it to the string overload, and each setter returns its own block so
 * calls can be chained. writeScript then walks the tree depth first. A block's keys come out
 * before its child blocks, whatever order they were added in.
 */
#include "WriterScript.h"

#include <cstdio>

ScriptText& ScriptText::key(const std::string& key, const std::string& value)
{
    keys.emplace_back(key, value);
    return *this;
}

ScriptText& ScriptText::key(const std::string& key, double value)
{
    // Rounds to four decimals: 0.12345678 becomes 0.1235.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return this->key(key, std::string(text));
}

ScriptText& ScriptText::key(const std::string& key, int value)
{
    return this->key(key, std::to_string(value));
}

ScriptText& ScriptText::flag(const std::string& key, bool value)
{
    return this->key(key, value ? "TRUE" : "FALSE");
}

ScriptText& ScriptText::triple(const std::string& key, double x, double y, double z)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f,%.3f,%.3f)", x, y, z);
    return this->key(key, std::string(text));
}

ScriptText& ScriptText::add(ScriptText block)
{
    blocks.push_back(std::move(block));
    return *this;
}

namespace {

void writeBlock(std::string& out, const ScriptText& block, const std::string& indent)
{
    out += indent + "[" + block.name + "]\n" + indent + "{\n";
    const std::string inner = indent + "    ";
    for (const auto& [key, value] : block.keys) {
        // The empty test must precede front() and back(), which need at least one character. An
        // empty value comes out as a pair of quotes.
        const bool quoted = value.find(';') != std::string::npos || value.empty() || value.front() == ' '
                            || value.back() == ' ';
        out += inner + key + " = " + (quoted ? "\"" + value + "\"" : value) + "\n";
    }
    for (const ScriptText& child : block.blocks)
        writeBlock(out, child, inner);
    out += indent + "}\n";
}

}  // namespace

std::string writeScript(const std::vector<ScriptText>& blocks, const std::string& comment)
{
    std::string out = comment.empty() ? "" : "; " + comment + "\n";
    for (const ScriptText& block : blocks) {
        out += "\n";
        writeBlock(out, block, "");
    }
    return out;
}
