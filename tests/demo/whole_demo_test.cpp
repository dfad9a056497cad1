// The whole demo on the Direct3D plug-in over EGL at 640 x 480, sound off, on a clock that
// moves with every read and by a frame's time per idle call: every part plays in its turn, and
// frames at fixed moments of the parts are saved as PNG artefacts and checked for what they
// must show.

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
    {14, 5.0, "shadows"},          {16, 10.0, "walk"},          {18, 5.0, "explode"},          {20, 8.0, "credits"},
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
        ASSERT_TRUE(h.start());
        std::set<int> states;
        std::map<std::string, G_Image> shots;
        int state = 0;
        double inState = 0;
        bool lastPartSeen = false;
        for (int call = 0; call < 40000 && h.bench.app().runState == CQuarzelApp::Demo; ++call) {
            h.bench.app().OnIdle(call);
            h.clock.advance(kFrameSeconds);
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
            // Half-way down: the slide's own clock is the smoothed frame time.
            auto* intro = dynamic_cast<DemoElement_Intro*>(h.demo->getPart(DemoElement_Core::INTRO));
            if (state == 2 && intro && intro->getSlideAngle() > 45.0f && !shots.count("intro_slide")) {
                shots["intro_slide"] = h.bench.screenshot();
                saveArtefact(shots["intro_slide"], "demo_intro_slide");
            }
        }
        EXPECT_TRUE(h.bench.errorMessages().empty()) << h.bench.errorMessages().front();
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
