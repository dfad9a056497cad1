#pragma once
// Typed values: a result or machine figure together with its unit type number, and the table
// that gives each unit type its display divisor and unit text. The type number is never
// stored in a file; each value type sets its own, and reading a field changes only the amount.

#include <array>
#include <cstdint>

template <class Amount, uint32_t TypeNumber>
struct TypedValue {
    uint32_t type = TypeNumber;
    Amount value = 0;

    bool operator==(const TypedValue&) const = default;
};

using V_Float = TypedValue<float, 0>;
using V_Unsigned = TypedValue<uint32_t, 1>;
using V_KPolygon = TypedValue<float, 2>;   // polygons per second
using V_MTexel = TypedValue<float, 3>;     // texels per second
using V_FPS = TypedValue<float, 4>;
using V_Percent = TypedValue<float, 5>;
using V_Geometry = TypedValue<float, 6>;   // CPU score
using V_Quarzel = TypedValue<float, 7>;    // overall score
using V_MByte = TypedValue<uint32_t, 8>;   // bytes, shown in megabytes
using V_KByte = TypedValue<uint32_t, 9>;   // bytes, shown in kilobytes
using V_MHZ = TypedValue<uint32_t, 10>;
using V_RasterQuarzel = TypedValue<float, 11>;

struct ValueUnit {
    float divisor;
    const char* unit;
};

// One row per type number, 0 to 11.
extern const std::array<ValueUnit, 12> valueUnitTable;

// The amount as shown: divided by its unit's divisor, not yet rounded (rounding is the
// caller's choice).
template <class Amount, uint32_t TypeNumber>
double shownAmount(const TypedValue<Amount, TypeNumber>& value)
{
    return static_cast<double>(value.value) / valueUnitTable.at(value.type).divisor;
}

// Display name of a CPU optimisation choice: 1 to 4, "Unknown" for any other.
const char* lookupOptimizationName(uint32_t choice);
