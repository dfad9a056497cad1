/*
 * Defines the destructor of Archive, which does nothing beyond the default.
 */
#include "yr_core/Archive.h"

Archive::~Archive() = default;
