/*
 * Registers, for four test classes, a function that creates the element, so that the catalogue can
 * make tests without knowing their types. It has to run before the catalogue is asked for one of
 * them.
 */
#include "quarzel_tests/GameTestFactories.h"

#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/Element_Geometry.h"
#include "quarzel_tests/Element_QualityTest.h"

#include "quarzel/Allocation.h"
#include "quarzel/TestCatalogue.h"

namespace {
void applyQualityVariant(BaseElement& element, const CatalogueRow& row)
{
    // The unchecked cast holds because this function is registered only together with the factory
    // that creates an Element_QualityTest.
    static_cast<Element_QualityTest&>(element).setTestVariant(row.variant);
}
}  // namespace

Element_GameScene1* newGameScene1()
{
    return newOrThrow<Element_GameScene1>();
}

Element_GameScene2* newGameScene2()
{
    return newOrThrow<Element_GameScene2>();
}

void installGameTestFactories()
{
    setElementFactory(TestClass::GameScene1, {[]() -> BaseElement* { return newGameScene1(); }, nullptr});
    setElementFactory(TestClass::GameScene2, {[]() -> BaseElement* { return newGameScene2(); }, nullptr});
    setElementFactory(TestClass::Geometry, {[]() -> BaseElement* { return newOrThrow<Element_Geometry>(); }, nullptr});
    setElementFactory(TestClass::QualityTest,
                      {[]() -> BaseElement* { return newOrThrow<Element_QualityTest>(); }, applyQualityVariant});
}
