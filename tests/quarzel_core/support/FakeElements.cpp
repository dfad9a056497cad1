/*
 * Plays scripted tests and a scripted demo and records what is done to them in one journal. A test
 * fills the journal's scripts by test id; FakeElement::step looks its script up at each call and,
 * at the scripted step, copies the scripted values into the result slots. FakeDemo follows static
 * settings instead. FakeFactories routes creation to both for its lifetime and resets the demo
 * settings when it is made.
 */
#include "FakeElements.h"

#include "yr_core/R_Exception.h"

FakeJournal& FakeJournal::instance()
{
    static FakeJournal journal;
    return journal;
}

void FakeJournal::clear()
{
    entries.clear();
    scripts.clear();
}

// An entry shorter than the prefix compares unequal and is left out. The prefix "init" also finds
// the demo's "init demo ..." entries.
std::vector<std::string> FakeJournal::withPrefix(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& entry : entries)
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    return found;
}

namespace {

[[noreturn]] void scriptedFailure()
{
    R_raise("Scripted failure");
}

}  // namespace

void FakeElement::setVariant(const CatalogueRow& row)
{
    m_name = catalogueDisplayName(row);
    m_code = row.code;
    log("variant");
}

FakeElement::~FakeElement()
{
    log("delete");
}

void FakeElement::log(const char* what) const
{
    FakeJournal::instance().entries.push_back(std::string(what) + " " + std::to_string(getId()));
}

void FakeElement::init()
{
    if (isLoaded())
        release();
    log("init");
    restart();
    setLoaded(true);
}

void FakeElement::release()
{
    if (!isLoaded())
        return;
    log("release");
    setLoaded(false);
}

bool FakeElement::step()
{
    ++m_steps;
    log("step");
    const auto found = FakeJournal::instance().scripts.find(getId());
    // A copy, so an onStep that edits the journal's scripts does not change the step that is
    // running.
    const ElementScript script = found == FakeJournal::instance().scripts.end() ? ElementScript{} : found->second;
    if (script.throwAtStep == m_steps)
        scriptedFailure();
    if (script.onStep)
        script.onStep(m_steps);
    // With stepsToFinish 3 the calls give false, false, true. Until the last one the result slots
    // keep what they had.
    if (m_steps < script.stepsToFinish)
        return false;
    setMinimum(script.minimum);
    setResult(script.result);
    setMaximum(script.maximum);
    setPolygonRate(script.polygonRate);
    setTexelRate(script.texelRate);
    setFilterResult1(script.filterResults[0]);
    setFilterResult2(script.filterResults[1]);
    setFilterResult3(script.filterResults[2]);
    setFilterResult4(script.filterResults[3]);
    setDone(true);
    return true;
}

void FakeElement::restart()
{
    m_steps = 0;
    setDone(false);
}

int FakeDemo::s_stepsToFinish = 3;
int FakeDemo::s_lastPartAtStep = 0;
int FakeDemo::s_throwAtStep = 0;
FakeDemo* FakeDemo::latest = nullptr;

FakeDemo::FakeDemo()
{
    latest = this;
}

FakeDemo::~FakeDemo()
{
    // A newer demo may already have taken this place; its pointer then stays.
    if (latest == this)
        latest = nullptr;
    FakeJournal::instance().entries.push_back("delete demo");
}

void FakeDemo::init()
{
    if (isLoaded())
        release();
    FakeJournal::instance().entries.push_back(std::string("init demo sound ") + (isSoundEnabled() ? "on" : "off") +
                                              " looping " + (isLooping() ? "on" : "off"));
    // Logs "restart demo" as well, so one init leaves two entries. FakeElement::restart logs
    // nothing.
    restart();
    setLoaded(true);
}

void FakeDemo::release()
{
    if (!isLoaded())
        return;
    FakeJournal::instance().entries.push_back("release demo");
    setLoaded(false);
}

bool FakeDemo::step()
{
    ++m_steps;
    FakeJournal::instance().entries.push_back("step demo");
    if (s_throwAtStep == m_steps)
        scriptedFailure();
    if (s_lastPartAtStep != 0 && m_steps >= s_lastPartAtStep)
        setLastPart(1);
    return m_steps >= s_stepsToFinish;
}

void FakeDemo::restart()
{
    FakeJournal::instance().entries.push_back("restart demo");
    m_steps = 0;
    setLastPart(0);
}

namespace {

BaseElement* makeFake()
{
    return new FakeElement;
}

void applyFakeVariant(BaseElement& element, const CatalogueRow& row)
{
    // The cast holds because this function is registered together with makeFake, which creates the
    // element.
    static_cast<FakeElement&>(element).setVariant(row);
}

DemoElementBase* makeDemo()
{
    return new FakeDemo;
}

}  // namespace

FakeFactories::FakeFactories()
{
    for (unsigned c = 0; c < kTestClassCount; ++c)
        setElementFactory(static_cast<TestClass>(c), {makeFake, applyFakeVariant});
    setDemoElementFactory(makeDemo);
    FakeDemo::s_stepsToFinish = 3;
    FakeDemo::s_lastPartAtStep = 0;
    FakeDemo::s_throwAtStep = 0;
}

FakeFactories::~FakeFactories()
{
    for (unsigned c = 0; c < kTestClassCount; ++c)
        setElementFactory(static_cast<TestClass>(c), {});
    setDemoElementFactory(nullptr);
}
