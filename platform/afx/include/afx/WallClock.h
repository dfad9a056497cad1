#pragma once
// The calendar time with the local zone, as the C runtime's ftime reports it. Replaceable, so
// tests fix the date, the zone and daylight saving.

#include <cstdint>

struct AfxTimeB {
    int64_t time = 0;    // seconds since 1970-01-01 00:00 UTC
    int timezone = 0;    // minutes west of UTC, without daylight saving
    int dstflag = 0;     // non-zero while daylight saving is in effect
};

using WallClockSource = AfxTimeB (*)();

// Null restores the system clock and zone.
void setWallClock(WallClockSource source);
AfxTimeB afxFtime();
