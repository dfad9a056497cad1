#pragma once
// Opening files by name: a project joins a database, gets its own window or goes to the
// submission dialog; a database opens with its projects; "&" names a list file of further names.

#include <string>

constexpr int kMaxListNesting = 8;

void OpenProject(const std::string& path);
void OpenDatabase(const std::string& path);
// ".qzp", ".qzb" (any case) or "&" and a list file; any other name is refused.
void OpenFile(const std::string& path);
