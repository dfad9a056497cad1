/*
 * Defines the music interface's destructor once, outside the class.
 */
#include "quarzel_demo/MusicLibrary.h"

MusicLibrary::~MusicLibrary() = default;
