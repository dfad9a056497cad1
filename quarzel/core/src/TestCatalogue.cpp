/*
 * Holds the fixed list of tests and turns a row of it into a test object. A row is found by id,
 * its TestClass selects a factory from a shared table, newCatalogueElement creates the object and
 * applyCatalogueVariant then adapts it to the row. Factories must be registered through
 * setElementFactory before the first creation.
 */
#include "quarzel/TestCatalogue.h"

#include "quarzel/QuarzelApp.h"
#include "yr_core/R_Exception.h"

// Ids are not positions: id 4 stands after id 26, so look rows up with findCatalogueRow instead of
// indexing. The array size must follow the number of rows, since a size too large compiles and
// adds zeroed rows.
const std::array<CatalogueRow, 26> testCatalogue = {{
    {1, TestClass::GameScene1, 0, 0, false, 24.0f, 61490, 0, "GS1"},
    {2, TestClass::GameScene2, 0, 0, false, 35.0f, 61491, 0, "GS2"},
    {3, TestClass::Geometry, 0, 0, false, 50.0f, 61578, 0, "GEOMETRY"},
    {20, TestClass::Fillrate, 0, 1, false, 14.0f, 61476, 0, "FR/L"},
    {21, TestClass::Fillrate, 0, 3, false, 14.0f, 61477, 0, "FR/H"},
    {5, TestClass::Texture, 0, 0, false, 10.0f, 61558, 0, "TX/1"},
    {6, TestClass::Texture, 1, 0, false, 10.0f, 61559, 0, "TX/2"},
    {7, TestClass::Texture, 2, 0, false, 11.5f, 61560, 0, "TX/3"},
    {8, TestClass::Texture, 3, 0, false, 17.0f, 61561, 0, "TX/4"},
    {9, TestClass::Texture, 4, 0, false, 31.0f, 61562, 0, "TX/5"},
    {24, TestClass::BumpMap, 1, 0, false, 10.0f, 61644, 0, "BM1"},
    {25, TestClass::BumpMap, 2, 0, false, 10.0f, 61645, 0, "BM2"},
    {26, TestClass::BumpMap, 3, 0, false, 10.0f, 61646, 0, "BM3"},
    {4, TestClass::FilterTest, 0, 0, false, 24.0f, 61533, 0, "FT"},
    {10, TestClass::NPixel, 0, 0, false, 10.0f, 61482, 61487, "6P/I"},
    {11, TestClass::NPixel, 0, 0, true, 10.0f, 61482, 61488, "6P/S"},
    {12, TestClass::NPixel, 1, 0, false, 10.0f, 61483, 61487, "25P/I"},
    {13, TestClass::NPixel, 1, 0, true, 10.0f, 61483, 61488, "25P/S"},
    {14, TestClass::NPixel, 2, 0, false, 10.0f, 61484, 61487, "50P/I"},
    {15, TestClass::NPixel, 2, 0, true, 10.0f, 61484, 61488, "50P/S"},
    {16, TestClass::NPixel, 3, 0, false, 10.0f, 61485, 61487, "250P/I"},
    {17, TestClass::NPixel, 3, 0, true, 10.0f, 61485, 61488, "250P/S"},
    {18, TestClass::NPixel, 4, 0, false, 10.0f, 61486, 61487, "1000P/I"},
    {19, TestClass::NPixel, 4, 0, true, 10.0f, 61486, 61488, "1000P/S"},
    {22, TestClass::QualityTest, 1, 0, false, 5.0f, 61593, 0, "QT1"},
    {23, TestClass::QualityTest, 2, 0, false, 29.0f, 61594, 0, "QT2"},
}};

namespace {

// Indexed by the numeric value of TestClass, so those values must stay below kTestClassCount.
std::array<ElementFactory, kTestClassCount> g_factories{};

}  // namespace

const CatalogueRow* findCatalogueRow(unsigned id)
{
    for (const CatalogueRow& row : testCatalogue)
        if (row.id == id)
            return &row;
    return nullptr;
}

// A suffix id of 0 means no suffix. The suffix texts bring their own leading space: row 10 joins
// 61482 and 61487 into "6 Pixel Polygons (individual)".
std::string catalogueDisplayName(const CatalogueRow& row)
{
    std::string name = CQuarzelApp::loadString(row.nameId);
    if (row.nameSuffixId)
        name += CQuarzelApp::loadString(row.nameSuffixId);
    return name;
}

ElementFactory setElementFactory(TestClass testClass, ElementFactory factory)
{
    ElementFactory& slot = g_factories[static_cast<unsigned>(testClass)];
    // Copied before the assignment, as slot is a reference; the returned factory lets a caller
    // restore the previous one.
    ElementFactory before = slot;
    slot = factory;
    return before;
}

BaseElement* newCatalogueElement(const CatalogueRow& row)
{
    const ElementFactory& factory = g_factories[static_cast<unsigned>(row.testClass)];
    if (!factory.create) {
        R_raise("No test is built in for %s", row.code);
    }
    return factory.create();
}

void applyCatalogueVariant(BaseElement& element, const CatalogueRow& row)
{
    // The hook is optional; without one the element stays as it was created.
    if (const auto applyVariant = g_factories[static_cast<unsigned>(row.testClass)].applyVariant)
        applyVariant(element, row);
}
