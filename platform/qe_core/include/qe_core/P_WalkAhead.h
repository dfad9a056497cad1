#pragma once
// How the scene's executeObjects walk fetches the objects ahead of the one it is at. An object
// without a hook costs the walk little besides the misses on its first bytes, so fetching only
// the next one left those misses waited on one after another; eight ahead overlaps them.

#include "qe_core/P_BaseObject.h"
#include "qe_core/P_Prefetch.h"

constexpr unsigned P_WALK_AHEAD = 8;

// Call at each position `index` of a walk over the hooked children of a container: asks for the
// walked bytes of the child P_WALK_AHEAD on, and at the first for those of all up to there.
inline void P_fetchAheadOfWalk(const P_ObjectContainer::HookedChildren& list, unsigned index)
{
    const auto count = static_cast<unsigned>(list.hooked.size());
    for (unsigned k = index == 0 ? 1 : index + P_WALK_AHEAD; k <= index + P_WALK_AHEAD && k < count; ++k)
        prefetchBytes(list.children[list.hooked[k]], P_BaseObject::WALKED_BYTES);
}
