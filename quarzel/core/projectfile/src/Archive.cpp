/*
 * Defines the Archive destructor out of line, in this one translation unit.
 */
#include "projectfile/Archive.h"

Archive::~Archive() = default;
