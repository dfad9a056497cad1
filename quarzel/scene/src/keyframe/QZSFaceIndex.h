#pragma once
// The polygon of a prepared library part (triangles only, as keepMaterialTriangles leaves it)
// whose three corners lie at a face's three positions. While no two triangles of the part share
// all three positions there is at most one such polygon and it is looked up by a hash of the
// positions; a part with such twins is sorted (sortQZSPart) and searched by first corner, the
// run around the binary search's hit downwards then upwards, which decides between the twins.

#include "scene/keyframe/QZSLibrary.h"

#include <cstdint>
#include <vector>

namespace KF {

class QZSFaceIndex {
public:
    explicit QZSFaceIndex(stQZSPart& part);

    // Null when no polygon has the face's corners, or only its first one.
    const stQZSPolygon* find(const Vector3 (&corners)[3]) const;

private:
    bool hashed(size_t count);
    bool lies(const stQZSPolygon& p, const Vector3 (&corners)[3]) const;
    const stQZSPolygon* findHashed(const Vector3 (&corners)[3]) const;
    const stQZSPolygon* findSorted(const Vector3 (&corners)[3]) const;

    const stQZSPart& m_part;
    std::vector<int32_t> m_slots;  // polygon indices, -1 for an empty slot; empty when sorted
    std::vector<Vector3> m_starts;  // each polygon's first position, in polygon order, when sorted
    mutable size_t m_next = 0;  // the polygon after the last one found by hash
};

} // namespace KF
