#pragma once
// The per-user file types of the programs.

#include <string>

// A per-user MIME type for files ending in extension (".qzt"), written to the user's shared
// MIME folder only when the system knows no type for such files yet. True when one was written.
bool registerUserMimeType(const std::string& mimeType, const std::string& comment, const std::string& extension);
