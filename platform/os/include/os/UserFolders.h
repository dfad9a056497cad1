#pragma once
// The user's own folders, where files the user saves belong (never the program's folder: an
// installed one is not writable, a build tree's goes with a clean build).

#include <string>

// The documents folder the desktop names (XDG_DOCUMENTS_DIR, else ~/Documents) when it exists,
// else the home folder.
std::string userDocumentsFolder();
