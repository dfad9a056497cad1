// Feeds arbitrary bytes to the particle-file reader and runs what it accepts for a few steps; a
// refusal is the expected outcome, anything else (a crash, a read past the buffer, a leak, a
// hang) is a fault. The null driver stands in, as textures need a driver.
#include "FuzzNullDriver.h"

#include <scene/particles/PS_ParticleSystem.h>
#include <yr_core/R_MemoryFile.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzNullDriver();
    try {
        R_MemoryFile file(data, size, false, "fuzz.rps");
        PS_ParticleSystem system;
        system.load(file, PS_ParticleSystem::DEFAULT_GRAVITY);
        for (int frame = 0; frame < 8; ++frame)
            system.step(0.05f);
    } catch (R_Exception*) {
    }
    return 0;
}
