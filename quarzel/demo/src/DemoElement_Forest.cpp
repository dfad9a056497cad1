/*
 * Holds the parts that play a script file, and the forest's hand-over to the shadows scene. The
 * shared base loads, rewinds and frees the script and finishes a frame with flash and swap. The
 * forest plays until kHandOverAge, changes the loaded part groups in one long step, then swipes to
 * the captured picture and ends; the other part just plays its script through.
 */
#include "quarzel_demo/DemoElement_Forest.h"

#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/DemoElement_Shadows.h"
#include "quarzel_demo/Effect_Flash.h"
#include "quarzel_demo/Transition_Swipe.h"

#include "qe_core/P_Driver.h"
#include "quarzel_tests/DataFolderScope.h"

namespace {

constexpr unsigned kShadowsPosition = 24;

}  // namespace

ScriptedDemoPart::ScriptedDemoPart(DemoElement_Core& owner, const char* folder, const char* scriptFile)
    : DemoPart(owner), m_folder(folder), m_scriptFile(scriptFile)
{
}

ScriptedDemoPart::~ScriptedDemoPart()
{
    freeAll();
}

void ScriptedDemoPart::build()
{
    const DataFolderScope folder(m_folder);
    // The script gets the address of m_frameTime, so step() has to update that member before it
    // calls play().
    m_script.load(m_scriptFile, &m_frameTime);
}

void ScriptedDemoPart::freeAll()
{
    m_script.free();
}

void ScriptedDemoPart::restart()
{
    m_clock.reset();
    m_clock.sample();
    m_frameTime = m_totalTime = 0.0f;
    m_frameCount = 0;
    setDone(false);
    m_script.rewind();
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
}

void ScriptedDemoPart::endFrame()
{
    owner().drawFlash();
    getDriver()->swapScreen();
    ++m_frameCount;
}

DemoElement_Forest::DemoElement_Forest(DemoElement_Core& owner)
    : ScriptedDemoPart(owner, "data\\forest", "forest.txt")
{
}

DemoElement_Forest::~DemoElement_Forest() = default;

void DemoElement_Forest::restart()
{
    m_swipeClock.reset();
    m_handOverCount = 0;
    ScriptedDemoPart::restart();
}

bool DemoElement_Forest::step()
{
    m_frameTime = m_clock.sample();
    m_totalTime += m_frameTime;
    bool ended = false;
    if (m_clock.getAge() < kHandOverAge)
        ended = m_script.play(m_frameTime);
    else if (m_handOverCount == 0)
        handOver();
    else if (m_swipeClock.getAge() <= kSwipeSeconds)
        owner().getSwipe()->drawWithMask();
    else
        ended = true;
    endFrame();
    return ended;
}

void DemoElement_Forest::handOver()
{
    DemoElement_Core& core = owner();
    core.freeIntro();
    core.freePartGroup2();
    core.loadPartGroup3();
    // The shadows scene's first picture goes into the back buffer, not yet shown...
    if (auto* shadows = dynamic_cast<DemoElement_Shadows*>(core.getPart(DemoElement_Core::SHADOWS))) {
        shadows->restart();
        shadows->prime();
        shadows->prime();
    }
    // ...where the swipe takes it from, before the frozen forest fills the buffers again, under
    // its own fog: the parts just loaded and restarted have each set the scene fog to theirs.
    Transition_Swipe* swipe = core.getSwipe();
    swipe->capture();
    swipe->reset();
    if (ScriptLoader::demoItem* item = m_script.current())
        m_script.loader().applyFog(item);
    for (int round = 0; round < 3; ++round) {
        if (ScriptLoader::demoItem* item = m_script.current())
            m_script.loader().update(item, 0.0f, 0);
        getDriver()->swapScreen();
    }
    const float before = m_clock.getAge();
    core.waitForMusic(kShadowsPosition);
    // Takes the music wait out of the age, which still lies past kHandOverAge, so the script does
    // not start again. The swipe clock starts after the wait and has its full time.
    m_clock.setAge(before);
    m_clock.sample();
    m_swipeClock.reset();
    m_handOverCount = 1;
}

DemoElement_Explode::DemoElement_Explode(DemoElement_Core& owner)
    : ScriptedDemoPart(owner, "data\\intro", "earth.txt")
{
}

DemoElement_Explode::~DemoElement_Explode() = default;

bool DemoElement_Explode::step()
{
    m_frameTime = m_clock.sample();
    m_totalTime += m_frameTime;
    // The end of the script ends the part, after one last frame.
    const bool ended = m_script.play(m_frameTime);
    endFrame();
    return ended;
}
