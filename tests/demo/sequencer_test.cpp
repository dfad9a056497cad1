// The sequencer with parts and music of the tests' own: the order parts are restarted and
// stepped in, the group loads and frees the parts ask for, the music calls, and an init that
// fails at any step.

#include "DemoTestSupport.h"

#include "quarzel/AppException.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using Journal = std::vector<std::string>;

class Sequencer : public testing::Test {
protected:
    Sequencer()
    {
        FakePart::journal().clear();
        FakePart::scripts().assign(DemoElement_Core::SLOT_COUNT, PartScript{});
        h.bench.startDisplay();
        useFakeParts(*h.demo);
    }
    ~Sequencer() override { h.demo->release(); }

    // The intro loads group 2 at its second step; the forest hands over at its second step.
    static void scriptHandOvers()
    {
        FakePart::scripts()[DemoElement_Core::INTRO] = {3, false, [](DemoElement_Core& owner, int step) {
                                                            if (step == 2)
                                                                owner.loadPartGroup2();
                                                        }};
        FakePart::scripts()[DemoElement_Core::FOREST] = {3, false, [](DemoElement_Core& owner, int step) {
                                                             if (step == 2) {
                                                                 owner.freeIntro();
                                                                 owner.freePartGroup2();
                                                                 owner.loadPartGroup3();
                                                             }
                                                         }};
    }

    // Steps until the demo has ended; the number of calls it took.
    int playToEnd(int limit = 1000)
    {
        for (int calls = 1; calls <= limit; ++calls)
            if (h.demo->step())
                return calls;
        return -1;
    }

    static Journal only(const std::string& prefix)
    {
        Journal out;
        for (const std::string& e : FakePart::journal())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }

    DemoHarness h;
};

}  // namespace

// Each part is restarted and stepped in the call after the one before it ended; groups load
// and free as the intro and the forest ask; the explosion's end frees group 3 and loads the
// credits, whose end frees them; then step returns true until restart.
TEST_F(Sequencer, PartsPlayInOrderAndGroupsFollowTheHandOvers)
{
    scriptHandOvers();
    h.demo->init();
    EXPECT_EQ(FakePart::journal(), (Journal{"new 1", "init 1"}));
    FakePart::journal().clear();
    // Intro 3 steps; group 2's four parts 1 step each, forest 3; group 3's three 1 each; credits 1.
    EXPECT_EQ(playToEnd(), 3 + 4 + 3 + 3 + 1 + 1);  // and the call that reports the end
    EXPECT_EQ(h.demo->getState(), 21);
    EXPECT_TRUE(h.demo->step());
    EXPECT_TRUE(h.demo->step());
    EXPECT_EQ(h.demo->getLastPart(), 1);

    const Journal restarts = only("restart");
    EXPECT_EQ(restarts, (Journal{"restart 1", "restart 2", "restart 3", "restart 4", "restart 5", "restart 6", "restart 7",
                                 "restart 8", "restart 9", "restart 10"}));
    // Part k + 1 is restarted and stepped right after part k's last step, in the same call.
    const Journal& j = FakePart::journal();
    const auto at = [&](const std::string& e) { return std::find(j.begin(), j.end(), e) - j.begin(); };
    EXPECT_EQ(at("restart 3"), at("step 2") + 1);
    EXPECT_EQ(at("step 3"), at("restart 3") + 1);
    // Group 2 comes in the intro's second step, group 3 in the forest's; the forest stays until
    // the explosion has ended.
    EXPECT_LT(at("init 2"), at("step 1") + 6);
    EXPECT_EQ(only("release"), (Journal{"release 1", "release 2", "release 3", "release 4", "release 5",
                                        "release 6", "release 7", "release 8", "release 9", "release 10"}));
    EXPECT_LT(at("release 1"), at("init 7"));
    EXPECT_GT(at("release 6"), at("step 9"));
    EXPECT_LT(at("release 9"), at("init 10"));

    h.demo->restart();
    EXPECT_EQ(h.demo->getState(), 1);
    EXPECT_FALSE(h.demo->step());
}

// Without the hand-overs nothing but the intro is ever loaded: each empty slot costs one call.
TEST_F(Sequencer, AnEmptySlotCostsOneStep)
{
    h.demo->init();
    EXPECT_EQ(playToEnd(), 1 + 9 + 1);
    EXPECT_EQ(only("restart"), (Journal{"restart 1"}));
    // The credits never started: an abort now would not thank for a demo that was watched.
    EXPECT_EQ(h.demo->getLastPart(), 0);
}

// A looping demo's restart rebuilds the intro the forest freed; the flag of the last part stays
// until the next init.
TEST_F(Sequencer, RestartRebuildsTheIntroAndOnlyInitClearsTheLastPart)
{
    scriptHandOvers();
    h.demo->setLooping(true);
    h.demo->init();
    playToEnd();
    ASSERT_EQ(h.demo->getPart(DemoElement_Core::INTRO), nullptr);
    FakePart::journal().clear();
    h.demo->restart();
    EXPECT_EQ(FakePart::journal(), (Journal{"new 1", "init 1"}));
    EXPECT_EQ(h.demo->getLastPart(), 1);
    // The song starts over from its first position.
    EXPECT_EQ(std::count(h.music.calls.begin(), h.music.calls.end(), "play 1"), 2);
    EXPECT_EQ(h.music.calls.back(), "position 0");
    EXPECT_EQ(playToEnd(), 15);
    h.demo->init();
    EXPECT_EQ(h.demo->getLastPart(), 0);
}

// The music's set-up in its order; sound off still loads the song, with the library's no-sound
// option; release closes what was opened.
TEST_F(Sequencer, MusicIsSetUpPlayedAndClosed)
{
    h.demo->setSoundEnabled(false);
    h.demo->init();
    const Journal expected = {"startup", "option 1 44100", "option 2 10", "option 11 1", "option 13 1", "init",
                              "background", "load " + h.musicPath, "play 1", "position 0"};
    EXPECT_EQ(h.music.calls, expected);
    EXPECT_TRUE(h.demo->isPlaying());

    for (const auto& [volume, sent] : {std::pair{1.5f, 64u}, {-0.2f, 0u}, {0.5f, 32u}}) {
        h.demo->setMusicVolume(volume);
        EXPECT_EQ(h.music.lastVolume, sent) << volume;
    }
    // A jump reads back at once; the wait ends as soon as the song is there.
    h.demo->waitForMusic(9);
    EXPECT_EQ(h.demo->getMusicPosition(), 9u);
    h.demo->release();
    EXPECT_FALSE(h.music.anythingOpen());
    EXPECT_EQ(h.music.calls.back(), "close");
}

// Without a working library the demo runs silent: positions read 0 and each wait lasts 2 s.
TEST_F(Sequencer, WithoutTheLibraryTheDemoRunsSilentAndWaitsTwoSeconds)
{
    h.music.startupWorks = false;
    h.demo->init();
    EXPECT_EQ(h.music.calls, (Journal{"startup"}));
    EXPECT_FALSE(h.demo->isPlaying());
    R_Timer waited;
    h.demo->waitForMusic(9);
    EXPECT_NEAR(waited.getAge(), 2.0, 0.01);
    EXPECT_EQ(h.demo->getMusicPosition(), 0u);
    h.demo->setMusicVolume(0.5f);
    h.demo->release();
    EXPECT_EQ(h.music.calls, (Journal{"startup"}));
}

// An init that fails at any step leaves nothing loaded and nothing open, passes its exception
// on with its text, and the next demo plays.
TEST_F(Sequencer, AFailedInitLeavesNothingAndTheNextDemoPlays)
{
    struct Case {
        const char* name;
        std::function<void(DemoHarness&)> breakIt;
        const char* message;  // none: the failure is the part's own
    };
    const std::vector<Case> cases = {
        {"the intro", [](DemoHarness&) { FakePart::scripts()[DemoElement_Core::INTRO].initThrows = true; }, nullptr},
        {"no music file", [](DemoHarness& t) { std::remove(t.musicPath.c_str()); }, "Could not find file music.dat"},
        {"a changed byte",
         [](DemoHarness& t) { std::ofstream(t.musicPath, std::ios::binary | std::ios::app) << "!"; },
         "File music.dat is not in original form."},
        {"a busy device", [](DemoHarness& t) { t.music.initWorks = false; },
         "Unable to play music. Make sure that there are no other programs using audio simultaneously."},
        {"an unloadable song", [](DemoHarness& t) { t.music.loadWorks = false; },
         "Unable to load music.dat. Make sure that your Quarzel installation is correct."},
    };
    std::string original;
    {
        std::ifstream in(h.musicPath, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePart::journal().clear();
        c.breakIt(h);
        const std::string folder = File->getCurrentDirectory();
        try {
            h.demo->init();
            ADD_FAILURE() << "init went through";
        } catch (R_Exception* e) {
            if (c.message) {
                EXPECT_STREQ(e->getErrorMessage(), c.message);
            }
        }
        EXPECT_FALSE(h.demo->isLoaded());
        EXPECT_FALSE(h.music.anythingOpen());
        EXPECT_EQ(h.demo->getPart(DemoElement_Core::INTRO), nullptr);
        EXPECT_EQ(only("delete"), (Journal{"delete 1"}));
        EXPECT_EQ(File->getCurrentDirectory(), folder);

        // Mended, the next demo plays.
        FakePart::scripts()[DemoElement_Core::INTRO].initThrows = false;
        std::ofstream(h.musicPath, std::ios::binary | std::ios::trunc) << original;
        h.music.initWorks = h.music.loadWorks = true;
        h.demo->init();
        EXPECT_EQ(playToEnd(), 11);
        h.demo->release();
    }
}

// A part's step that loads a group whose part fails: the exception passes out of step, and the
// sequencer's release frees what was made, the failed part too.
TEST_F(Sequencer, AFailingGroupLoadPassesOutAndReleaseFreesEverything)
{
    scriptHandOvers();
    FakePart::scripts()[DemoElement_Core::FEEDBACK].initThrows = true;
    h.demo->init();
    EXPECT_FALSE(h.demo->step());
    EXPECT_THROW(h.demo->step(), R_Exception*);
    h.demo->release();
    EXPECT_EQ(only("delete"), (Journal{"delete 1", "delete 2", "delete 3"}));
    EXPECT_FALSE(h.music.anythingOpen());
}
