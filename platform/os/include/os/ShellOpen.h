#pragma once
// Opening an address or a file with the desktop's program, validated first: only http and
// https addresses, and only existing local files of the given extensions inside the given
// folder. The opener is replaceable, so tests see what would have been opened.

#include <string>
#include <vector>

// Opens a URL ("https://...", "file:///..."); true when the desktop took it.
using ShellOpener = bool (*)(const std::string& url);

// Installs the opener (none: the desktop's); returns the one before.
ShellOpener setShellOpener(ShellOpener opener);

// An http or https address.
bool shellOpenAddress(const std::string& address);
// An existing regular file with one of the extensions (".htm", compared without regard to
// case) inside folder (after resolving links and "..").
bool shellOpenFile(const std::string& path, const std::string& folder, const std::vector<std::string>& extensions);
