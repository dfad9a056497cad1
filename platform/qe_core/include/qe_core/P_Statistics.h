#pragma once
// Counters the engine and the geometry code add to while rendering: objects, polygons and
// vertices of every mesh that passes its view-volume test, and every polygon handed to a driver.
// The benchmark reads them after a frame and resets them when a run starts.

#include <cstdint>

class P_Statistics {
public:
    static int32_t m_objectsInViewVolume;
    static int32_t m_polygonsRendered;
    static int32_t m_polygonsInViewVolume;
    static int32_t m_verticesInViewVolume;
    static int32_t m_particlesHandled;
    static int32_t m_particlesAfterBoundingSphere;
    static int32_t m_particlesOutcodeCalculated;

    // Every counter back to 0.
    static void reset();
};
