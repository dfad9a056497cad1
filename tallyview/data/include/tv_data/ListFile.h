#pragma once
// A list file: plain UTF-8 text naming one file per line (LF or CR LF), as the benchmark's
// batch report writes it.

#include <string>
#include <vector>

constexpr size_t kMaxListFileSize = 1024 * 1024;

// The lines in order, empty ones included. False when the file cannot be read, is larger
// than kMaxListFileSize, holds a NUL or is no valid UTF-8.
bool ReadListFile(const std::string& path, std::vector<std::string>& lines);
// The same over bytes already read.
bool ParseListFile(const std::string& bytes, std::vector<std::string>& lines);
