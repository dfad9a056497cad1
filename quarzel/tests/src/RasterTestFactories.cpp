/*
 * Registers, for each raster test class, how to create its element and how to pass a catalogue
 * row's settings to it. The pair is stored under a TestClass, so the catalogue can build elements
 * without knowing their types.
 */
#include "quarzel_tests/RasterTestFactories.h"

#include "quarzel_tests/Element_BumpMap.h"
#include "quarzel_tests/Element_FilterTest.h"
#include "quarzel_tests/Element_Fillrate.h"
#include "quarzel_tests/Element_NPixel.h"
#include "quarzel_tests/Element_Texture.h"

#include "quarzel/Allocation.h"
#include "quarzel/TestCatalogue.h"

namespace {

// Gives element types one function signature, so that an instance fits the factory's creator slot.
template <class Element>
BaseElement* create()
{
    return newOrThrow<Element>();
}

void applyFillrateVariant(BaseElement& element, const CatalogueRow& row)
{
    // The cast is not checked: it holds only because installRasterTestFactories pairs this
    // function with the creator of the same element type. The other apply functions depend on the
    // same pairing.
    auto& fillrate = static_cast<Element_Fillrate&>(element);
    fillrate.setTestVariant(row.variant);
    fillrate.setMode(row.fillrateMode);
}

void applyPolygonVariant(BaseElement& element, const CatalogueRow& row)
{
    auto& polygons = static_cast<Element_NPixel&>(element);
    polygons.setTestVariant(row.variant);
    polygons.setStrips(row.strips);
}

void applyTextureVariant(BaseElement& element, const CatalogueRow& row)
{
    static_cast<Element_Texture&>(element).setTestVariant(row.variant);
}

void applyBumpVariant(BaseElement& element, const CatalogueRow& row)
{
    static_cast<Element_BumpMap&>(element).setTestVariant(row.variant);
}

}  // namespace

void installRasterTestFactories()
{
    setElementFactory(TestClass::Fillrate, {create<Element_Fillrate>, applyFillrateVariant});
    setElementFactory(TestClass::NPixel, {create<Element_NPixel>, applyPolygonVariant});
    setElementFactory(TestClass::Texture, {create<Element_Texture>, applyTextureVariant});
    // This element takes no variant from the row, hence no apply function.
    setElementFactory(TestClass::FilterTest, {create<Element_FilterTest>, nullptr});
    setElementFactory(TestClass::BumpMap, {create<Element_BumpMap>, applyBumpVariant});
}
