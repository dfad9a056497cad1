#pragma once
// Clipping a convex polygon against the planes its corners' outcodes cross, plane by plane from
// the highest crossed plane down to plane 0 (Sutherland-Hodgman). A vertex is inside plane j
// when bit j of its outcode is clear. Where an edge crosses the plane, cut(inside, outside,
// plane) makes the vertex there, with its outcode; the outcodes of each plane's result decide
// which of the lower planes are still crossed, or (onlyGiven) every plane of `crossed` is
// visited and the made vertices' outcodes serve the planes still to come only. The engine clips
// multi-pass pipeline indices with it (the pipeline makes the vertices), a single-pass pipeline
// its own clip records.

#include <cstddef>
#include <vector>

// `polygon` holds the result: at least 3 vertices, or none when the polygon lies outside.
// `scratch` is working storage.
template <class Vertex, class OutcodeOf, class Cut>
void P_clipPolygon(std::vector<Vertex>& polygon, std::vector<Vertex>& scratch, unsigned crossed, int planeCount,
                   OutcodeOf outcodeOf, Cut cut, bool onlyGiven = false)
{
    for (int plane = planeCount - 1; plane >= 0 && polygon.size() >= 3; --plane) {
        const unsigned bit = 1u << plane;
        if (!(crossed & bit))
            continue;
        scratch.clear();
        const size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex& s = polygon[(i + n - 1) % n];
            const Vertex& p = polygon[i];
            const bool sInside = !(outcodeOf(s) & bit);
            const bool pInside = !(outcodeOf(p) & bit);
            if (sInside)
                scratch.push_back(s);
            if (sInside != pInside)
                scratch.push_back(sInside ? cut(s, p, plane) : cut(p, s, plane));
        }
        if (!onlyGiven) {
            crossed = 0;
            for (const Vertex& v : scratch)
                crossed |= outcodeOf(v);
        }
        polygon.swap(scratch);
    }
    if (polygon.size() < 3)
        polygon.clear();
}
