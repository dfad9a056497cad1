// The demo's screen effects and the pieces of its parts that can be checked on their own, on
// the Direct3D plug-in over EGL.

#include "DemoTestSupport.h"
#include "PictureWriters.h"

#include "quarzel_demo/Boxes.h"
#include "quarzel_demo/DemoElement_Effect1.h"
#include "quarzel_demo/DemoElement_Effect3.h"
#include "quarzel_demo/Effect_Flash.h"
#include "quarzel_demo/ReflectionPlate.h"
#include "quarzel_demo/SpriteDivider.h"
#include "quarzel_demo/Transition_Swipe.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

class Effects : public testing::Test {
protected:
    Effects()
    {
        h.bench.startDisplay();
        useFakeParts(*h.demo);
        folder = File->getTempFolder() + "demo_effects_" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    ~Effects() override
    {
        h.demo->release();
        std::filesystem::remove_all(folder);
    }

    std::string writePicture(const std::string& name, const G_Image& image)
    {
        const std::string path = folder + "/" + name;
        const std::vector<uint8_t> bytes = writeTga(image, TgaLayout{});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static G_Image filled(unsigned width, unsigned height, G_Color colour)
    {
        G_Image image(width, height);
        for (unsigned i = 0; i < width * height; ++i)
            image.getPixels()[i] = colour;
        return image;
    }

    static void fillScreen(const G_Color& colour)
    {
        P_Driver* driver = BaseElement::getDriver();
        driver->clearScreenBuffers(colour);
    }

    DemoHarness h;
    std::string folder;
};

}  // namespace

// The flash is shown until it has faded to its mode's neutral colour: black added, white
// multiplied. A fade of no length is at its end at the first colour step.
TEST_F(Effects, TheFlashStaysUntilItEndsOnItsNeutralColour)
{
    h.demo->init();
    Effect_Flash& flash = *h.demo->getFlash();
    EXPECT_STREQ(flash.getObjectType(), "Flash");
    const G_FColor black(0, 0, 0, 255), white(255, 255, 255, 255);
    struct Case {
        G_FColor end, start;
        int mode;
        bool shownAfterFade;
    };
    for (const Case& c : {Case{black, white, Effect_Flash::MODE_ADD, false},
                          Case{white, black, Effect_Flash::MODE_MULTIPLY, false},
                          Case{G_FColor(190, 200, 255, 255), black, Effect_Flash::MODE_ADD, true},
                          Case{black, white, Effect_Flash::MODE_MULTIPLY, true}}) {
        flash.start(c.end, c.start, 0.0f, c.mode);
        h.demo->drawFlash();  // shown: the fade has not been drawn yet
        EXPECT_NE(flash.getOwnerContainer(), nullptr);
        EXPECT_EQ(flash.getCaster().progress, 1.0f);
        h.demo->drawFlash();
        EXPECT_EQ(flash.getOwnerContainer() != nullptr, c.shownAfterFade) << c.mode;
    }
    // A multiplying fade to black keeps the screen black.
    fillScreen(G_Color(200, 200, 200));
    h.demo->drawFlash();
    EXPECT_LT(meanColour(h.bench.screenshot()).r, 1.0);
}

// The band runs from 0 to 255 in 4 seconds of samples; grey 0 is copied on the first frame; a
// mask much shorter than the screen is read to its last row and no further.
TEST_F(Effects, TheSwipeCopiesTheBandOfItsMaskAndStaysInsideIt)
{
    G_Image mask = filled(4, 2, G_Color(0, 0, 0));
    mask.pixel(2, 1) = mask.pixel(3, 1) = G_Color(255, 255, 255);
    Transition_Swipe swipe(writePicture("mask.tga", mask).c_str());
    fillScreen(G_Color(0, 255, 0));
    swipe.capture();
    fillScreen(G_Color(255, 0, 0));
    swipe.reset();
    h.clock.advance(0.1);
    swipe.drawWithMask();
    EXPECT_EQ(swipe.getLower(), 0u);
    EXPECT_GT(swipe.getUpper(), 5u);
    G_Image shot = h.bench.screenshot();
    // Upper half and lower left: grey 0, copied; lower right: grey 255, not yet.
    EXPECT_EQ(shot.pixel(10, 10).g, 255);
    EXPECT_EQ(shot.pixel(10, 470).g, 255);
    EXPECT_EQ(shot.pixel(630, 470).r, 255);
    EXPECT_EQ(shot.pixel(630, 470).g, 0);
    h.clock.advance(4.0);
    swipe.drawWithMask();
    EXPECT_GE(swipe.getUpper(), 255u);
    EXPECT_EQ(h.bench.screenshot().pixel(630, 470).g, 255);
    saveArtefact(h.bench.screenshot(), "demo_swipe_small_mask");
}

// Zoom 0 and angle 0 show the whole texture; a zoom shows a centred square, the angle turns it.
TEST_F(Effects, ThePlateMapsItsCornersByZoomAndAngle)
{
    ReflectionPlate plate;
    EXPECT_EQ(plate.getMap()->getWidth(), 256u);
    EXPECT_EQ(plate.getMap()->getKind(), P_Map::KIND_RENDER_TARGET);
    const auto corners = [&] { return plate.getScreenQuad(640, 480); };
    plate.updateCoordinates();
    P_ScreenQuad q = corners();
    const float u0[4] = {0, 1, 1, 0}, v0[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q.u[k], u0[k]);
        EXPECT_FLOAT_EQ(q.v[k], v0[k]);
    }
    plate.zoom = 0.5f;
    plate.angle = 1.5707964f;
    plate.updateCoordinates();
    q = corners();
    // The square 0.25..0.75 turned a quarter: the upper left corner shows (0.75, 0.25).
    EXPECT_NEAR(q.u[0], 0.75f, 1e-5f);
    EXPECT_NEAR(q.v[0], 0.25f, 1e-5f);
    EXPECT_NEAR(q.u[2], 0.25f, 1e-5f);
    EXPECT_NEAR(q.v[2], 0.75f, 1e-5f);
}

// Whole 256 x 256 tiles only; a row limit cuts the picture first.
TEST_F(Effects, TheDividerCutsWholeTilesWithinTheRowLimit)
{
    const std::string wide = writePicture("wide.tga", filled(1000, 300, G_Color(10, 20, 30)));
    SpriteDivider divider(wide.c_str(), nullptr, 0, -1);
    EXPECT_EQ(divider.getTilesX(), 3u);
    EXPECT_EQ(divider.getTilesY(), 1u);
    EXPECT_EQ(divider.getPictureHeight(), 300u);
    divider.setPosition(64, 100);
    EXPECT_EQ(divider.tile(2, 0).getPosition().x, 64.0f + 512.0f);
    EXPECT_EQ(divider.tile(2, 0).getPosition().y, 100.0f);

    const std::string tall = writePicture("tall.tga", filled(512, 2300, G_Color(200, 200, 200)));
    SpriteDivider limited(tall.c_str(), tall.c_str(), 0, 2048);
    EXPECT_EQ(limited.getTilesY(), 8u);
    EXPECT_EQ(limited.getPictureHeight(), 2048u);
    EXPECT_EQ(limited.getObjectCount(), 16u);
}

// The lattice steps a cell toward a target more than a cell away; the lighter fades cubes out
// toward 5 units and gives colour2 at the camera.
TEST_F(Effects, TheLatticeFollowsAndTheLighterFadesWithDistance)
{
    P_Material material;
    material.init(0, 0, 1);
    BoxContainer lattice(&material, 2, 2, 2);
    EXPECT_EQ(lattice.getBoxCount(), 8u);
    EXPECT_EQ(lattice.box(0).getPosition(), M_Vector3Template<float>(-0.75f, 0.75f, -0.75f));
    P_Camera target;
    target.setPosition(0.0f, 1.0f, 2.0f);
    lattice.follow(target);
    EXPECT_EQ(lattice.getPosition(), M_Vector3Template<float>(0.0f, 0.0f, 1.5f));

    BoxLighter lighter;
    const M_Vector3Template<float> eye(0, 0, -2), toEye(0, 0, -1), normal(0, 0, -1);
    const G_FColor near = lighter.colourAt(eye, normal, eye, toEye);
    EXPECT_EQ(near.g, 255.0f);
    EXPECT_EQ(near.r, 0.0f);
    const G_FColor far = lighter.colourAt(M_Vector3Template<float>(0, 0, 8), normal, eye, toEye);
    EXPECT_EQ(far.r, 0.0f);
    EXPECT_EQ(far.a, 0.0f);
    // Facing away from the camera halves nothing more than the normal says: (n.d + 1) / 2.
    const G_FColor side = lighter.colourAt(eye, M_Vector3Template<float>(1, 0, 0), eye, toEye);
    EXPECT_NEAR(side.g, 127.5f, 1e-3f);
}

// A step long after its start passes every stage of the feedback at once and ends the part.
TEST_F(Effects, ALateFeedbackStepPassesAllItsStages)
{
    h.demo->init();
    DemoElement_Effect1 feedback(*h.demo);
    feedback.init();
    feedback.restart();
    EXPECT_FALSE(feedback.step());
    h.clock.advance(16.0);
    EXPECT_TRUE(feedback.step());
    EXPECT_EQ(feedback.getStage(), 3);
    feedback.release();
}

// A part whose picture is missing passes the picture's exception out of init, leaves nothing
// loaded and the current folder as it was.
TEST_F(Effects, APartThatCannotLoadRestoresTheFolder)
{
    std::filesystem::create_directories(folder + "/data/demo/effect1");
    const std::string before = File->getCurrentDirectory();
    h.demo->init();
    File->changeDirectory(folder.c_str());
    File->setArchiveHandling(0);
    const std::string inside = File->getCurrentDirectory();
    DemoElement_Effect1 feedback(*h.demo);
    EXPECT_THROW(feedback.init(), R_Exception*);
    EXPECT_FALSE(feedback.isLoaded());
    EXPECT_EQ(File->getCurrentDirectory(), inside);
    File->setArchiveHandling(1);
    File->changeDirectory(before.c_str());
}

// The title picture fills the screen, centred, while the demo loads.
TEST_F(Effects, TheTitlePictureIsShownWhileTheDemoLoads)
{
    try {
        h.demo->init();
    } catch (R_Exception* e) {
        FAIL() << e->getErrorMessage();
    }
    const G_Image shot = h.bench.screenshot();
    saveArtefact(shot, "demo_title");
    G_Image title(DemoElement_Core::kTitlePicture);
    const G_Color& a = shot.pixel(320, 200);
    const G_Color& b = title.pixel(320, 200);
    EXPECT_NEAR(a.r, b.r, 8);
    EXPECT_NEAR(a.g, b.g, 8);
    EXPECT_NEAR(a.b, b.b, 8);
}
