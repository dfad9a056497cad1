#pragma once
// A program folder of a test's own: the program's archive beside a data\bumpmap folder, where
// files a test writes take the place of the archived ones (a parameter file, a picture).

#include <string>

// Makes the folder (output/<name>) with the archive and `parameters` as its bumpmap.txt (none
// for an empty text), and makes it the current folder with its archive. Returns the folder of
// data\bumpmap.
std::string useBumpFolder(const std::string& name, const std::string& parameters);
