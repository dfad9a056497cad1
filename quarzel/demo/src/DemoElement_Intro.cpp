/*
 * Plays the demo's opening: a script of scenes with two title pictures and three logos laid over
 * it, ending in a slide that pushes the picture down the screen. build makes the objects, restart
 * rewinds clock and script, and each step reads the clock, places and shades the sprites and then
 * lets the script draw. The sprites are moved into the current script item's scene, so this has to
 * happen before the script plays. step returns true once the script has run out or the slide is
 * over.
 */
#include "quarzel_demo/DemoElement_Intro.h"

#include "DemoObjects.h"
#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/Effect_Flash.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "quarzel_tests/DataFolderScope.h"
#include "scene/ColorCaster.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct LogoFiles {
    const char* picture;
    const char* alpha;
};
constexpr LogoFiles kLogoFiles[3] = {{"gfx\\korvanta.pcx", "gfx\\a_korvanta.pcx"},
                                     {"gfx\\oem.pcx", "gfx\\a_oem.pcx"},
                                     {"gfx\\kel-vo.pcx", "gfx\\a_kel-vo.pcx"}};
constexpr const char* kTitleFiles[2] = {"gfx\\logo1.pcx", "gfx\\logo2.pcx"};
constexpr float kTitleX[2] = {64.0f, 320.0f};
constexpr float kTitleY = 112.0f;
constexpr float kLogoX = 48.0f, kLogoY = 448.0f;
constexpr int kSpriteLayer = 10;

// Seconds of the intro clock: fade-in start and length, fade-out start and length.
struct LogoTimes {
    float inStart, inLength, outStart, outLength;
};
// The first logo is at full brightness from 5.0 to 6.5 s and gone at 8.0. All three stand at the
// same place, so each has to be out before the next comes in: 8.0 before 9.0, 13.5 before 17.5.
constexpr LogoTimes kLogoTimes[3] = {{3.5f, 1.5f, 6.5f, 1.5f}, {9.0f, 1.5f, 12.0f, 1.5f}, {17.5f, 1.5f, 20.5f, 1.5f}};

// The slide turns 150 degrees per second of smoothed time.
constexpr float kSlideDegreesPerSecond = 90.0f * 1.6666666f;
constexpr unsigned kSmoothedFrames = 6;
constexpr unsigned kHandOverPosition = 9;
constexpr float kEdgeInset = 0.0022f;

float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

}  // namespace

void DemoElement_Intro::Logo::free()
{
    // Users go before what they use: the sprite was given the material's bare pointer, and the
    // material those of the caster and the map.
    sprite.reset();
    material.reset();
    caster.reset();
    map.reset();
}

DemoElement_Intro::DemoElement_Intro(DemoElement_Core& owner) : DemoPart(owner) {}

DemoElement_Intro::~DemoElement_Intro()
{
    freeAll();
}

void DemoElement_Intro::build()
{
    const DataFolderScope folder("data\\intro");
    m_frameTimes.setSize(kSmoothedFrames);
    m_scene = newDemoScene(G_FColor(64.0f, 64.0f, 64.0f, 255.0f), 255.0f);
    m_camera = newDemoCamera(1.0471976f, 1.0f, 1000.0f, m_scene.get());
    // The script keeps the address of m_frameTime and so sees the unsmoothed time of the frame,
    // while play is handed the mean.
    m_script.load("intro.txt", &m_frameTime);

    for (int i = 0; i < 3; ++i) {
        Logo& logo = m_logos[i];
        logo.map = newPictureMap(kLogoFiles[i].picture, kLogoFiles[i].alpha);
        logo.caster.reset(newOrThrow<ColorCaster>());
        logo.caster->fixed = true;
        logo.material.reset(newOrThrow<P_Material>());
        logo.material->init(1, 1, 1);
        logo.material->addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_BILINEAR,
                                       P_Map::BITS_32, 0);
        logo.material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
        // The caster supplies the colour that multiplies the picture, so fadeLogos can dim a logo
        // by writing a single grey into it.
        logo.material->setDiffuseObject(logo.caster.get());
        logo.material->setTexture(0, logo.map.get());
        logo.material->validate();
        logo.sprite = newSprite();
        logo.sprite->setSize(static_cast<float>(logo.map->getWidth()), static_cast<float>(logo.map->getHeight()));
        logo.sprite->setMaterial(logo.material.get());
        logo.sprite->setPosition(kLogoX, kLogoY, 0.0f);
        logo.sprite->setLayer(kSpriteLayer);
    }
    for (int i = 0; i < 2; ++i) {
        Logo& title = m_titles[i];
        title.map = newPictureMap(kTitleFiles[i], nullptr);
        title.material.reset(newOrThrow<P_Material>());
        title.material->init(1, 1, 0);
        title.material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_BILINEAR, P_Map::BITS_32, 0);
        title.material->setTexture(0, title.map.get());
        title.material->validate();
        title.sprite = newSprite();
        title.sprite->setSize(static_cast<float>(title.map->getWidth()), static_cast<float>(title.map->getHeight()));
        title.sprite->setMaterial(title.material.get());
        title.sprite->setPosition(kTitleX[i], kTitleY, 0.0f);
        title.sprite->setLayer(kSpriteLayer);
        // The coordinates run from 0.0022 to 0.9978, which keeps bilinear sampling just inside the
        // picture's border.
        title.sprite->setTextureCoordinates(kEdgeInset, kEdgeInset, 1.0f - kEdgeInset, 1.0f - kEdgeInset);
    }
}

void DemoElement_Intro::freeAll()
{
    // The sprites go before the script, whose item scenes may still hold them, and the camera
    // before the scene it was added to.
    for (Logo& logo : m_logos)
        logo.free();
    for (Logo& title : m_titles)
        title.free();
    m_script.free();
    m_camera.reset();
    m_scene.reset();
}

void DemoElement_Intro::restart()
{
    m_frameTime = m_totalTime = 0.0f;
    m_frameCount = 0;
    m_slideAngle = 0.0f;
    setDone(false);
    // At zero, step will load the second part group again when the hand-over age comes round.
    m_groupLoadCount = 0;
    m_script.rewind();
    if (Effect_Flash* flash = owner().getFlash())
        flash->reset();
    m_clock.reset();
    // Sampling right after the reset makes the first step measure its time from here.
    m_clock.sample();
}

bool DemoElement_Intro::step()
{
    m_frameTime = m_clock.sample();
    // The mean covers frames pushed by earlier steps; this frame's own time joins at the end of
    // step. Fades and hand-over go by the clock's age instead, so smoothing can't make them drift.
    const float dt = m_frameTimes.mean();
    const float age = m_clock.getAge();
    m_totalTime += dt;
    bool ended = false;

    if (age >= kHandOverAge) {
        // Loading, waiting and starting the flash happen once per run, on the first frame past the
        // hand-over age.
        if (m_groupLoadCount == 0) {
            owner().loadPartGroup2();
            const float before = m_clock.getAge();
            owner().waitForMusic(kHandOverPosition);
            // The age from before the wait is put back, and the sample after it keeps the wait out
            // of the next frame's time. Otherwise the logos and the script would jump ahead.
            m_clock.setAge(before);
            m_clock.sample();
            if (Effect_Flash* flash = owner().getFlash())
                flash->start(G_FColor(0.0f, 0.0f, 0.0f, 255.0f), G_FColor(255.0f, 255.0f, 255.0f, 255.0f), 0.6f,
                             Effect_Flash::MODE_MULTIPLY);
            m_groupLoadCount = 1;
        }
        // This scene holds the camera but no sprites, so rendering it blanks the strip that the
        // sliding picture uncovers.
        m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
        m_slideAngle += dt * kSlideDegreesPerSecond;
        // At 150 degrees per second the quarter turn takes 0.6 s, the same length as the flash
        // started above.
        if (m_slideAngle > 90.0f) {
            m_slideAngle = 0.0f;
            ended = true;
        }
        // The slide starts slowly and gathers speed: 0 at 0 degrees, about 64 at 30, 239.5 at 60
        // and close to 479 near 90.
        const float offset = std::clamp(1.0f - std::sin(radians(90.0f - m_slideAngle)), 0.0f, 1.0f) * 479.0f;
        if (ScriptLoader::demoItem* item = m_script.current(); item && item->camera)
            item->camera->setViewport(0.0f, offset, P_Camera::SCREEN_WIDTH, P_Camera::SCREEN_HEIGHT);
    }
    if (ScriptLoader::demoItem* item = m_script.current(); item && age >= kTitleLogoAge)
        for (Logo& title : m_titles)
            moveInto(*title.sprite, item->scene.get());
    fadeLogos(age);

    if (m_script.play(dt))
        ended = true;
    // The angle is already back at zero on the last frame, so the script has drawn its picture
    // unshifted; this render wipes it before the flash is drawn.
    if (ended)
        m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);

    owner().drawFlash();
    getDriver()->swapScreen();
    m_frameTimes.push(m_frameTime);
    ++m_frameCount;
    return ended;
}

void DemoElement_Intro::fadeLogos(float age)
{
    for (int i = 0; i < 3; ++i) {
        const LogoTimes& t = kLogoTimes[i];
        Logo& logo = m_logos[i];
        float value;
        // For the first logo, age 4.25 gives 127.5 on the way in and 7.25 gives 127.5 on the way
        // out. Between the fades the clamp holds the value at 255.
        if (age >= t.outStart)
            value = std::clamp((t.outStart + t.outLength - age) / t.outLength, 0.0f, 1.0f) * 255.0f;
        else if (age >= t.inStart)
            value = (1.0f - std::clamp((t.inStart + t.inLength - age) / t.inLength, 0.0f, 1.0f)) * 255.0f;
        else
            continue;
        // Done on each frame because the script may have gone on to another item with another
        // scene.
        if (ScriptLoader::demoItem* item = m_script.current())
            moveInto(*logo.sprite, item->scene.get());
        // The value is also zero at the very start of the fade-in, so the age test is needed to
        // keep the logo in the scene then.
        if (value == 0.0f && age >= t.outStart)
            logo.sprite->remove();
        logo.caster->to = G_FColor(value, value, value, 255.0f);
    }
}

float DemoElement_Intro::getLogoValue(int logo) const
{
    // Red stands for the whole grey, since fadeLogos writes the three channels alike. The index
    // has to be 0 to 2; before build the answer is 0.
    return m_logos[logo].caster ? m_logos[logo].caster->to.r : 0.0f;
}

bool DemoElement_Intro::isLogoShown(int logo) const
{
    return m_logos[logo].sprite && m_logos[logo].sprite->getOwnerContainer() != nullptr;
}
