/*
 * Lists how the demo's ten parts are made, one function per slot, and the position in the list is
 * the playing order. The functions share one signature, so the sequencer can create a part without
 * knowing its class.
 */
#include "DemoFactories.h"

#include "quarzel_demo/DemoElement_Credits.h"
#include "quarzel_demo/DemoElement_Effect1.h"
#include "quarzel_demo/DemoElement_Effect3.h"
#include "quarzel_demo/DemoElement_Effect4.h"
#include "quarzel_demo/DemoElement_Forest.h"
#include "quarzel_demo/DemoElement_Intro.h"
#include "quarzel_demo/DemoElement_Shadows.h"
#include "quarzel_demo/NewDemoShadows.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/GameTestFactories.h"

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
    // The shadows part is constructed without arguments, so its owner is set afterwards, before
    // anyone else sees it.
    shadows->setOwner(&owner);
    return shadows;
}

// The benchmark's game scenes, played once through without title screen or measuring.
BaseElement* inDemoMode(GameSceneElement* scene)
{
    scene->setTitleScreen(false);
    scene->setDemoMode(true);
    return scene;
}

// The owner is accepted only to fit the common signature; the game scenes don't use it.
BaseElement* makeGameScene1(DemoElement_Core&)
{
    return inDemoMode(newGameScene1());
}

BaseElement* makeGameScene2(DemoElement_Core&)
{
    return inDemoMode(newGameScene2());
}

}  // namespace

std::array<DemoElement_Core::PartFactory, DemoElement_Core::SLOT_COUNT> demoPartFactories()
{
    // The array's size is SLOT_COUNT: an entry too many won't compile, but one too few leaves an
    // empty factory in the last slot.
    return {makePart<DemoElement_Intro>,   makePart<DemoElement_Effect4>, makePart<DemoElement_Effect1>,
            makePart<DemoElement_Effect3>, makeGameScene1,                makePart<DemoElement_Forest>,
            makeShadows,                   makeGameScene2,                makePart<DemoElement_Explode>,
            makePart<DemoElement_Credits>};
}
