/*
 * Keeps the current demo element factory, handing back the old one when replaced; without one,
 * newDemoElement yields null.
 */
#include "quarzel/DemoElement_Core.h"

namespace {

DemoElementFactory g_factory = nullptr;

}  // namespace

DemoElement_Core::~DemoElement_Core() = default;

DemoElementFactory setDemoElementFactory(DemoElementFactory factory)
{
    DemoElementFactory before = g_factory;
    g_factory = factory;
    return before;
}

DemoElement_Core* newDemoElement()
{
    return g_factory ? g_factory() : nullptr;
}
