#pragma once
// The 26 tests of a project in their fixed run order, and the factories that build them.
//
// A factory constructs the test of its class; once the document has listed it and set its id,
// the factory gives it its row's variant through the test class's own setters. Factories are
// installed per class, so that tests can build the catalogue from fake elements.

#include <array>
#include <string>

class BaseElement;

enum class TestClass {
    GameScene1,
    GameScene2,
    Geometry,
    Fillrate,
    Texture,
    BumpMap,
    FilterTest,
    NPixel,
    QualityTest,
};
constexpr unsigned kTestClassCount = 9;

struct CatalogueRow {
    unsigned id;
    TestClass testClass;
    // Fill rate: the title switch (0); texture and polygon tests: the size index 0 to 4;
    // bump mapping and image quality: their variant; 0 for the others.
    int variant;
    int fillrateMode;  // fill rate: 1 single texture, 3 multi-texture; 0 for the others
    bool strips;       // polygon tests: strips instead of individual triangles
    float estimatedSeconds;
    unsigned nameId;        // string id of the display name
    unsigned nameSuffixId;  // polygon tests: " (individual)" or " (strips)"; 0 none
    const char* code;
};

extern const std::array<CatalogueRow, 26> testCatalogue;

// The catalogue row of a test id; none for an id outside the catalogue.
const CatalogueRow* findCatalogueRow(unsigned id);
// The display name from the string table ("6 Pixel Polygons (strips)").
std::string catalogueDisplayName(const CatalogueRow& row);

struct ElementFactory {
    BaseElement* (*create)() = nullptr;
    // None for a class whose tests have no variants.
    void (*applyVariant)(BaseElement& element, const CatalogueRow& row) = nullptr;
};

// Installs the factory of a test class (an empty one removes it); returns the one before.
ElementFactory setElementFactory(TestClass testClass, ElementFactory factory);
// A new test of the row's class, without its variant. Throws R_Exception when no factory is
// installed for the class, R_MemoryException_Allocation when memory runs out.
BaseElement* newCatalogueElement(const CatalogueRow& row);
// Gives a test of the row's class the row's variant.
void applyCatalogueVariant(BaseElement& element, const CatalogueRow& row);
