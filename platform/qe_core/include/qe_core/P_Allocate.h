#pragma once
// Engine and driver objects are made through here, so that running out of memory is the
// runtime's allocation exception like everywhere else in the engine.

#include "yr_core/R_Exception.h"

#include <new>
#include <utility>

template <class T, class... Args>
T* P_new(Args&&... args)
{
    T* made = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!made)
        R_throw(R_MemoryException_Allocation());
    return made;
}
