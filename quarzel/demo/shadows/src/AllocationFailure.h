#pragma once
// The shadow trees' records and lists live in standard containers; their allocation failures
// reach callers as the runtime's allocation exception.

#include "yr_core/R_Exception.h"

#include <new>
#include <stdexcept>

template <class Work>
decltype(auto) translateAllocationFailure(Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        R_throw(R_MemoryException_Allocation());
    } catch (const std::length_error&) {
        R_throw(R_MemoryException_Allocation());
    }
}
