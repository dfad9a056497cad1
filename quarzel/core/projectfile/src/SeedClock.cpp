/*
 * Gives the seconds used for seeding, from an installed clock or else system time.
 */
#include "projectfile/SeedClock.h"

#include "FileImage.h"

#include <ctime>

namespace {
SecondsClock g_clock = nullptr;
}

void setSeedClock(SecondsClock clock)
{
    g_clock = clock;
}

int64_t seedClockSeconds()
{
    return g_clock ? g_clock() : static_cast<int64_t>(std::time(nullptr));
}
