/*
 * Defines the shared rendering counters, which start at zero and are set back to zero together by
 * reset; a new counter needs a line in both places to follow suit.
 */
#include "qe_core/P_Statistics.h"

int32_t P_Statistics::m_objectsInViewVolume = 0;
int32_t P_Statistics::m_polygonsRendered = 0;
int32_t P_Statistics::m_polygonsInViewVolume = 0;
int32_t P_Statistics::m_verticesInViewVolume = 0;
int32_t P_Statistics::m_particlesHandled = 0;
int32_t P_Statistics::m_particlesAfterBoundingSphere = 0;
int32_t P_Statistics::m_particlesOutcodeCalculated = 0;

void P_Statistics::reset()
{
    m_objectsInViewVolume = 0;
    m_polygonsRendered = 0;
    m_polygonsInViewVolume = 0;
    m_verticesInViewVolume = 0;
    m_particlesHandled = 0;
    m_particlesAfterBoundingSphere = 0;
    m_particlesOutcodeCalculated = 0;
}
