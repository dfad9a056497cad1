#pragma once
// Block-structured script text (scene scripts, .kf scripts): named blocks holding key lines and
// further blocks, written in the runtime script reader's syntax.

#include <string>
#include <utility>
#include <vector>

struct ScriptText {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<ScriptText> blocks;

    explicit ScriptText(std::string blockName) : name(std::move(blockName)) {}
    ScriptText& key(const std::string& key, const std::string& value);
    ScriptText& key(const std::string& key, const char* value) { return this->key(key, std::string(value)); }
    ScriptText& key(const std::string& key, double value);  // fixed decimals
    ScriptText& key(const std::string& key, int value);
    ScriptText& flag(const std::string& key, bool value);   // TRUE / FALSE
    ScriptText& triple(const std::string& key, double x, double y, double z);  // "(x,y,z)"
    ScriptText& add(ScriptText block);
};

// The blocks one after another, each body indented by four spaces per level; values holding a
// ';' or outer blanks are quoted. A leading comment (without ';') may be given.
std::string writeScript(const std::vector<ScriptText>& blocks, const std::string& comment = "");
