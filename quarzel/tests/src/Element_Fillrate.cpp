/*
 * Measures texel throughput by drawing four texture layers over the screen, either as four blended
 * plates or as one plate that carries all the layers. build makes the plates for the chosen mode
 * and works out the texels in a frame, step animates whichever plates exist and draws a timed
 * frame until the run is due to close, and computeResult scales the mean rate by that texel count.
 * In a mode that is neither of the two, no plate is built and the count is zero. build has to run
 * before step, which uses the scene and camera without checking them.
 */
#include "quarzel_tests/Element_Fillrate.h"

#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/FillratePlates.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Scene.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kNameSingle = 61476;
constexpr unsigned kNameMulti = 61477;
constexpr unsigned kTitleSingle = 61545;
constexpr unsigned kTitleMulti = 61546;
constexpr float kPlatePhases[4] = {0.0f, 0.04f, 0.08f, 0.12f};
// With the camera at z -20, each plate lies 0.02 units nearer to it than the one before: 15.1,
// 15.08, 15.06 and 15.04 units away. build indexes this table by plate number, so m_plates must
// not outgrow its four entries.
constexpr float kPlateDepths[4] = {-4.9f, -4.92f, -4.94f, -4.96f};
constexpr float kQuadPlateDepth = -5.01f;

}  // namespace

Element_Fillrate::Element_Fillrate()
{
    m_testVariant = 1;
    setSamplePeriod(10.0f);
}

Element_Fillrate::~Element_Fillrate()
{
    freeScene();
}

const char* Element_Fillrate::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s",
                  CQuarzelApp::loadString(m_mode == MODE_MULTI_TEXTURE ? kNameMulti : kNameSingle));
    return m_name;
}

const char* Element_Fillrate::getCode() const
{
    std::snprintf(m_code, sizeof m_code, "FR%s", m_mode == MODE_MULTI_TEXTURE ? "/H" : "/L");
    return m_code;
}

P_Map* Element_Fillrate::loadMap(const char* name)
{
    // m_maps owns the map. Callers only borrow the returned pointer, which ends with freeScene.
    m_maps.emplace_back(newOrThrow<P_Map>(name, nullptr));
    P_Map* map = m_maps.back().get();
    map->setMipLevelCount(1);
    map->setBitsPerTexel(getTextureColorMode());
    map->validate();
    map->addToTextureMemory();
    return map;
}

void Element_Fillrate::build()
{
    if (m_testVariant == 0)
        showTitleScreen(kTitlePicture, CQuarzelApp::loadString(m_mode == MODE_MULTI_TEXTURE ? kTitleMulti : kTitleSingle),
                        nullptr, kTitleWhite);
    DataFolderScope folder("data\\fillrate");
    makeScene(1.3962634f, 1.0f, 1000.0f);
    m_camera->setPosition(0.0f, 0.0f, -20.0f);

    const int format = getTextureColorMode();
    if (m_mode == MODE_SINGLE_TEXTURE) {
        P_Map* map = loadMap("map8.jpg");
        for (unsigned i = 0; i < m_plates.size(); ++i) {
            // The first plate is opaque and replaces what the previous frame left, which matters
            // because the timed frames do not clear. The others add their light on top.
            m_plates[i].reset(newOrThrow<Plate>(map, i == 0 ? PLATE_OPAQUE : PLATE_ADDITIVE, format));
            m_plates[i]->setPosition(0.0f, 0.0f, kPlateDepths[i]);
            m_plates[i]->addTo(m_scene.get());
        }
    } else if (m_mode == MODE_MULTI_TEXTURE) {
        P_Map* map = loadMap("map8.jpg");
        m_quadPlate.reset(newQuadPlate(map, map, 0, 1, format));
        m_quadPlate->setPosition(0.0f, 0.0f, kQuadPlateDepth);
        m_quadPlate->addTo(m_scene.get());
    }
    const bool drawsLayers = m_mode == MODE_SINGLE_TEXTURE || m_mode == MODE_MULTI_TEXTURE;
    // Both modes count four layers per pixel, so their rates compare directly: 640 by 480 gives
    // 640 * 480 * 4 = 1,228,800 texels a frame.
    m_texelsPerFrame = drawsLayers ? getWidth() * getHeight() * 4 : 0;
}

void Element_Fillrate::freeScene()
{
    m_maps.clear();
    for (std::unique_ptr<Plate>& plate : m_plates)
        plate.reset();
    m_quadPlate.reset();
}

void Element_Fillrate::restart()
{
    rewindMeasurement();
    setTexelRate(0.0f);
}

bool Element_Fillrate::step()
{
    if (closeRunWhenDue())
        return true;
    // One separate render clears everything at the start of a run; the timed frames after it use
    // CLEAR_NONE, so clearing is not part of their work.
    if (m_frameIndex == 0)
        m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    if (m_quadPlate)
        m_quadPlate->animate(m_frameDelta);
    for (unsigned i = 0; i < m_plates.size(); ++i)
        if (m_plates[i])
            m_plates[i]->animate(m_frameDelta, kPlatePhases[i]);
    timedSceneFrame(*m_scene, *m_camera, P_Scene::CLEAR_NONE);
    return false;
}

void Element_Fillrate::computeResult()
{
    setTexelRate(static_cast<float>(meanRate(static_cast<double>(m_texelsPerFrame))));
}
