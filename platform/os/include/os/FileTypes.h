#pragma once
// The per-user file types of the programs.

#include <string>

// A per-user MIME type for files ending in extension (".qzt"), written to the user's shared
// MIME folder only when the system knows no type for such files yet. True when one was written.
bool registerUserMimeType(const std::string& mimeType, const std::string& comment, const std::string& extension);

// A per-user desktop entry (file name, without ".desktop") that opens files of the MIME types
// with the program, written to the user's applications folder only when no entry of that name
// is there yet. True when one was written.
bool registerUserDesktopEntry(const std::string& name, const std::string& title, const std::string& program,
                              const std::string& mimeTypes);
