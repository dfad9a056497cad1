/*
 * Drives whole runs through startRun and repeated idle calls, then checks what they leave behind:
 * messages, display state, results and the journal of element calls. Scripted elements stand in
 * for the real tests; their scripts set the number of steps, the result, a failure or a hook
 * called at a step. The hooks are also how a test acts in the middle of a run, for example by
 * requesting an abort or pressing a key. Scripts have to be set before the idle calls that use
 * them.
 */
#include "run_fixture.h"

#include "quarzel/DemoElementBase.h"

#include "px_display/G_DisplayDriverException.h"
#include "yr_core/R_File.h"

#include <new>

namespace {

using RunStateMachine = RunFixture;

const char* const kInformation = "Quarzel Information";
const char* const kError = "Quarzel Error";

// Written by a step hook and read by the key source below, so a test can press and release the key
// at chosen steps.
bool f12Down = false;
bool keyState(int key)
{
    return key == CQuarzelApp::kVirtualKeyF12 && f12Down;
}

TEST_F(RunStateMachine, RunsTheSelectedTestsInCatalogueOrderAndRecordsTheDisplay)
{
    // The ids are given out of order on purpose: the journal must show 1, 3, 5, so the order comes
    // from the catalogue and not from the selection.
    select({5, 1, 3});
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    EXPECT_FALSE(host.cursorVisible);
    EXPECT_EQ(BaseElement::getActiveDocument(), &document);
    EXPECT_EQ(BaseElement::getTextureColorMode(), 1);

    idleUntilDone();

    EXPECT_EQ(journal().withPrefix("init"), (std::vector<std::string>{"init 1", "init 3", "init 5"}));
    EXPECT_EQ(journal().withPrefix("release"), (std::vector<std::string>{"release 1", "release 3", "release 5"}));
    EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    EXPECT_TRUE(host.cursorVisible);
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);  // the desktop is back
    EXPECT_EQ(settings().refreshRate, 60u);              // 59.7 Hz rounds up
    // The texture format is 5-6-5: 16 bits with 5 for red, 6 for green, none for alpha and 5 left
    // for blue.
    EXPECT_EQ(settings().textureBits, 16u);
    EXPECT_EQ(settings().textureRedBits, 5u);
    EXPECT_EQ(settings().textureGreenBits, 6u);
    EXPECT_EQ(settings().textureAlphaBits, 0u);
    EXPECT_TRUE(env.messages.shown.empty());
}

TEST_F(RunStateMachine, NothingSelectedEndsAtTheFirstIdleCall)
{
    select({});
    // An empty selection is no reason to refuse the start. The run begins and finishes when the
    // first idle call finds nothing to do.
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    EXPECT_FALSE(app().OnIdle(0));
    EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    EXPECT_TRUE(journal().withPrefix("init").empty());
}

TEST_F(RunStateMachine, LoopingRestartsAtTheFirstUntilEscThenCollectsTheFinishedTests)
{
    settings().benchmarkLooping = 1;
    select({3, 1});
    script(1).result = 40.0f;
    script(3).result = 77.0f;
    // Four steps make sure that test 3 is still unfinished when the abort arrives at its first
    // step.
    script(3).stepsToFinish = 4;
    int passesOf3 = 0;
    // The hook captures locals by reference, so they have to live until the run is over. Step 1
    // occurs once per pass, which makes the counter a count of passes and the second one the
    // moment of the abort.
    script(3).onStep = [&](int step) {
        if (step == 1 && ++passesOf3 == 2)
            app().abortRequested = 1;  // Esc during the second pass of test 3
    };
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    idleUntilDone();

    EXPECT_EQ(journal().withPrefix("init"), (std::vector<std::string>{"init 1", "init 3", "init 1", "init 3"}));
    // The aborted element is still released, and nothing is recorded after that.
    EXPECT_EQ(journal().entries.back(), "release 3");
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kInformation) + ": Benchmark Aborted!"}));
    // The run consumes the request, so it cannot abort a later one.
    EXPECT_EQ(app().abortRequested, 0);
    const Struct_Results& results = document.project->results;
    EXPECT_EQ(results.game1Result.value, 40.0f);  // finished in the second pass
    EXPECT_EQ(results.cpuScore.value, 0.0f);      // test 3 was stopped before it finished
    EXPECT_EQ(host.scoreDialogs, 0);
    // Only Game 1 finished: no overall score, so Tallyview gets the project, from the program
    // folder, with the private temporary project as its own argument.
    ASSERT_EQ(env.launcher.started.size(), 1u);
    EXPECT_EQ(env.launcher.started[0].program, "/opt/quarzel/tallyview");
    EXPECT_EQ(env.launcher.started[0].arguments, (std::vector<std::string>{File->getTempFolder() + "LastI.qzp"}));
}

TEST_F(RunStateMachine, FailingStepIsReportedReleasedAndTheNextRunStartsClean)
{
    select({1, 3});
    script(3).throwAtStep = 1;
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    idleUntilDone();

    EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kError) + ": Scripted failure"}));
    // The style is a set of flags, so the icon is masked out before comparing and other flags do
    // not matter.
    EXPECT_EQ(env.messages.shown[0].style & MB_ICONERROR, MB_ICONERROR);
    EXPECT_EQ(journal().entries.back(), "release 3");
    // The failed element must not stay current, or the next run would begin with a leftover of
    // this one.
    EXPECT_EQ(document.currentElement, nullptr);
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);

    // An Esc after the run (while idle) is dropped by the next start.
    app().abortRequested = 1;
    // Without a run the idle call has nothing to do and asks for no further call, even with the
    // abort flag set.
    EXPECT_FALSE(app().OnIdle(0));
    journal().entries.clear();
    env.messages.shown.clear();
    // Zero switches the scripted failure off, since steps count from 1.
    script(3).throwAtStep = 0;
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    idleUntilDone();
    EXPECT_EQ(journal().withPrefix("init"), (std::vector<std::string>{"init 1", "init 3"}));
    EXPECT_TRUE(env.messages.shown.empty());
}

// A way to fail and the exact message the user should then see. The lambdas capture nothing, so
// they convert to plain function pointers.
struct StepFailure {
    void (*raise)();
    const char* text;
};

// Video memory shortage has a text of its own, while the two display errors share an introduction
// and append their detail: the call name with the error symbol, or the exception's own message.
// The last row throws a standard C++ object instead of an exception pointer and must still end in
// the memory message.
const StepFailure kStepFailures[] = {
    {[] { R_throw(G_DisplayDriverException_OutOfVideoMemory()); },
     "Your 3D Accelerator does not have enough memory for this display mode.\nDowngrade your display settings "
     "and try again."},
    {[] { G_throwDirectDrawError("CreateDevice", DDERR_SURFACELOST); },
     "Quarzel could not initialize your 3D Accelerator.\nTry to downgrade your display settings.\n\nDirectX Error "
     "Message:\nCreateDevice DDERR_SURFACELOST"},
    {[] { R_raise<G_DisplayDriverException_WrongMode>("No such mode"); },
     "Quarzel could not initialize your 3D Accelerator.\nTry to downgrade your display settings.\n\nDirectX Error "
     "Message:\nNo such mode"},
    {[] { throw std::bad_alloc(); }, "Out of system memory resources"},
};

TEST_F(RunStateMachine, DisplayAndMemoryFailuresDuringAStepGetTheirOwnTexts)
{
    select({1});
    // All failures run one after another on the same document, so each start also proves that the
    // failure before it left the application usable.
    for (const StepFailure& failure : kStepFailures) {
        env.messages.shown.clear();
        script(1).onStep = [&](int) { failure.raise(); };
        ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
        idleUntilDone();
        ASSERT_EQ(env.messages.shown.size(), 1u);
        EXPECT_EQ(env.messages.shown[0].caption, kError);
        EXPECT_EQ(env.messages.shown[0].text, failure.text);
        EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    }
}

TEST_F(RunStateMachine, ReportExceptionPassesOverAWrongModeAndFormatsDirectDrawErrors)
{
    try {
        G_throwDirectDrawError("Flip", DDERR_SURFACELOST);
    } catch (R_Exception* e) {
        app().reportException(e);
    }
    try {
        // A wrong mode passed directly to reportException shows nothing, so the count below stays
        // at one. The same exception type thrown during a step does produce a message, as the
        // table above expects.
        R_throw(G_DisplayDriverException_WrongMode());
    } catch (R_Exception* e) {
        app().reportException(e);
    }
    ASSERT_EQ(env.messages.shown.size(), 1u);
    EXPECT_NE(env.messages.shown[0].text.find("DirectX Error Message:\nFlip DDERR_SURFACELOST"), std::string::npos);
}

TEST_F(RunStateMachine, TruecolorRequestThatComesOut16BitIsRefused)
{
    // The driver accepts the 32-bit request but ends up at 16 bits without throwing. The start has
    // to compare the depths itself, report the mismatch and give the display back.
    machine.timedOnBoard()->truecolorRefused = true;
    settings().colorBits = 32;
    ASSERT_FALSE(startRun(app(), CQuarzelApp::Benchmark));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kError) +
                                                        ": Could not set the 3D-accelerator to truecolor (24 or 32) "
                                                        "bit mode."}));
    EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
}

TEST_F(RunStateMachine, RefreshRateIsZeroWithoutADisplayMode)
{
    // No mode has been set on this driver, so the failure of the swap must become a rate of 0 and
    // not escape to the caller.
    EXPECT_EQ(app().measureRefreshRate(machine.timedOnBoard()), 0u);  // the swap refuses
    EXPECT_EQ(app().measureRefreshRate(nullptr), 0u);
}

TEST_F(RunStateMachine, UnusableCpuChoiceRefusesTheStart)
{
    // Choice 4 is not among the usable ones of RunMachine, so the lookup returns null. The start
    // then reports the error and returns false instead of throwing.
    settings().cpuOptimization = 4;
    ASSERT_FALSE(startRun(app(), CQuarzelApp::Benchmark));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kError) + ": Could not find matching optimization."}));
}

TEST_F(RunStateMachine, F12HeldDownSavesOneScreenshotPerPress)
{
    select({1});
    script(1).stepsToFinish = 6;
    // Steps 2 and 3 form one press, step 4 releases the key and step 5 is a second press. Two
    // screenshots are expected; saving one for each step with the key down would give three.
    script(1).onStep = [](int step) { f12Down = step == 2 || step == 3 || step == 5; };
    CQuarzelApp::setKeyStateSource(keyState);
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Benchmark));
    idleUntilDone();
    // The key source is static and would otherwise stay installed for later tests.
    CQuarzelApp::setKeyStateSource(nullptr);
    EXPECT_EQ(host.screenshots, (std::vector<unsigned>{1, 1}));
}

// Step numbers at which the demo enters its last part and at which Esc is simulated; 0 means that
// it does not happen.
struct DemoCase {
    int lastPartAtStep;
    int abortAtStep;  // 0: runs to its end
    uint32_t looping;
    const char* message;
};

TEST_F(RunStateMachine, DemoEndsWithItsMessage)
{
    const DemoCase cases[] = {
        {0, 2, 0, "Demo Aborted!"},
        {2, 2, 0, "Thank You for watching Quarzel 99 Vela demonstration."},  // Esc during the credits
        {0, 0, 0, "Thank You for watching Quarzel 99 Vela demonstration."},
        {0, 8, 1, "Demo Aborted!"},  // looping: restarts after step 3 until Esc
    };
    for (const DemoCase& c : cases) {
        env.messages.shown.clear();
        journal().entries.clear();
        settings().demoLooping = c.looping;
        FakeDemo::s_lastPartAtStep = c.lastPartAtStep;
        ASSERT_TRUE(startRun(app(), CQuarzelApp::Demo));
        int calls = 0;
        // The loop is written out because the abort depends on the call count. The flag is set
        // after a call returns, so the next call is the one that sees it; the limit of 100 ends a
        // demo that would never stop.
        while (app().OnIdle(calls) && calls < 100)
            if (++calls == c.abortAtStep)
                app().abortRequested = 1;
        EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kInformation) + ": " + c.message}));
        EXPECT_FALSE(document.demoElement->isLoaded());
        // The first start is counted too, hence 1 without looping. With three steps per pass, an
        // abort after call 8 falls into the third pass, which gives 3.
        EXPECT_EQ(journal().withPrefix("restart demo").size(), c.looping ? 3u : 1u);
    }
    // The step is static and outlives the fixture, so it is reset for the tests that follow.
    FakeDemo::s_lastPartAtStep = 0;
}

TEST_F(RunStateMachine, FailedDemoIsReleasedSoTheNextDemoStartsAfresh)
{
    settings().demoSoundOff = 1;
    FakeDemo::s_throwAtStep = 2;
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Demo));
    idleUntilDone();
    // Cleared before the second start, which would otherwise fail at the same step.
    FakeDemo::s_throwAtStep = 0;
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(kError) + ": Scripted failure"}));
    EXPECT_FALSE(document.demoElement->isLoaded());

    journal().entries.clear();
    ASSERT_TRUE(startRun(app(), CQuarzelApp::Demo));
    idleUntilDone();
    // An init as the first entry shows that the demo was loaded again and did not reuse the failed
    // one. It also shows that the sound setting reached it.
    EXPECT_EQ(journal().entries.front(), "init demo sound off looping off");
}

}
