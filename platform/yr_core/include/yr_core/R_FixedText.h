#pragma once
// A float in fixed-point notation, written as printf's "%<width>.<decimals>f" (with zeroPad,
// "%0<width>.<decimals>f") writes it, character for character, for counters redrawn every
// frame: the usual values go without printf's arbitrary-precision path.

#include <cstddef>

// Writes into out as snprintf would, truncating to size - 1 characters; returns the length of
// the whole text.
size_t R_formatFixed(char* out, size_t size, float value, unsigned width, unsigned decimals, bool zeroPad);
