#pragma once
// How many times a device's texture-stage or render state has taken a new value, over every
// device of the process, counting each device's making as one more. A caller that is about to
// set the very states it set before can tell from an unchanged count that each call would change
// nothing, and leave them out.

#include <cstdint>

namespace dx6 {

uint64_t deviceStateChanges();

}  // namespace dx6
