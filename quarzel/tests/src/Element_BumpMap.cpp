/*
 * Runs a bump mapping benchmark in several variants and reports a mean rate, or -1 where the
 * variant is not supported. Building fills the shared bump state, reads the parameters, creates
 * the plate, checks support and then adds a light with a glow. Each step moves waves and light,
 * recomputes the plate's second coordinate set and draws one to three plate passes followed by the
 * glow. Variant, current program and pass number travel through the shared state, which must be
 * set before the plate is built or a pass is rendered.
 */
#include "quarzel_tests/Element_BumpMap.h"

#include "quarzel_tests/BumpMaterials.h"
#include "quarzel_tests/BumpParameters.h"
#include "quarzel_tests/BumpPlate.h"
#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "px_display/G_DisplayDriver.h"
#include "qe_core/P_Bitmap.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_DriverCaps.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_System.h"

#include <dx6/Direct3D.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kNames[Element_BumpMap::kVariants] = {61644, 61645, 61646, 61647};
constexpr unsigned kTitles[Element_BumpMap::kVariants] = {61643, 61648, 61649, 61650};
constexpr unsigned kNotSupported = 61651;
const G_FColor kWarningRed(255.0f, 0.0f, 0.0f, 255.0f);
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kFieldOfView = 1.3962634f;  // 80 degrees
constexpr float kPlateSize = 8.0f;

// Turns a variant counted from 1 into an array index, holding others at the ends: 0 gives index 0,
// and one past the last gives the last index.
int variantIndex(int variant)
{
    return std::clamp(variant, 1, Element_BumpMap::kVariants) - 1;
}

float channel(float value)
{
    return std::clamp(value, 0.0f, 255.0f);
}

M_Vector2Template<float> turned(const M_Vector2Template<float>& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

Element_BumpMap::Element_BumpMap()
{
    m_testVariant = 1;
    setSamplePeriod(6.0f);
}

Element_BumpMap::~Element_BumpMap()
{
    freeScene();
}

const char* Element_BumpMap::getName() const
{
    // An out-of-range variant leaves the name as it was.
    if (m_testVariant >= 1 && m_testVariant <= kVariants)
        std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(kNames[m_testVariant - 1]));
    return m_name;
}

const char* Element_BumpMap::getCode() const
{
    std::snprintf(m_code, sizeof m_code, "BM%d", variantIndex(m_testVariant) + 1);
    return m_code;
}

void Element_BumpMap::build()
{
    // BumpPlate's constructor reads the variant and the current program from this state, so both
    // are set first, and textures left in the program by an earlier plate are cleared.
    BumpState& state = bumpState();
    state.variant = m_testVariant;
    m_supported = true;
    state.bumpDevice = getD3DDevice();
    G_DisplayDriver* display = getDisplayDriver();
    state.bumpDirectDraw = display ? display->getDirectDraw() : nullptr;
    state.currentBumpMaterial = bumpMaterialOfVariant(m_testVariant);
    if (state.currentBumpMaterial)
        state.currentBumpMaterial->clearTextures();
    if (state.bumpDevice)
        state.bumpDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, getColorDepth() == 32 ? FALSE : TRUE);
    {
        // The inner scope ends before the title screen is shown, so the earlier folder is current
        // again by then. The parameters are read before the plate is made, because the plate
        // copies its cell counts from them.
        DataFolderScope folder("data\\bumpmap");
        readBumpParameters("bumpmap.txt");
        const BumpParameters& p = bumpParameters();
        makeScene(kFieldOfView, 0.1f, 200.0f);
        m_scene->setAmbientLight(
            G_FColor(channel(p.sceneAmbient.x), channel(p.sceneAmbient.y), channel(p.sceneAmbient.z), 255.0f));
        m_camera->setPosition(0.0f, 0.0f, -8.0f);
        m_plate.reset(newOrThrow<BumpPlate>(*getDriver(), getTextureColorMode()));
        m_plate->addTo(m_scene.get());
        m_plate->setSize(kPlateSize, kPlateSize);
        M_Matrix3Template<float> orientation;
        orientation.rotateAroundAxis(0, (p.plateRotateX + 180.0f) * kRadiansPerDegree);
        orientation.rotateAroundAxis(1, p.plateRotateY * kRadiansPerDegree);
        orientation.rotateAroundAxis(2, p.plateRotateZ * kRadiansPerDegree);
        m_plate->setOrientation(orientation);
    }
    // A material that needs two or more passes is ruled out first, and checkSupport is then not
    // run.
    m_supported = m_plate->getMaterial()->getMaterialInfo().passCount < 2 && checkSupport();
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitles[variantIndex(m_testVariant)]),
                    m_supported ? nullptr : CQuarzelApp::loadString(kNotSupported),
                    m_supported ? kTitleWhite : kWarningRed);
    DataFolderScope folder("data\\bumpmap");
    buildLight();
}

// Loads its pictures by bare name, so the caller must have made the data folder current, and the
// scene must exist.
void Element_BumpMap::buildLight()
{
    const BumpParameters& p = bumpParameters();
    m_light.reset(newOrThrow<P_PointLight>());
    m_light->setPosition(1.5f, 0.0f, -1.5f);
    m_light->setColor(G_FColor(p.lightColor.x, p.lightColor.y, p.lightColor.z, 255.0f));
    m_light->setBrightness(p.lightBrightness);
    m_light->setFalloffRange(p.lightFalloff);
    m_light->setHotspotRange(p.lightHotspot);
    m_light->addTo(m_scene.get());
    m_lightOrbitX = {2.5f, 0.0f};
    m_lightOrbitY = {1.5f, 0.0f};

    const int format = getTextureColorMode();
    m_glowMap.reset(newOrThrow<P_Map>("light.jpg", "a_light.jpg"));
    m_glowMap->setBitsPerTexel(format);
    m_glowMap->validate();
    m_glowMaterial.reset(newOrThrow<P_Material>());
    m_glowMaterial->init(1, 1, 0);
    m_glowMaterial->addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_BILINEAR, format, 0);
    m_glowMaterial->setTexture(0, m_glowMap.get());
    m_glowMaterial->validate();
    m_glow.reset(newOrThrow<P_Bitmap>(m_glowMaterial.get(), P_Sprite::REFERENCE_TOP_LEFT));
    m_glow->setSize(p.lightBitmapSize, p.lightBitmapSize);
    m_glow->setMode(8);
    // Attached to the light, so the glow follows whatever moveLight does.
    m_glow->addTo(m_light.get());
}

// The program's borrowed texture pointers are cleared before the plate whose maps they came from
// is destroyed, and the glow goes before the material and map it uses.
void Element_BumpMap::freeScene()
{
    if (BumpMaterial* program = bumpState().currentBumpMaterial)
        program->clearTextures();
    m_glow.reset();
    m_glowMaterial.reset();
    m_glowMap.reset();
    m_light.reset();
    m_plate.reset();
}

bool Element_BumpMap::checkSupport()
{
    const P_DriverCaps* caps = getDriver() ? getDriver()->getCaps() : nullptr;
    const unsigned sets = caps ? caps->textureCoordinateSets : 0;
    const unsigned textures = caps ? caps->simultaneousTextures : 0;
    const unsigned stages = caps ? caps->blendStages : 0;
    BumpState& state = bumpState();
    // The program is applied with all passes selected and then asked for its valid flag. The
    // resets on both sides keep earlier settings out of the test and the program's own out of
    // later drawing.
    state.bumpPass = kAllPasses;
    bumpMaterialReset().apply(nullptr);
    bool enough = true;
    switch (m_testVariant) {
    case 1:
        enough = sets >= 1 && textures >= 1 && stages >= 1;
        break;
    case 2:
    case 3:
        enough = sets >= 2 && textures >= 2 && stages >= 2;
        break;
    case 4:
        enough = sets >= 2 && textures >= 3 && stages >= 3;
        break;
    default:
        break;
    }
    bool supported = false;
    if (enough && state.currentBumpMaterial) {
        Sys->verbose("Validating material\n");
        state.currentBumpMaterial->apply(m_plate ? m_plate->getMaterial() : nullptr);
        supported = state.currentBumpMaterial->valid;
        Sys->verbose("Validate done\n");
    }
    state.bumpPass = 0;
    bumpMaterialReset().apply(nullptr);
    return supported;
}

void Element_BumpMap::restart()
{
    rewindMeasurement();
    setResult(0.0f);
    m_warmUpFrames = 5;
    // A delta left from an earlier frame would otherwise move waves and light in the first step
    // after a restart.
    m_frameDelta = 0.0f;
}

void Element_BumpMap::moveLight()
{
    const BumpParameters& p = bumpParameters();
    M_Vector3Template<float> position = m_light->getPosition();
    // Without a rotation, the keys A, D, W and S move the light by one unit per unit of frame
    // time, and opposite keys cancel.
    if (p.lightRotation <= 0.0f) {
        const CQuarzelApp* app = quarzelApp();
        if (!app)
            return;
        position.x += (app->isKeyDown('D') ? m_frameDelta : 0.0f) - (app->isKeyDown('A') ? m_frameDelta : 0.0f);
        position.y += (app->isKeyDown('W') ? m_frameDelta : 0.0f) - (app->isKeyDown('S') ? m_frameDelta : 0.0f);
    } else {
        const float angle = p.lightRotation * m_frameDelta * kRadiansPerDegree;
        // Two vectors turned by the same angle a give an ellipse: x = 2.5 cos a comes from one and
        // y = 1.5 sin a from the other, so a quarter turn takes the light from (2.5, 0) to (0,
        // 1.5). z stays as it was.
        m_lightOrbitX = turned(m_lightOrbitX, angle);
        m_lightOrbitY = turned(m_lightOrbitY, angle);
        position.x = m_lightOrbitX.x;
        position.y = m_lightOrbitY.y;
    }
    m_light->setPosition(position);
}

// Variant 1 draws the plate three times with coordinate sets 1, 2 and 1, variant 2 twice with 2
// and 1, and the others once with 2. The first render clears; the later ones must not, or they
// would wipe the earlier passes. The plate leaves the scene for the last render and is put back
// for the next frame.
void Element_BumpMap::drawPasses()
{
    BumpState& state = bumpState();
    state.bumpPass = 0;
    m_glow->remove();
    m_plate->selectUVSet(m_testVariant == 1 ? 1 : 2);
    m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    if (m_testVariant == 1) {
        for (int pass = 1; pass <= 2; ++pass) {
            state.bumpPass = pass;
            m_plate->selectUVSet(pass == 1 ? 2 : 1);
            m_scene->render(m_camera.get(), P_Scene::CLEAR_NONE, 1, 1);
        }
    } else if (m_testVariant == 2) {
        state.bumpPass = 1;
        m_plate->selectUVSet(1);
        m_scene->render(m_camera.get(), P_Scene::CLEAR_NONE, 1, 1);
    }
    // The glow alone, over the plate.
    m_glow->addTo(m_light.get());
    m_plate->remove();
    m_scene->render(m_camera.get(), P_Scene::CLEAR_NONE, 1, 1);
    m_plate->addTo(m_scene.get());
}

bool Element_BumpMap::step()
{
    if (!m_supported) {
        // An unsupported variant ends at once with -1 and draws no frame.
        setResult(-1.0f);
        setDone(true);
        return true;
    }
    if (closeRunWhenDue())
        return true;
    const BumpParameters& p = bumpParameters();
    // Waves and light move first, since the emboss coordinates are computed from the vertex
    // positions, normals and light position they leave.
    m_plate->animateWaves(p.waveSpeed * m_frameDelta);
    moveLight();
    if (m_testVariant == 4)
        m_plate->computeEnvironmentCoordinates(*m_light);
    else
        m_plate->computeEmbossOffsets(*m_light);
    recordedFrame([this] { drawPasses(); });
    return false;
}

void Element_BumpMap::computeResult()
{
    setResult(static_cast<float>(meanRate(1.0)));
}
