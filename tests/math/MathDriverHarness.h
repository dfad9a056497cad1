#pragma once
// Shared ground of the math driver tests.
//
// Drivers under test: the driver of every math plug-in in <build>/dist/yrdriver (loaded with a
// processor override that lets every check pass) and the reference routines run at
// granularity 4 (a test-only subclass), which shows that the reference loops follow g.
//
// Case tables: each row carries the reference expectation (what the scalar driver must give).
// A plug-in that answers a row differently by design states its own expectation for that row
// from its own test file:
//
//   static const bool registered =
//       setVariantExpectation("reciprocal_0 of zeros and not-a-number", R_CPUDriver::AMDK63D,
//                             {{hugeFinite, hugeFinite, ...}, 0});
//
// Rows are looked up by name, so row names are unique across all tables.

#include "yr_core/M_Array.h"
#include "yr_core/R_CPUDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The value types of the driver interface, as the tables write them.
using V2 = R_CPUDriver::V2;
using V3 = R_CPUDriver::V3;
using V4 = R_CPUDriver::V4;
using M2 = R_CPUDriver::M2;
using M3 = R_CPUDriver::M3;
using M4x3 = R_CPUDriver::M4x3;
using M4 = R_CPUDriver::M4;

// Expected floats of a row. tolerance 0: identical bits (a not-a-number matches any other);
// otherwise |actual - expected| <= tolerance * |expected| (so an expected 0 must be 0).
struct Expect {
    std::vector<float> values;
    double tolerance = 0;
};

// Registers a variant's own expectation for a row; returns true (for static registration). An
// expectation without values keeps the row's values and changes only the tolerance.
bool setVariantExpectation(const std::string& row, R_CPUDriver::CPUID id, Expect expect);

// The expectation that applies to the driver: its variant's own, else the row's reference one.
Expect expectationFor(const std::string& row, const R_CPUDriver& driver, const Expect& reference);

// Compares every float; the message names the row, the driver and each mismatch.
testing::AssertionResult matches(const std::string& row, const R_CPUDriver& driver, const std::vector<float>& actual,
                                 const Expect& expect);

// Loads the plug-ins on first use.
std::vector<const R_CPUDriver*> driversUnderTest();
const R_CPUDriver& scalarDriver();
std::string describe(const R_CPUDriver& driver);

// Makes a driver the active one for the lifetime of the object, so that arrays created meanwhile
// are laid out for it.
class ActiveDriver {
public:
    explicit ActiveDriver(const R_CPUDriver& driver);
    ~ActiveDriver();
    ActiveDriver(const ActiveDriver&) = delete;
    ActiveDriver& operator=(const ActiveDriver&) = delete;

private:
    R_CPUDriver* m_previous;
};

// Arrays filled from and read back into plain vectors through the arrays' own layout.
template <class Array>
Array makeArray(const std::vector<typename Array::Vector>& vectors)
{
    Array array(static_cast<int>(vectors.size()));
    for (size_t k = 0; k < vectors.size(); ++k)
        array.set(static_cast<int>(k), vectors[k]);
    return array;
}

M_ScalarArray makeScalars(const std::vector<float>& values);

template <class Array>
std::vector<float> flatten(const Array& array)
{
    using V = typename Array::Vector;
    std::vector<float> out;
    for (int k = 0; k < array.getCurrentSize(); ++k) {
        const V v = array.get(k);
        for (int c = 0; c < Array::Components; ++c)
            out.push_back(v.*M_VectorComponents<V>::member[c]);
    }
    return out;
}

std::vector<float> flatten(const M_ScalarArray& array);
