/*
 * Holds polygon and index arrays shared by the whole class.
 */
#include "qe_core/P_PolygonBuffer2.h"

int P_PolygonBuffer2::m_polygonPosition = 0;
int P_PolygonBuffer2::m_indexPosition = 0;
std::vector<P_PolygonBuffer2::Polygon> P_PolygonBuffer2::m_polygons;
std::vector<int> P_PolygonBuffer2::m_indices;

void P_PolygonBuffer2::reallocatePolygons(int count)
{
    // The array only grows, keeping its existing elements; growth can move them, so earlier
    // pointers may dangle.
    if (count > static_cast<int>(m_polygons.size()))
        m_polygons.resize(static_cast<size_t>(count));
}

void P_PolygonBuffer2::reallocateIndices(int count)
{
    if (count > static_cast<int>(m_indices.size()))
        m_indices.resize(static_cast<size_t>(count));
}
