#pragma once
// The stand-in of a catalogue test whose class the program does not contain yet: it takes the
// row's name and code as its variant, so the project lists and selects it like any test, and
// its init fails with "No test is built in for <code>", which a run reports and ends with.

#include "quarzel/BaseElement.h"
#include "quarzel/TestCatalogue.h"

#include <string>

class UnbuiltTest final : public BaseElement {
public:
    void takeRow(const CatalogueRow& row);

    void init() override;
    void release() override {}
    bool step() override { return true; }
    void restart() override {}
    const char* getName() const override { return m_name.c_str(); }
    const char* getCode() const override { return m_code.c_str(); }

private:
    std::string m_name;
    std::string m_code;
};

// Installs the stand-in as the factory of every test class that has none.
void installUnbuiltTestFactories();
