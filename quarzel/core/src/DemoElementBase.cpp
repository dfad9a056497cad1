/*
 * Holds one replaceable factory for demo elements; newDemoElement returns null while none is set.
 * Setting returns the previous factory.
 */
#include "quarzel/DemoElementBase.h"

namespace {

DemoElementFactory g_factory = nullptr;

}  // namespace

DemoElementBase::~DemoElementBase() = default;

DemoElementFactory setDemoElementFactory(DemoElementFactory factory)
{
    DemoElementFactory before = g_factory;
    g_factory = factory;
    return before;
}

DemoElementBase* newDemoElement()
{
    return g_factory ? g_factory() : nullptr;
}
