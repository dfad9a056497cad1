#include "DemoFactories.h"

#include "quarzel_demo/DemoElement_Credits.h"
#include "quarzel_demo/DemoElement_Effect1.h"
#include "quarzel_demo/DemoElement_Effect3.h"
#include "quarzel_demo/DemoElement_Effect4.h"
#include "quarzel_demo/DemoElement_Forest.h"
#include "quarzel_demo/DemoElement_Intro.h"
#include "quarzel_demo/DemoElement_Shadows.h"
#include "quarzel_demo/NewDemoShadows.h"

#include "yr_core/R_Allocation.h"

namespace {

template <class Part>
BaseElement* makePart(DemoElement_Core& owner)
{
    return newOrThrow<Part>(owner);
}

BaseElement* makeShadows(DemoElement_Core& owner)
{
    DemoElement_Shadows* shadows = newDemoShadows();
    shadows->setOwner(&owner);
    return shadows;
}

// The game scenes come from the tests' library; until the program has them their slots stay
// empty and cost one step each.
BaseElement* noPart(DemoElement_Core&)
{
    return nullptr;
}

}  // namespace

std::array<DemoElement_Core::PartFactory, DemoElement_Core::SLOT_COUNT> demoPartFactories()
{
    return {makePart<DemoElement_Intro>, makePart<DemoElement_Effect4>, makePart<DemoElement_Effect1>,
            makePart<DemoElement_Effect3>, noPart,  // game scene 1
            makePart<DemoElement_Forest>, makeShadows,
            noPart,                                 // game scene 2
            makePart<DemoElement_Explode>, makePart<DemoElement_Credits>};
}
