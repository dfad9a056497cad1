/*
 * A linear congruential generator with one shared state; equal seeds repeat the sequence, from 0
 * to 32767.
 */
#include "yr_core/R_Random.h"

namespace {
unsigned g_state = 1;
}

void R_Random::srand(unsigned seed)
{
    g_state = seed;
}

int R_Random::rand()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}
