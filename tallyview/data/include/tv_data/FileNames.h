#pragma once
// File names as the program handles them: '/' separates folders ('\' from Windows-style names
// too, once resolved), folders end in '/', extensions compare without regard to case.

#include <string>

// Folder part including its final separator; empty for a bare name.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
// ".qzp" of "a/b.qzp"; empty when the name has no '.'.
std::string ExtractFileExt(const std::string& path);
// ASCII letters compared without regard to case.
bool SameText(const std::string& a, const std::string& b);
std::string LowerCase(const std::string& text);
// Absolute, '\' read as a separator, the existing part in its real spelling.
std::string ResolvePath(const std::string& path);
bool FileExists(const std::string& path);
