// Feeds arbitrary bytes to the world-file reader and, when it accepts them, looks around the
// world from a few places; a refusal is the expected outcome, anything else (a crash, a read past
// the buffer, a leak, a hang) is a fault. The null driver stands in, as maps need a driver.
#include "FuzzNullDriver.h"

#include <scene/portal/PortalWorld.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzNullDriver();
    PortalWorld world;
    if (!world.load(data, size, "fuzz.wld"))
        return 0;
    P_Camera camera;
    camera.setViewport(0, 0, 640, 480);
    for (const M_Vector3Template<float>& at : {M_Vector3Template<float>(0, 1.5f, 2), M_Vector3Template<float>(0, 1.5f, 12),
                                              M_Vector3Template<float>(0, 1.5f, -50)}) {
        camera.setPosition(at);
        world.updateVisibility(camera, 3);
    }
    return 0;
}
