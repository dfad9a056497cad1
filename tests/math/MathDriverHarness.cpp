/*
 * Supplies the math drivers to test, the float expectations they are held to, and conversions
 * between scalar arrays and plain vectors. Test files may register an expectation under a row name
 * and driver id; expectationFor later picks that one or the caller's reference, and matches
 * compares the actual floats with it. The driver list is read from Sys after the plug-ins are
 * loaded, so the tests share process-wide state, including the active driver that ActiveDriver
 * swaps and restores.
 */
#include "MathDriverHarness.h"

#include "R_IntelCeleron.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {
class ReferenceAtGranularity4 : public R_IntelCeleron {
public:
    const char* getName() const override { return "reference routines at g 4"; }
    int getSIMDSize() const override { return 4; }
    int getStructureGranularity() const override { return 4; }
};

std::map<std::string, std::map<int, Expect>>& variantExpectations()
{
    // A local static is built on the first call. Registrations run while other files' statics are
    // initialised, possibly before a namespace-scope table here would exist.
    static std::map<std::string, std::map<int, Expect>> table;
    return table;
}

bool sameFloat(float actual, float expected, double tolerance)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    // Comparing bits tells 0.0 from -0.0, which == would call equal.
    if (tolerance == 0)
        return std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected);
    // inf - inf is not-a-number and fails every <=, so an infinity is compared directly.
    if (std::isinf(expected))
        return actual == expected;
    return std::fabs(double(actual) - expected) <= tolerance * std::fabs(double(expected));
}
}

bool setVariantExpectation(const std::string& row, R_CPUDriver::CPUID id, Expect expect)
{
    variantExpectations()[row][id] = std::move(expect);
    return true;
}

Expect expectationFor(const std::string& row, const R_CPUDriver& driver, const Expect& reference)
{
    const auto& table = variantExpectations();
    const auto rowIt = table.find(row);
    if (rowIt == table.end())
        return reference;
    const auto it = rowIt->second.find(driver.getID());
    if (it == rowIt->second.end())
        return reference;
    // Only a tolerance was registered: an entry of 1/128 over reference values {0.5} yields {0.5}
    // at 1/128.
    if (it->second.values.empty())
        return {reference.values, it->second.tolerance};
    return it->second;
}

testing::AssertionResult matches(const std::string& row, const R_CPUDriver& driver, const std::vector<float>& actual,
                                 const Expect& expect)
{
    std::ostringstream failures;
    if (actual.size() != expect.values.size())
        failures << " " << actual.size() << " floats, expected " << expect.values.size() << ";";
    const size_t count = std::min(actual.size(), expect.values.size());
    for (size_t i = 0; i < count; ++i)
        if (!sameFloat(actual[i], expect.values[i], expect.tolerance))
            failures << " [" << i << "] " << actual[i] << " (0x" << std::hex << std::bit_cast<uint32_t>(actual[i])
                     << std::dec << ") expected " << expect.values[i] << ";";
    if (failures.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << row << " on " << describe(driver) << " (tolerance " << expect.tolerance
                                       << "):" << failures.str();
}

std::vector<const R_CPUDriver*> driversUnderTest()
{
    static ReferenceAtGranularity4 referenceAt4;
    // Every plug-in passes its processor check, whatever this machine is.
    setenv("YR_CPU_VENDOR", "1", 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
    // The final 0 keeps a path already set in the environment; the two variables above are
    // overwritten.
    setenv("YRDRIVERPATH", QZ_DIST_DIR "/yrdriver", 0);
    R_CPUDriverLoader::loadAll();

    std::vector<const R_CPUDriver*> drivers;
    for (const R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        drivers.push_back(d);
    // ReferenceAtGranularity4 inherits its base's id, so ids can tie; the name then decides and
    // keeps the order repeatable.
    std::sort(drivers.begin(), drivers.end(), [](const R_CPUDriver* a, const R_CPUDriver* b) {
        return a->getID() != b->getID() ? a->getID() < b->getID() : std::string(a->getName()) < b->getName();
    });
    return drivers;
}

const R_CPUDriver& scalarDriver()
{
    // The result refers to the listed driver itself, so callers can recognise it by address.
    for (const R_CPUDriver* d : driversUnderTest())
        if (std::string(d->getName()) == "Intel Celeron")
            return *d;
    throw std::runtime_error("the scalar math plug-in is not loaded");
}

std::string describe(const R_CPUDriver& driver)
{
    std::ostringstream text;
    text << '"' << driver.getName() << "\" (id " << driver.getID() << ", g " << driver.getStructureGranularity() << ")";
    return text.str();
}

ActiveDriver::ActiveDriver(const R_CPUDriver& driver) : m_previous(Sys->getActiveCPUDriver())
{
    Sys->setActiveCPUDriver(const_cast<R_CPUDriver*>(&driver));
}

ActiveDriver::~ActiveDriver()
{
    // Nested objects unwind in reverse order, so each puts back the driver it found.
    Sys->setActiveCPUDriver(m_previous);
}

M_ScalarArray makeScalars(const std::vector<float>& values)
{
    M_ScalarArray array(static_cast<int>(values.size()));
    for (size_t k = 0; k < values.size(); ++k)
        array.set(static_cast<int>(k), values[k]);
    return array;
}

std::vector<float> flatten(const M_ScalarArray& array)
{
    // The range ends at the current size, which leaves out padding floats of the last block.
    return std::vector<float>(array.getMemory(), array.getMemory() + array.getCurrentSize());
}
