/*
 * Flies a rolling camera along a stretched, two-texture box and measures the frame rate once for
 * each texture filter the driver offers. build prepares one material per filter in advance,
 * restart picks the first offered filter, and step draws frames until the current filter has
 * enough, stores its result and moves to the next one. m_filterMode ties these together: it is
 * one-based, and zero means that no filter is selected. build must come before restart, and
 * restart before step.
 */
#include "quarzel_tests/Element_FilterTest.h"

#include "quarzel_tests/BlackRectangle.h"
#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/FilterBox.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/HarmonicMean.h"
#include "quarzel/QuarzelApp.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kName = 61533;
constexpr unsigned kTitle = 61553;
constexpr const char* kCode = "FT";
constexpr float kStartDepth = -100.0f;

// Ties a capability flag to the caption and filter used when that flag is set. The pointer to
// member lets selectMode test a different flag for each row in one loop.
struct FilterMode {
    int P_DriverCaps::*offered;
    unsigned caption;
    uint32_t filter;
};

// The row order is the test order, and row index plus one is the mode number that setFilterResult
// takes. A new mode therefore needs a row here and a case there.
const FilterMode kModes[Element_FilterTest::MODES] = {
    {&P_DriverCaps::filterPointMipPoint, 61535, P_Material::FILTER_POINT_MIP_POINT},
    {&P_DriverCaps::filterBilinearMipPoint, 61516, P_Material::FILTER_BILINEAR_MIP_POINT},
    {&P_DriverCaps::filterTrilinear, 61517, P_Material::FILTER_TRILINEAR},
    {&P_DriverCaps::filterAnisotropic, 61518, P_Material::FILTER_ANISOTROPIC},
};

// Null means either that there is no driver or that it gives no capabilities. Callers handle both
// in the same way, as nothing offered.
const P_DriverCaps* runCaps()
{
    const P_Driver* driver = BaseElement::getDriver();
    return driver ? driver->getCaps() : nullptr;
}

}  // namespace

Element_FilterTest::Element_FilterTest()
{
    setSamplePeriod(5.0f);
}

Element_FilterTest::~Element_FilterTest()
{
    freeScene();
}

const char* Element_FilterTest::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(kName));
    return m_name;
}

const char* Element_FilterTest::getCode() const
{
    return kCode;
}

// Takes a zero-based index to start from but returns a one-based mode number, so passing the
// current mode number continues with the one after it. After bilinear (index 1, number 2),
// selectMode(2) starts at index 2 and returns 3 if trilinear is offered. If trilinear is missing
// but anisotropic is there, it returns 4; with nothing left it returns 0. The caption may be null,
// and it changes only when a mode is found.
int Element_FilterTest::selectMode(int from, P_Text* caption)
{
    const P_DriverCaps* caps = runCaps();
    if (!caps)
        return 0;
    for (int mode = std::max(from, 0); mode < MODES; ++mode)
        if (caps->*kModes[mode].offered) {
            if (caption)
                caption->printf("%s", CQuarzelApp::loadString(kModes[mode].caption));
            return mode + 1;
        }
    return 0;
}

void Element_FilterTest::build()
{
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitle), nullptr, kTitleWhite);
    DataFolderScope folder("data\\filtertest");
    makeScene(1.3962634f, 0.1f, 200.0f);
    resetFlight();

    m_captionBar.reset(newOrThrow<BlackRectangle>());
    m_captionBar->addTo(m_scene.get());
    m_font.reset(newFont("..\\officina.tga", "..\\officina.pcx"));
    m_caption.reset(newText(m_font.get()));
    m_caption->setReferencePoint(P_Sprite::REFERENCE_CENTRE);
    // Half the font's cell, so that the caption sits inside its 16-unit bar.
    m_caption->setGlyphScale(0.5f, 0.5f);
    m_caption->setPosition(320.0f, 8.0f, 0.0f);
    m_caption->setLayer(1);
    m_caption->addTo(m_scene.get());

    const int format = getTextureColorMode();
    m_baseMap.reset(newOrThrow<P_Map>("map2.jpg", nullptr));
    m_detailMap.reset(newOrThrow<P_Map>("map1.jpg", nullptr));
    // Both maps get the full mip chain, because the filters under test differ in how they treat
    // mip levels.
    for (P_Map* map : {m_baseMap.get(), m_detailMap.get()}) {
        map->setMipLevelCount(P_Map::MAX_MIP_LEVELS);
        map->setBitsPerTexel(format);
        map->validate();
    }
    // Every mode gets its material here, offered or not, so a change of filter during the run is
    // only a pointer swap on the box. The materials share the two maps and differ only in their
    // filter: layer 0 copies the base map and layer 1 multiplies the detail map into it.
    for (int mode = 0; mode < MODES; ++mode) {
        m_modeMaterials[mode].reset(newOrThrow<P_Material>());
        P_Material& material = *m_modeMaterials[mode];
        material.init(2, 2, 0);
        material.addTextureLayer(0, 0, P_Material::BLEND_COPY, kModes[mode].filter, format, 0);
        material.addTextureLayer(1, 1, P_Material::BLEND_MULTIPLY, kModes[mode].filter, format, 0);
        material.setTexture(0, m_baseMap.get());
        material.setTexture(1, m_detailMap.get());
        material.validate();
    }
    m_box.reset(newOrThrow<FilterBox>(m_modeMaterials[0].get()));
    m_box->addTo(m_scene.get());
    // Stretched forty times more in depth than across, so the walls run far away from the camera
    // and show the textures at many distances.
    m_box->scale(5.0f, 5.0f, 200.0f);
}

// Needs the camera from makeScene. Starting again from a fresh matrix also discards the rounding
// error that the roll gathers, since step builds each orientation from the last one.
void Element_FilterTest::resetFlight()
{
    m_camera->setOrientation(M_Matrix3Template<float>());
    m_camera->setPosition(0.0f, 0.0f, kStartDepth);
    m_flightFrame = 0;
}

void Element_FilterTest::freeScene()
{
    // Users go before what they use: the box before its materials, the materials before their
    // maps, the caption before its font.
    m_box.reset();
    for (std::unique_ptr<P_Material>& material : m_modeMaterials)
        material.reset();
    m_baseMap.reset();
    m_detailMap.reset();
    m_caption.reset();
    m_font.reset();
    m_captionBar.reset();
}

void Element_FilterTest::setFilterResult(int mode, float value)
{
    switch (mode) {
    case 1:
        setFilterResult1(value);
        break;
    case 2:
        setFilterResult2(value);
        break;
    case 3:
        setFilterResult3(value);
        break;
    case 4:
        setFilterResult4(value);
        break;
    default:
        break;
    }
}

void Element_FilterTest::restart()
{
    setDone(false);
    R_Profile::clearEntry(kCode);
    m_frameDelta = 0.0f;
    // Marks all modes as not offered first, so a mode that selectMode skips keeps that value to
    // the end.
    for (int mode = 1; mode <= MODES; ++mode)
        setFilterResult(mode, NOT_OFFERED);
    m_box->setOrientation(M_Matrix3Template<float>());
    m_filterMode = selectMode(0, m_caption.get());
    if (m_filterMode)
        m_box->setMaterial(m_modeMaterials[m_filterMode - 1].get());
    m_frameIndex = 0;
    m_flightFrame = 0;
    m_warmUpFrames = 5;
    m_frameTimes.removeAll();
    m_sampleTimer.reset();
}

bool Element_FilterTest::step()
{
    m_frameDelta = m_sampleTimer.sample();
    const P_DriverCaps* caps = runCaps();
    // Bilinear filtering is the minimum for this test. Past this check at least that row of kModes
    // is offered, so the selection made in restart cannot have come out as 0.
    if (!caps || !caps->filterBilinearMipPoint) {
        for (int mode = 1; mode <= MODES; ++mode)
            setFilterResult(mode, NO_BILINEAR_MIP);
        setDone(true);
        return true;
    }

    // Half a degree of roll about the viewing axis per frame.
    const M_Vector3Template<float> position = m_camera->getPosition();
    // Movement goes by frames, not by time, so the path does not depend on the speed of the
    // machine.
    m_camera->setPosition(position.x, position.y, position.z + 0.09f);
    M_Matrix3Template<float> orientation(m_camera->getLocalMatrix().row[0], m_camera->getLocalMatrix().row[1],
                                         m_camera->getLocalMatrix().row[2]);
    orientation.rotateAroundAxis(2, 0.008726646f);
    m_camera->setOrientation(orientation);

    timedSceneFrame(*m_scene, *m_camera, P_Scene::CLEAR_ALL);
    if (++m_flightFrame > FLIGHT_LENGTH)
        resetFlight();

    // A repeat count of 0 measures like 1: a mode of no timed frames has nothing to report.
    const unsigned frames = std::max(getRepeatCount(), 1u) * FRAMES_PER_REPEAT;
    if (m_frameIndex <= frames)
        return false;
    // The result must be stored while m_filterMode still names the finished mode and before its
    // frame times are removed.
    computeResult();
    m_frameIndex = 0;
    m_frameTimes.removeAll();
    R_Profile::clearEntry(kCode);
    m_filterMode = selectMode(m_filterMode, m_caption.get());
    if (m_filterMode) {
        m_box->setMaterial(m_modeMaterials[m_filterMode - 1].get());
        return false;
    }
    setDone(true);
    return true;
}

void Element_FilterTest::computeResult()
{
    setFilterResult(m_filterMode, static_cast<float>(harmonicMean(m_frameTimes)));
}
