#pragma once
// What the end-to-end tests of the real tallyview share: the environment of a started program
// on the virtual display, with settings and runtime folders of its own below `home`.

#include <QProcessEnvironment>

class TempFolder;

QProcessEnvironment DisplayEnvironment(const TempFolder& home);
