/*
 * Produces reference pictures for judging rendering quality and stores them as bitmap files with a
 * label strip and a thumbnail. Variant 1 draws a series of still scenes in a corner of the screen;
 * other variants play two game scenes to a fixed moment and take the whole screen. init() loads
 * everything and step() does the entire job in one call. A picture is captured from the screen
 * first, since rendering its label draws over the same area, and its file names then go into the
 * active document's results.
 */
#include "quarzel_tests/Element_QualityTest.h"

#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/Element_GameScene1.h"
#include "quarzel_tests/Element_GameScene2.h"
#include "quarzel_tests/GameTestFactories.h"
#include "quarzel_tests/QPlate.h"
#include "quarzel_tests/QualityPictures.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include "dx6/Types.h"
#include "projectfile/Struct_SystemInfo.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "qe_core/P_TextureCaps.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Profile.h"

#include <cstdio>
#include <vector>

namespace {
constexpr unsigned kNames[2] = {61593, 61594};
constexpr unsigned kTitles[2] = {61591, 61592};
constexpr unsigned kPerformingTest = 61642;
// Side in pixels of the square at the top left of the screen where the still scenes are drawn and
// captured.
constexpr unsigned kCorner = 256;
constexpr float kFieldOfView = 0.7853982f;
constexpr float kLineTurn = 0.017453292f;  // one degree
// Turns of one degree, so the line in scene 0 goes once around the full circle.
constexpr unsigned kLineTurns = 360;
constexpr float kFloorTilt = 1.4835299f;  // 85 degrees
constexpr float kPictureTurn = 0.5235988f;  // 30 degrees
constexpr unsigned kComplexTexture = 512;
constexpr float kLabelLineHeight = 16.0f;
constexpr float kGame1Seconds = 6.0f;
constexpr float kGame2Seconds = 12.0f;

// Pictures are written to the real file system, never looked for in the archive; the archive
// handling and the folder come back however the writing ends.
class PlainFiles {
public:
    // Both old values are read in the initializers, before the body switches archive handling off.
    PlainFiles() : m_folder(File->getCurrentDirectory()), m_archiveHandling(File->getArchiveHandling())
    {
        File->setArchiveHandling(0);
    }
    ~PlainFiles()
    {
        File->setArchiveHandling(m_archiveHandling);
        File->changeDirectory(m_folder.c_str());
    }
    // A copy would restore the old folder and handling a second time, at the wrong moment.
    PlainFiles(const PlainFiles&) = delete;
    PlainFiles& operator=(const PlainFiles&) = delete;

private:
    std::string m_folder;
    int m_archiveHandling;
};

// A 32-bit map of a picture file (with an alpha picture or none) and that many mip levels.
std::unique_ptr<P_Map> newQualityMap(const char* file, const char* alphaFile, int mipLevels)
{
    // Level count and depth are set before validate(). The depth is fixed at 32 bits, whatever
    // colour mode the test itself runs in.
    std::unique_ptr<P_Map> map(newOrThrow<P_Map>(file, alphaFile));
    map->setMipLevelCount(mipLevels);
    map->setBitsPerTexel(P_Map::BITS_32);
    map->validate();
    return map;
}

// Copies the top left part of the current screen. It needs a driver, and the caller must not have
// rendered anything else since the picture it wants.
G_Image capture(unsigned width, unsigned height)
{
    G_Image image(width, height);
    RECT rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    BaseElement::getDriver()->getScreenShot(&image, rect);
    // A fixed alpha, so that the stamp can be recomputed from the 24-bit file.
    G_Color* pixels = image.getPixels();
    for (size_t i = 0, n = size_t{width} * height; i < n; ++i)
        pixels[i].a = 255;
    return image;
}
}  // namespace

Element_QualityTest::Element_QualityTest()
{
    setSamplePeriod(5.0f);
}

// Calls freeAll() rather than release(), which returns early when loading did not finish.
Element_QualityTest::~Element_QualityTest()
{
    freeAll();
}

const char* Element_QualityTest::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(kNames[m_variant == 1 ? 0 : 1]));
    return m_name;
}

const char* Element_QualityTest::getCode() const
{
    std::snprintf(m_code, sizeof m_code, "QT%d", m_variant == 1 ? 1 : 2);
    return m_code;
}

// Starts clean when called on a loaded test. The loaded flag is set last, so a failure on the way
// leaves the test marked as not loaded.
void Element_QualityTest::init()
{
    if (isLoaded())
        release();
    try {
        createTitleSurface(true);
        // Set after the surface exists, so freeAll() gives back a surface only when one was
        // created.
        m_titleSurface = true;
        showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitles[m_variant == 1 ? 0 : 1]),
                        CQuarzelApp::loadString(kPerformingTest), kTitleWhite);
        if (m_variant != 1) {
            showLoadingProgress(0.0f);
            m_game1.reset(newGameScene1());
            m_game1->setTitleScreen(false);
            // saveGamePicture() reads the frame after the game's step() has returned, so the game
            // is told not to swap it away.
            m_game1->setSwapAfterRender(false);
            m_game1->init();
            showLoadingProgress(0.25f);
            m_game2.reset(newGameScene2());
            m_game2->setTitleScreen(false);
            m_game2->setSwapAfterRender(false);
            m_game2->init();
            showLoadingProgress(0.5f);
        }
        // The games were loaded before this point with their own paths; the font below is looked
        // up in the quality test's folder.
        DataFolderScope folder("data\\qualitytest");
        m_scene.reset(newBlackScene());
        m_camera.reset(newCamera());
        m_camera->setFOV(kFieldOfView);
        // The viewport is given in 640 x 480 units stretched over the screen. At 1024 x 768 this
        // makes 160 x 160 units, which are 256 x 256 pixels, so the scene keeps its pixel size in
        // every mode.
        m_camera->setViewport(0.0f, 0.0f, kCorner * 640.0f / static_cast<float>(getWidth()),
                              kCorner * 480.0f / static_cast<float>(getHeight()));
        m_camera->setFrontPlane(0.1f);
        m_camera->setBackPlane(200.0f);
        m_camera->setPosition(0.0f, 0.0f, -2.0f);
        m_camera->addTo(m_scene.get());
        m_font.reset(newFont("fixedsys.tga", "fixedsys.pcx"));
    } catch (...) {
        // release() would do nothing here because the loaded flag is still off, so the partly
        // built members are freed directly before the error goes on.
        freeAll();
        throw;
    }
    waitTitleTime(3.0f);
    restart();
    setLoaded(true);
}

// Copes with a half-built or already emptied test, as it is called from the destructor, from
// release() and after a failed init().
void Element_QualityTest::freeAll()
{
    if (m_titleSurface) {
        releaseTitleSurface();
        m_titleSurface = false;
    }
    // Cleared as they go, so that a second release finds nothing to free twice.
    m_game1.reset();
    m_game2.reset();
    m_font.reset();
    // The camera was added to the scene and so is destroyed before it.
    m_camera.reset();
    m_scene.reset();
}

void Element_QualityTest::release()
{
    if (!isLoaded())
        return;
    freeAll();
    R_Profile::reset();
    setLoaded(false);
}

void Element_QualityTest::restart()
{
    setDone(false);
    R_Profile::clearEntry(getCode());
}

// Runs the whole test and reports it as done. The picture count goes back to zero first, so a
// repeated run fills the result slots from the start again.
bool Element_QualityTest::step()
{
    Struct_Results& results = getActiveDocument()->project->results;
    if (m_variant == 1) {
        results.pictureCount1 = 0;
        showLoadingProgress(0.0f);
        // The scenes open their textures by bare file name, so this folder has to stay in force
        // for the whole loop.
        DataFolderScope folder("data\\qualitytest");
        for (unsigned scene = 0; scene < kSceneCount; ++scene) {
            renderScene(scene);
            showLoadingProgress(static_cast<float>(scene + 1) / kSceneCount);
        }
    } else {
        results.pictureCount2 = 0;
        // The game pictures state the test's own texture colour mode in their label, while the
        // still scenes set theirs in drawSceneObjects().
        m_label = {true, true, getTextureColorMode()};
        playGameFrame(*m_game1, kGame1Seconds);
        // Index 7 becomes picture 8, since names and labels add one. The picture has to be saved
        // before the first game is released and before the second one draws over it.
        saveGamePicture(7);
        showLoadingProgress(0.75f);
        m_game1->release();
        m_game1.reset();
        if (P_Driver* initialized = P_Driver::m_initializedDriver)
            initialized->getTimer().reset();
        playGameFrame(*m_game2, kGame2Seconds);
        saveGamePicture(8);
        showLoadingProgress(1.0f);
    }
    setDone(true);
    return true;
}

// Jumps to a chosen moment with a single step: the timer is given that age and the frame delta
// covers the same span, 6 for the first game and 12 for the second. The picture therefore does not
// depend on how fast the machine renders. restart() comes first so that it cannot undo these
// settings.
void Element_QualityTest::playGameFrame(GameSceneElement& game, float seconds)
{
    game.restart();
    game.getSampleTimer().sample();
    game.getSampleTimer().setAge(seconds);
    game.setFixedFrameDelta(seconds);
    game.step();
}

// Draws one still scene and saves it, leaving camera and scene as they were for the next index.
void Element_QualityTest::renderScene(unsigned index)
{
    const P_Camera::Matrix cameraPlace = m_camera->getLocalMatrix();
    // Rendered before the plate joins the scene: scene 0 later draws without clearing the colours,
    // so its starting picture has to come from here.
    m_scene->render(m_camera.get(), 2, 1, 1);
    const std::unique_ptr<QPlate> plate(newQPlate());
    drawSceneObjects(index, *plate);
    // The plate leaves the scene before savePicture(), because the label is rendered from the same
    // scene. Its material and maps were already destroyed when drawSceneObjects() returned, so it
    // must not be drawn again.
    plate->remove();
    // Undoes the camera move of scene 1.
    m_camera->accessLocalMatrix() = cameraPlace;
    savePicture(index);
}

// Sets up the plate, its material and the label for one scene and renders them. Indexes above 5
// share the last case. The result stays on the screen for savePicture().
void Element_QualityTest::drawSceneObjects(unsigned index, QPlate& plate)
{
    // Declared before the material so that it is destroyed after it; the material holds plain
    // pointers to these maps.
    std::vector<std::unique_ptr<P_Map>> maps;
    const std::unique_ptr<P_Material> material(newOrThrow<P_Material>());
    // Builds a material from the maps loaded so far. Zero means one layer and needs maps[0];
    // another value is the blend mode of a second layer and needs maps[1] too.
    const auto textured = [&](uint32_t secondLayerBlending) {
        material->init(secondLayerBlending ? 2 : 1, secondLayerBlending ? 2 : 1, 0);
        material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_BILINEAR, P_Map::BITS_32, 0);
        material->setTexture(0, maps[0].get());
        if (secondLayerBlending) {
            material->addTextureLayer(1, 0, secondLayerBlending, P_Material::FILTER_BILINEAR, P_Map::BITS_32, 0);
            material->setTexture(1, maps[1].get());
        }
        material->validate();
        applyPlateMaterial(plate, material.get());
    };
    M_Matrix3Template<float> orientation;
    switch (index) {
    case 0:
        // This scene uses no texture, so the label leaves the texture format out.
        m_label.formatLine = false;
        // Scaled to 0.006 in height, the plate becomes a thin line.
        plate.setScale(M_Vector3Template<float>(1.5f, 0.006f, 1.0f));
        material->init(0, 0, 1);
        material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
        material->setDiffuseObject(&darkBlueLighter());
        material->validate();
        applyPlateMaterial(plate, material.get());
        plate.addTo(m_scene.get());
        // Depth only is cleared between the turns, so the lines gather into a fan.
        for (unsigned turn = 0; turn < kLineTurns; ++turn) {
            m_scene->render(m_camera.get(), 1, 1, 1);
            // The turn adds to the orientation so far and follows the render, so the lines drawn
            // are at 0 to 359 degrees.
            orientation.rotateAroundAxis(2, kLineTurn);
            plate.setOrientation(orientation);
        }
        // Returns here because the common ending would add the plate again and render once more
        // over the finished fan.
        return;
    case 1: {
        m_label = {false, true, 2};
        const P_BaseObject::Vector& at = m_camera->getPosition();
        // Lowers the camera by 0.15 and moves it back by 6.15, from z -2 to -8.15, to look along
        // the tilted floor.
        m_camera->setPosition(at.x, at.y - 0.15f, at.z - 7.0f + 0.85f);
        // Eight mip levels matter on a floor running into the distance; the other calls of
        // newQualityMap() ask for one.
        maps.push_back(newQualityMap("check.tga", nullptr, 8));
        textured(0);
        plate.setScale(M_Vector3Template<float>(0.95f, 14.0f, 1.0f));
        orientation.rotateAroundAxis(0, kFloorTilt);
        plate.setOrientation(orientation);
        // Coordinates beyond 1 repeat the check picture, twice across and fourteen times along the
        // floor.
        plate.setCornerCoordinates({{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 14.0f}, {2.0f, 14.0f}});
        break;
    }
    case 2:
    case 3:
    case 4:
        // Three blends share one setup. Only scene 4 takes an alpha picture with its second layer,
        // because it blends by texture alpha, where scene 2 adds and scene 3 multiplies.
        m_label = {index == 4, true, 2};
        maps.push_back(newQualityMap("rainbow.tga", nullptr, 1));
        maps.push_back(index == 4 ? newQualityMap("sidegraygradient.tga", "halfsphere.tga", 1)
                                  : newQualityMap("graygradient.tga", nullptr, 1));
        textured(index == 2 ? P_Material::BLEND_ADD
                            : index == 3 ? P_Material::BLEND_MULTIPLY : P_Material::BLEND_TEXTURE_ALPHA);
        plate.setScale(M_Vector3Template<float>(1.7f, 1.7f, 1.0f));
        break;
    case 5:
        m_label = {false, true, 2};
        maps.push_back(newQualityMap("bilinear.tga", nullptr, 1));
        textured(0);
        plate.setScale(M_Vector3Template<float>(2.5f, 2.5f, 1.0f));
        orientation.rotateAroundAxis(2, kPictureTurn);
        plate.setOrientation(orientation);
        // The plate shows just 0.16 of the texture in each direction, enlarged far beyond its size
        // so that the filtering between texels is visible.
        plate.setCornerCoordinates({{-0.03f, -0.03f}, {0.13f, -0.03f}, {-0.03f, 0.13f}, {0.13f, 0.13f}});
        break;
    default: {
        const G_Image picture("complex.tga");
        G_Image texture(kComplexTexture, kComplexTexture);
        std::fill(texture.getPixels(), texture.getPixels() + size_t{kComplexTexture} * kComplexTexture,
                  G_Color(0, 0, 0, 255));
        // Copies the picture into the corner of a black 512 x 512 texture. A larger picture is cut
        // at 512, and a smaller one leaves a black border that the coordinates below exclude.
        const unsigned w = std::min(picture.getWidth(), kComplexTexture);
        const unsigned h = std::min(picture.getHeight(), kComplexTexture);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                texture.pixel(x, y) = picture.pixel(x, y);
        maps.push_back(std::unique_ptr<P_Map>(newOrThrow<P_Map>(&texture)));
        maps.back()->setBitsPerTexel(P_Map::BITS_32);
        maps.back()->validate();
        textured(0);
        plate.setScale(M_Vector3Template<float>(1.5f, 1.5f, 1.0f));
        // A picture 400 wide gives u = 400 / 512 = 0.78125, so the plate ends where the picture
        // does.
        const float u = static_cast<float>(w) / kComplexTexture, v = static_cast<float>(h) / kComplexTexture;
        plate.setCornerCoordinates({{0.0f, 0.0f}, {u, 0.0f}, {0.0f, v}, {u, v}});
        break;
    }
    }
    plate.addTo(m_scene.get());
    m_scene->render(m_camera.get(), 2, 1, 1);
}

// Returns one of the four label lines: device name, its driver, colour format, test number.
// Without a driver the text is that of the software device.
std::string Element_QualityTest::labelText(unsigned line, unsigned index) const
{
    P_Driver* driver = getDriver();
    const P_Driver::DriverID id = driver ? driver->getID() : P_Driver::Direct3DSoftware;
    CQuarzelApp* app = quarzelApp();
    char text[512] = "";
    if (line == 0 || line == 1) {
        if (id == P_Driver::Direct3DSoftware)
            return line == 0 ? labelLine("Direct3D Software") : std::string();
        const bool onBoard = id == P_Driver::Direct3DOnboard;
        if (line == 0)
            return labelLine(app ? (onBoard ? app->onBoardName : app->externalName) : std::string());
        // Without system information the buffer is still empty, and the line is built from an
        // empty text.
        if (app && app->systemInfo) {
            const Struct_3DAcc& acc =
                onBoard ? app->systemInfo->onBoardAccelerator : app->systemInfo->externalAcceleratorInfo;
            std::snprintf(text, sizeof text, "%s (%s)", acc.driverName.c_str(), acc.driverVersion.c_str());
        }
        return labelLine(text);
    }
    if (line == 2) {
        // With a 565 format on a 16-bit screen the line reads "16bit color, (565-RGB)".
        const P_TextureFormat* format =
            m_label.formatLine && driver ? driver->getTextureFormat(m_label.textureColorMode, m_label.rgba) : nullptr;
        // A device without the format gets the line without it.
        if (!format)
            std::snprintf(text, sizeof text, "%ubit color", getColorDepth());
        else if (m_label.rgba)
            std::snprintf(text, sizeof text, "%ubit color, (%u%u%u%u-RGBA)", getColorDepth(), format->getRedBits(),
                          format->getGreenBits(), format->getBlueBits(), format->getAlphaBits());
        else
            std::snprintf(text, sizeof text, "%ubit color, (%u%u%u-RGB)", getColorDepth(), format->getRedBits(),
                          format->getGreenBits(), format->getBlueBits());
        return labelLine(text);
    }
    std::snprintf(text, sizeof text, "Quarzel Quality Test %u", index + 1);
    return labelLine(text);
}

// Renders the four lines at the top left of the screen and captures them into the strip. This
// draws over the picture there, so the caller has to capture that first.
void Element_QualityTest::renderLabel(G_Image& strip, unsigned index)
{
    const P_Camera::Rect viewport = m_camera->getViewport();
    // At 1024 x 768 this is 400 x 300 units, which are 640 x 480 pixels. The old viewport is put
    // back at the end for the next scene.
    m_camera->setViewport(0.0f, 0.0f, 640.0f * 640.0f / static_cast<float>(getWidth()),
                          480.0f * 480.0f / static_cast<float>(getHeight()));
    // Text is laid out in a 640x480 space stretched over the whole screen, so the lines are
    // placed and their glyphs scaled back to pixels: they stay in the strip at every mode.
    const float sx = 640.0f / static_cast<float>(getWidth()), sy = 480.0f / static_cast<float>(getHeight());
    std::vector<std::unique_ptr<P_Text>> lines;
    for (unsigned line = 0; line < 4; ++line) {
        lines.emplace_back(newText(m_font.get()));
        lines.back()->setGlyphScale(sx, sy);
        // At a height of 768, sy is 0.625, so the second line sits at 10 units, which are 16
        // pixels.
        lines.back()->setPosition(0.0f, kLabelLineHeight * static_cast<float>(line) * sy, 0.0f);
        lines.back()->printf("%s", labelText(line, index).c_str());
        lines.back()->addTo(m_scene.get());
    }
    m_scene->render(m_camera.get(), 2, 1, 1);
    strip = capture(kLabelWidth, kLabelHeight);
    // The texts are destroyed before the scene is rendered again.
    lines.clear();
    m_camera->setViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void Element_QualityTest::savePicture(unsigned index)
{
    savePictures(index, kCorner, kCorner, 64, 64, false);
}

void Element_QualityTest::saveGamePicture(unsigned index)
{
    savePictures(index, getWidth(), getHeight(), 80, 60, true);
}

// Captures the screen, adds the label, makes the thumbnail, writes both files and enters them in
// the results. The flag chooses which of the two sets of counters and lists is filled.
void Element_QualityTest::savePictures(unsigned index, unsigned width, unsigned height, unsigned thumbnailWidth,
                                       unsigned thumbnailHeight, bool gamePicture)
{
    CQuarzelDoc* document = getActiveDocument();
    Struct_Results& results = document->project->results;
    uint32_t& count = gamePicture ? results.pictureCount2 : results.pictureCount1;
    // With the lists full the picture is dropped without an error, which keeps the writes below
    // inside the arrays.
    if (count >= Struct_Results::kMaxPictures)
        return;
    const bool onBoard = getDriver() && getDriver()->getID() == P_Driver::Direct3DOnboard;
    const std::string pictureBase = qualityBaseName(index + 1, false, onBoard);
    const std::string thumbnailBase = qualityBaseName(index + 1, true, onBoard);

    // Taken before renderLabel() draws over the screen. The thumbnail is made from this copy too,
    // so it shows the picture without the label.
    const G_Image captured = capture(width, height);
    G_Image strip(kLabelWidth, kLabelHeight);
    renderLabel(strip, index);
    G_Image picture(width, height + kLabelHeight);
    composePicture(picture, strip, captured);
    G_Image thumbnail(thumbnailWidth, thumbnailHeight);
    makeThumbnail(thumbnail, captured);

    // Created after the rendering is finished, so that archive handling is off for the writing
    // alone.
    PlainFiles plain;
    const std::string folder = File->getTempFolder();
    CQuarzelApp::writeBmp24(picture, (folder + projectPictureName(pictureBase)).c_str());
    CQuarzelApp::writeBmp24(thumbnail, (folder + projectPictureName(thumbnailBase)).c_str());
    (gamePicture ? results.pictures2 : results.pictures1)[count] = projectPictureName(pictureBase);
    (gamePicture ? results.thumbnails2 : results.thumbnails1)[count] = projectPictureName(thumbnailBase);
    (gamePicture ? document->picturesInTemp2 : document->picturesInTemp1)[count] = 1;
    // Raised after both files are written and the slot's entries are filled, so an error while
    // writing leaves the count at the finished pictures.
    ++count;
}
