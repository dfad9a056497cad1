/*
 * Gives every test class that lacks a factory a placeholder, which carries its row's name and code
 * but raises an error from init().
 */
#include "quarzel/UnbuiltTest.h"

#include "quarzel/Allocation.h"
#include "yr_core/R_Exception.h"

void UnbuiltTest::takeRow(const CatalogueRow& row)
{
    m_name = catalogueDisplayName(row);
    m_code = row.code;
}

void UnbuiltTest::init()
{
    R_raise("No test is built in for %s", m_code.c_str());
}

void installUnbuiltTestFactories()
{
    ElementFactory unbuilt;
    unbuilt.create = []() -> BaseElement* { return newOrThrow<UnbuiltTest>(); };
    unbuilt.applyVariant = [](BaseElement& element, const CatalogueRow& row) {
        // The cast holds because this hook is registered together with the create above, which
        // makes UnbuiltTest objects.
        static_cast<UnbuiltTest&>(element).takeRow(row);
    };
    for (unsigned c = 0; c < kTestClassCount; ++c) {
        const TestClass testClass = static_cast<TestClass>(c);
        // Setting a slot is also how its old content is read; a factory already there is put
        // straight back.
        const ElementFactory before = setElementFactory(testClass, unbuilt);
        if (before.create)
            setElementFactory(testClass, before);
    }
}
