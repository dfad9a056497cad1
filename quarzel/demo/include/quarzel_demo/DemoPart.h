#pragma once
// What the sequencer's own parts share: the sequencer that owns them, their name and code, and
// a data folder entered for the length of a load.

#include "quarzel/BaseElement.h"

class DemoElement_Core;

class DemoPart : public BaseElement {
public:
    explicit DemoPart(DemoElement_Core& owner) : m_owner(owner) {}

    const char* getName() const override { return "Demo Element"; }
    const char* getCode() const override { return "DE"; }

    // One frame drawn into the back buffer with no time passing and not shown; parts that
    // cannot do that draw nothing.
    virtual bool prime() { return false; }

protected:
    DemoElement_Core& owner() const { return m_owner; }

private:
    DemoElement_Core& m_owner;
};
