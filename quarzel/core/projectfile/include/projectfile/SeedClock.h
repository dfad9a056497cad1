#pragma once
// Every save reseeds the runtime's 15-bit generator with the time in whole seconds and takes
// the file's scrambler seed from it, so two saves within one second write identical files.
// The clock is replaceable so that tests can fix the second.

#include <cstdint>

using SecondsClock = int64_t (*)();

// nullptr restores the system clock.
void setSeedClock(SecondsClock clock);
