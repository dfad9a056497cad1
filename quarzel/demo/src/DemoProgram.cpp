/*
 * Registers a function that creates the demo's core, which is built only when that function is
 * called.
 */
#include "quarzel_demo/DemoProgram.h"

#include "quarzel_demo/DemoElement_Core.h"

#include "yr_core/R_Allocation.h"

namespace {

DemoElementBase* newDemo()
{
    return newOrThrow<DemoElement_Core>();
}

}  // namespace

void installDemo()
{
    setDemoElementFactory(newDemo);
}
