#pragma once
// The runtime's own 15-bit pseudo-random generator (values 0..32767). Scene animation and the
// project codec depend on its exact sequence, so it never defers to the C library's rand().

namespace R_Random {
constexpr int Max = 32767;
void srand(unsigned seed);
int rand();
}
