/*
 * Allocates the shadows part and hands the caller its bare pointer.
 */
#include "quarzel_demo/NewDemoShadows.h"

#include "quarzel_demo/DemoElement_Shadows.h"

#include "yr_core/R_Allocation.h"

DemoElement_Shadows* newDemoShadows()
{
    return newOrThrow<DemoElement_Shadows>();
}
