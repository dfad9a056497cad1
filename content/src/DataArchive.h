#pragma once
// Packs the data archive: a ZIP of stored (uncompressed) entries in the order given, every entry
// with the same fixed time stamp and attributes, so that the bytes depend only on the content.

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name; // lower case, '/' separators
    std::vector<uint8_t> bytes;
};

// Throws std::runtime_error when the archive cannot be written.
void writeDataArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);
