// The whole demo on the Direct3D plug-in over EGL at 640 x 480, sound off, on a clock that
// moves with every read and by a frame's time per idle call, to the order times of the data
// set's song: every part plays in its turn, the song meets the parts where they synchronise and
// carries to the end, and frames at fixed moments of the parts are saved as PNG artefacts and
// checked for what they must show.

#include "DemoTestSupport.h"

#include "quarzel_demo/DemoElement_Intro.h"

#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"

#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <map>
#include <set>

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;
// The data set's credits picture (1,536 rows and a screen of 480) scrolls for this long.
constexpr unsigned kCreditsScrollSeconds = (1536 + 480) * 2 / 75;

unsigned countMaps()
{
    unsigned n = 0;
    for (P_Map* m = P_Map::getFirstMap(); m; m = P_Map::getNextMap(m))
        ++n;
    return n;
}

unsigned countMaterials()
{
    unsigned n = 0;
    for (P_Material* m = P_Material::getFirstMaterial(); m; m = P_Material::getNextMaterial(m))
        ++n;
    return n;
}

// A frame worth looking at: the part's state and its seconds since it started.
struct Moment {
    int state;
    double seconds;
    const char* name;
};

constexpr Moment kMoments[] = {
    {2, 5.4, "intro_logo"},        {2, 73.8, "intro_titles"},
    {4, 2.0, "knot"},              {4, 6.02, "knot_squeeze"},   {6, 3.0, "feedback_early"},
    {6, 10.0, "feedback_swirl"},   {6, 14.6, "feedback_flash"}, {8, 0.9, "cubes_stripes"},
    {8, 6.0, "cubes_tumble"},      {10, 10.0, "race"},            {12, 10.0, "forest"},        {12, 20.0, "forest_wipe"},
    {12, 17.9, "forest_last"},     {12, 18.1, "forest_frozen"},   {12, 19.0, "forest_wiping"},
    {14, 5.0, "shadows"},          {16, 10.0, "walk"},          {18, 5.0, "explode"},          {18, 6.3, "explode_blast"},
    {18, 7.5, "explode_fireball"}, {18, 10.0, "explode_debris"}, {20, 8.0, "credits"},        {20, 52.0, "credits_last_lines"},
};

// Pixels bright enough to be the credits' letters.
unsigned inkPixels(const G_Image& image)
{
    unsigned n = 0;
    for (unsigned y = 0; y < image.getHeight(); ++y)
        for (unsigned x = 0; x < image.getWidth(); ++x) {
            const G_Color& c = image.pixel(x, y);
            n += c.r > 170 && c.g > 170 && c.b > 170;
        }
    return n;
}

// What the song did around the demo's synchronisation points.
struct SongWatch {
    unsigned before9 = 99, before24 = 99;  // the position just before each jump
    unsigned beforeCubes = 99, afterCubesStep = 0;
    bool wentBack = false;  // the song wrapped (or was set back) while the demo played
    unsigned last = 0;
};

double meanBrightness(const G_Image& image)
{
    const MeanColour c = meanColour(image);
    return (c.r + c.g + c.b) / 3.0;
}

}  // namespace

TEST(WholeDemo, PlaysEveryFilledPartInItsTurnAndLeavesNothingLoaded)
{
    const unsigned mapsBefore = countMaps(), materialsBefore = countMaterials();
    const std::string logFile = File->getTempFolder() + "demo_whole_" + std::to_string(getpid()) + ".log";
    std::remove(logFile.c_str());
    const std::string logBefore = Sys->getLogFile();
    Sys->setLogFile(logFile.c_str());
    {
        DemoHarness h;
        h.music.orderSeconds = orderSecondsOf(h.bench.folder + "/music.dat");
        ASSERT_GE(h.music.orderSeconds.size(), 25u);
        ASSERT_TRUE(h.start());
        SongWatch song;
        size_t callsSeen = 0;
        // Mean brightness of each frame from shortly before the forest hands over to the wipe's end.
        std::vector<double> handOver;
        // Credits frames, one a second, until the scroll has ended: letters in each.
        std::vector<std::pair<int, unsigned>> creditsInk;
        std::set<int> states;
        std::map<std::string, G_Image> shots;
        int state = 0;
        double inState = 0;
        bool lastPartSeen = false;
        for (int call = 0; call < 40000 && h.bench.app().runState == CQuarzelApp::Demo; ++call) {
            const int stateBefore = state;
            h.bench.app().OnIdle(call);
            h.clock.advance(kFrameSeconds);
            const unsigned position = h.demo->getMusicPosition();
            for (; callsSeen < h.music.calls.size(); ++callsSeen) {
                if (h.music.calls[callsSeen] == "position 9")
                    song.before9 = song.last;
                if (h.music.calls[callsSeen] == "position 24")
                    song.before24 = song.last;
            }
            if (h.demo->getState() == 8 && stateBefore == 7) {
                song.beforeCubes = song.last;
                song.afterCubesStep = position;
            }
            if (h.demo->isLoaded() && h.demo->getState() < 21) {
                song.wentBack = song.wentBack || position < song.last;
                song.last = position;
            }
            if (h.demo->getState() != state) {
                state = h.demo->getState();
                inState = 0;
                states.insert(state);
            } else {
                inState += kFrameSeconds;
            }
            lastPartSeen = lastPartSeen || h.demo->getLastPart() == 1;
            for (const Moment& m : kMoments)
                if (m.state == state && inState >= m.seconds && !shots.count(m.name)) {
                    shots[m.name] = h.bench.screenshot();
                    saveArtefact(shots[m.name], std::string("demo_") + m.name);
                }
            if ((state == 12 && inState >= 17.0) || state == 13 || (state == 14 && stateBefore == 13))
                handOver.push_back(meanBrightness(h.bench.screenshot()));
            if (state == 20 && inState + 1e-9 >= static_cast<double>(creditsInk.size() + 1) &&
                creditsInk.size() + 1 < kCreditsScrollSeconds)
                creditsInk.emplace_back(static_cast<int>(creditsInk.size() + 1), inkPixels(h.bench.screenshot()));
            // Half-way down: the slide's own clock is the smoothed frame time.
            auto* intro = dynamic_cast<DemoElement_Intro*>(h.demo->getPart(DemoElement_Core::INTRO));
            if (state == 2 && intro && intro->getSlideAngle() > 45.0f && !shots.count("intro_slide")) {
                shots["intro_slide"] = h.bench.screenshot();
                saveArtefact(shots["intro_slide"], "demo_intro_slide");
            }
        }
        EXPECT_TRUE(h.bench.errorMessages().empty()) << h.bench.errorMessages().front();
        // The song: position 9 is not replayed by the intro's jump, the cubes' first step waits
        // for position 14 and gets it, the theme lasts to the forest's jump, and nothing wraps.
        EXPECT_LE(song.before9, 8u);
        EXPECT_EQ(song.beforeCubes, 13u);
        EXPECT_EQ(song.afterCubesStep, 14u);
        EXPECT_LE(song.before24, 23u);
        EXPECT_FALSE(song.wentBack);
        // Over a whole order left when the credits have faded.
        EXPECT_LE(song.last + 2, h.music.orderSeconds.size());
        // The hand-over keeps the forest's light: no frame much darker than the one before.
        ASSERT_GT(handOver.size(), 100u);
        for (size_t i = 1; i < handOver.size(); ++i)
            EXPECT_GE(handOver[i], 0.9 * handOver[i - 1]) << "hand-over frame " << i;
        // Letters on the screen every second of the scroll.
        EXPECT_EQ(creditsInk.size() + 1, static_cast<size_t>(kCreditsScrollSeconds));
        for (const auto& [second, ink] : creditsInk)
            EXPECT_GT(ink, 150u) << "credits at " << second << " s";
        EXPECT_EQ(h.bench.app().runState, CQuarzelApp::Idle);
        EXPECT_FALSE(h.demo->isLoaded());
        EXPECT_TRUE(lastPartSeen);
        EXPECT_EQ(h.demo->getLastPart(), 1);
        // Each part was stepped.
        for (int k = 1; k <= 10; ++k)
            EXPECT_TRUE(states.count(2 * k)) << "part " << k;
        EXPECT_TRUE(states.count(21));
        EXPECT_FALSE(h.music.anythingOpen());
        for (const Moment& m : kMoments)
            EXPECT_TRUE(shots.count(m.name)) << m.name;
        EXPECT_TRUE(shots.count("intro_slide"));
        if (shots.size() == std::size(kMoments) + 1) {
            EXPECT_GT(meanBrightness(shots["intro_logo"]), 3.0);
            EXPECT_GT(meanBrightness(shots["feedback_flash"]), meanBrightness(shots["feedback_early"]));
            EXPECT_GT(meanBrightness(shots["credits"]), 2.0);
            EXPECT_GT(meanBrightness(shots["explode_blast"]), 2.0 * meanBrightness(shots["explode"]));
        }
    }
    EXPECT_EQ(countMaps(), mapsBefore);
    EXPECT_EQ(countMaterials(), materialsBefore);
    Sys->setLogFile(logBefore.c_str());
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    for (const char* line : {"Initializing intro:", "Whole initializing took", "Demo part 2 loaded", "Demo part 6 loaded",
                             "Demo part 9 loaded", "Demo part 10 loaded"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    std::remove(logFile.c_str());
}
