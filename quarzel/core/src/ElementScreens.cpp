// The screens a run shows around its elements: the title screen with its loading bar or status
// line, the screenshot taken between frames, and the texture pre-upload behind the title.
//
// Title positions are pixels of a 640x480 title picture centred on the screen; the text works
// in a 640x480 space stretched over the screen, so positions are mapped into it and the glyphs
// scaled back to their pixel size.

#include "quarzel/BaseElement.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include "dx6/Types.h"
#include "px_core/G_Color.h"
#include "px_display/G_DisplayDriver.h"
#include "px_core/G_FColor.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Text.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"
#include "yr_core/R_Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// String id of the message shown when the caller of showTitleScreen passes none.
constexpr unsigned kLoadingMessage = 61640;
constexpr float kTitleX = 220.0f;
constexpr float kTitleY = 211.0f;
constexpr float kSettingsY = 247.0f;
constexpr float kMessageY = 283.0f;
constexpr float kProgressY = 316.0f;
constexpr float kBatchY = 355.0f;
constexpr float kCounterY = 391.0f;
constexpr float kTimeLeftY = 427.0f;
// Equals the width of columns 220 to 419, the strip showTitleScreen blacks out when no bar will be
// drawn.
constexpr float kBarPixels = 200.0f;
// The bar text's room: longer bars are cut here whatever the font.
constexpr int kMaxBarSegments = 250;
const G_Color kWhite(255, 255, 255, 255);

// The title objects live together: made with the title surface (or for one title screen) and
// freed together.
struct TitleObjects {
    std::unique_ptr<P_Scene> scene;
    std::unique_ptr<P_Camera> camera;
    std::unique_ptr<P_Font> font;
    std::unique_ptr<P_Text> text;

    // Reads the current screen size for viewport and glyph scale, so it has to run after the
    // display mode is set and again after a change of mode.
    void make()
    {
        scene.reset(newScene());
        camera.reset(newCamera());
        camera->setViewport(0.0f, 0.0f, static_cast<float>(BaseElement::getWidth()),
                            static_cast<float>(BaseElement::getHeight()));
        camera->addTo(scene.get());
        font.reset(newFont("data\\officina.tga", "data\\officina.pcx"));
        font->getMaterial().validate();
        text.reset(newText(font.get()));
        text->addTo(scene.get());
        // On a 1280x960 screen both factors are 0.5, which cancels the stretching of the 640x480
        // text space and keeps the glyphs at their own pixel size.
        text->setGlyphScale(640.0f / static_cast<float>(BaseElement::getWidth()),
                            480.0f / static_cast<float>(BaseElement::getHeight()));
        text->setColor(kWhite);
    }
    ~TitleObjects() { free(); }
    // Takes text and camera out of the scene while it still exists, then frees the text before the
    // font it was made from. Empty pointers are skipped, so a second call, such as the one from
    // the destructor, does nothing.
    void free()
    {
        if (text)
            text->remove();
        if (camera)
            camera->remove();
        text.reset();
        font.reset();
        camera.reset();
        scene.reset();
    }

    // Places the text at a position of the title picture and draws it over the frame.
    void draw(float x, float y, const char* line)
    {
        const float width = static_cast<float>(BaseElement::getWidth());
        const float height = static_cast<float>(BaseElement::getHeight());
        const float sx = 640.0f / width, sy = 480.0f / height;
        // Scales the position and adds the margin of the centred picture. On 1280x960, x 220
        // becomes 0.5 * 220 + 640 * 0.5 * 0.5 = 270, which is screen pixel 540: the margin of 320
        // plus 220.
        text->setPosition(sx * x + (width - 640.0f) * 0.5f * sx, sy * y + (height - 480.0f) * 0.5f * sy, 0.0f);
        // The line goes through "%s" so that a percent sign in a title or message is printed and
        // not taken as a format.
        text->printf("%s", line);
        // Only depth is cleared; the picture and the lines drawn earlier stay in the frame.
        scene->render(camera.get(), P_Scene::CLEAR_DEPTH, 1, 1);
    }
};

// What lasts between title screens. The surface holds a copy of the title without its changing
// part, so that part can be redrawn alone. With progressMode set the changing part is the bar,
// otherwise it is the message line.
struct TitleState {
    IDirectDrawSurface4* surface = nullptr;
    bool progressMode = false;
    TitleObjects objects;
};

// Built on first use and kept until the program ends; releaseTitleSurface empties it earlier.
TitleState& titleState()
{
    static TitleState state;
    return state;
}

// Channels are expected on a 0 to 255 scale, not 0 to 1. They are rounded and clamped: 127.6 gives
// 128 and 300 gives 255.
G_Color toColor(const G_FColor& colour)
{
    const auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return G_Color(channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a));
}

// Red, green and blue of a rectangle of the picture set to 0 (alpha kept), clipped to it.
void blackOut(G_Image& picture, unsigned left, unsigned top, unsigned right, unsigned bottom)
{
    // The right and bottom edges belong to the rectangle, so rows 316 to 331 are 16 rows.
    for (unsigned y = top; y <= bottom && y < picture.getHeight(); ++y)
        for (unsigned x = left; x <= right && x < picture.getWidth(); ++x) {
            G_Color& pixel = picture.pixel(x, y);
            pixel.r = pixel.g = pixel.b = 0;
        }
}

BaseElement::BackBufferPicture convertFor(G_DisplayDriver& display, IDirectDrawSurface4* back, const G_Image& picture)
{
    BaseElement::BackBufferPicture converted;
    // Rounded up to whole bytes: 15 bits per pixel give (15 + 7) / 8 = 2 bytes.
    converted.bytesPerPixel = (display.getBPP(back) + 7) / 8;
    converted.width = picture.getWidth();
    converted.height = picture.getHeight();
    // Rows are packed without padding, and copyCentred computes its source offsets on that basis.
    converted.bytes.resize(size_t{converted.bytesPerPixel} * converted.width * converted.height);
    display.convert(converted.bytes.data(), back, picture.getPixels(), static_cast<int>(converted.width * 4), 32,
                    converted.width, converted.height);
    return converted;
}

// The converted picture centred on the back buffer; the parts outside the surface are left out.
// A failure to reach the surface leaves the picture off the screen.
void copyCentred(G_DisplayDriver& display, IDirectDrawSurface4* back, const BaseElement::BackBufferPicture& picture)
{
    // The pixel size is taken from the picture, not the surface, so the picture must have been
    // converted for a back buffer of this same format.
    const unsigned bytes = picture.bytesPerPixel, width = picture.width, height = picture.height;
    try {
        const unsigned surfaceWidth = display.getWidth(back), surfaceHeight = display.getHeight(back);
        const int pitch = display.getModulo(back);
        auto* memory = static_cast<uint8_t*>(display.lock(back));
        if (!memory)
            return;
        // A picture smaller than the surface is moved in, a larger one is cropped equally on both
        // sides. A 640x480 picture on 800x600 starts at 80, 60; on 512x384 it is read from 64, 48.
        const unsigned toX = surfaceWidth > width ? (surfaceWidth - width) / 2 : 0;
        const unsigned toY = surfaceHeight > height ? (surfaceHeight - height) / 2 : 0;
        const unsigned fromX = width > surfaceWidth ? (width - surfaceWidth) / 2 : 0;
        const unsigned fromY = height > surfaceHeight ? (height - surfaceHeight) / 2 : 0;
        const unsigned columns = std::min(width, surfaceWidth), rows = std::min(height, surfaceHeight);
        // Copied row by row because the surface's pitch may be wider than the visible row.
        for (unsigned row = 0; row < rows; ++row)
            std::memcpy(memory + (toY + row) * static_cast<size_t>(pitch) + size_t{toX} * bytes,
                        picture.bytes.data() + ((fromY + row) * size_t{width} + fromX) * bytes, size_t{columns} * bytes);
        display.unlock(back);
    } catch (R_Exception*) {
    }
}

// The title code uses device, driver and back buffer without further checks, so each public entry
// point that draws from scratch asks here first.
bool canDrawTitles()
{
    return BaseElement::getDevice() && BaseElement::getDriver() && BaseElement::getD3DDevice() &&
           BaseElement::getBackBuffer() && BaseElement::getDisplayDriver();
}

}  // namespace

// Gives an empty picture when nothing can be drawn, and copyPictureCentred ignores empty ones, so
// callers can chain the two without a check. The result fits the present back buffer format only
// and has to be made again after a change of colour depth.
BaseElement::BackBufferPicture BaseElement::convertForBackBuffer(const G_Image& picture)
{
    return canDrawTitles() ? convertFor(*getDisplayDriver(), getBackBuffer(), picture) : BackBufferPicture{};
}

void BaseElement::copyPictureCentred(const BackBufferPicture& picture)
{
    if (canDrawTitles() && !picture.bytes.empty())
        copyCentred(*getDisplayDriver(), getBackBuffer(), picture);
}

// Builds the title in the back buffer: picture, labels, then message, and swaps it onto the
// screen. If createTitleSurface was called before, a copy is stored on the way for
// showLoadingProgress or showStatusText; without it the title is shown once and cannot be updated.
void BaseElement::showTitleScreen(const char* pictureFile, const char* title, const char* message,
                                  const G_FColor& colour)
{
    if (!canDrawTitles())
        return;
    P_Driver* driver = getDriver();
    // Done even with title screens turned off, so the back buffer is cleared to black in either
    // case.
    driver->clearScreenBuffers(G_Color(0, 0, 0, 255));
    if (!getTitleScreens())
        return;

    TitleState& state = titleState();
    G_Image picture(pictureFile);
    // The strip for the loading bar stays in the picture only when a bar is going to be drawn
    // there.
    if (!(state.surface && state.progressMode))
        blackOut(picture, 220, 316, 419, 331);
    // Outside a batch run there is no counter to show, so its area of the picture is blacked out
    // as well.
    if (!batchCounterLabel())
        blackOut(picture, 50, 348, 209, 369);
    G_DisplayDriver& display = *getDisplayDriver();
    IDirectDrawSurface4* back = getBackBuffer();
    copyCentred(display, back, convertFor(display, back, picture));

    // Made for this one call, because the shared objects exist only while there is a title
    // surface.
    TitleObjects objects;
    objects.make();
    objects.draw(kTitleX, kTitleY, title ? title : "");
    objects.draw(kTitleX, kSettingsY, settingsLabel());
    if (const char* batchCounter = batchCounterLabel())
        objects.draw(kTitleX, kBatchY, batchCounter);
    objects.draw(kTitleX, kCounterY, testCounterLabel());
    objects.draw(kTitleX, kTimeLeftY, remainingTimeLabel());

    // In status mode the copy is taken before the message is drawn, so showStatusText can put
    // another message in its place.
    if (state.surface && !state.progressMode)
        display.blit(state.surface, back, 0);
    // The caller's colour applies only to the caller's message; the default loading message is
    // white.
    objects.text->setColor(message ? toColor(colour) : kWhite);
    objects.draw(kTitleX, kMessageY, message ? message : CQuarzelApp::loadString(kLoadingMessage));
    objects.text->setColor(kWhite);
    // In progress mode the message does not change while the bar grows, so the copy is taken with
    // the message in it.
    if (state.surface && state.progressMode)
        display.blit(state.surface, back, 0);

    driver->swapScreen();
    // Restarted once the title is visible; waitTitleTime measures from this moment.
    getTimer().reset();
}

// Call it before showTitleScreen, which fills the surface. While a surface exists further calls do
// nothing, even with another mode, so changing the mode takes a releaseTitleSurface first.
void BaseElement::createTitleSurface(bool progressMode)
{
    TitleState& state = titleState();
    if (state.surface || !getDisplayDriver())
        return;
    state.progressMode = progressMode;
    state.surface = getDisplayDriver()->allocate(getWidth(), getHeight(), 0, "Title screen");
    state.objects.make();
}

// Afterwards showLoadingProgress and showStatusText return at once, because both test the surface.
// Calling it with no surface is harmless.
void BaseElement::releaseTitleSurface()
{
    TitleState& state = titleState();
    state.progressMode = false;
    if (state.surface && getDisplayDriver())
        getDisplayDriver()->free(state.surface);
    state.surface = nullptr;
    state.objects.free();
}

// Restores the stored title in the back buffer and draws the whole bar anew, so the result does
// not depend on what the swap left in that buffer.
void BaseElement::showLoadingProgress(float fraction)
{
    TitleState& state = titleState();
    if (!state.surface || !getTitleScreens() || !getDisplayDriver())
        return;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const float sx = 640.0f / static_cast<float>(getWidth());
    // The backtick is the glyph the bar is made of. If it measures 4 units on a 640 pixel wide
    // screen, half the progress gives 200 / 4 * 1 * 0.5 = 25 glyphs.
    const float segment = state.objects.text->getViewportSize("`").x;
    // A font without a bar glyph draws no bar; the bar never outgrows its text.
    const int segments = segment > 0.0f ? std::clamp(static_cast<int>(kBarPixels / segment * sx * fraction), 0, kMaxBarSegments) : 0;
    getDisplayDriver()->blit(getBackBuffer(), state.surface, 0);
    state.objects.draw(kTitleX, kProgressY, std::string(static_cast<size_t>(segments), '`').c_str());
    getDriver()->swapScreen();
}

// Belongs with a surface created with progressMode false: in the other mode the stored title
// already has a message at this position and the new text would be drawn over it.
void BaseElement::showStatusText(const char* text, const G_FColor& colour)
{
    TitleState& state = titleState();
    if (!state.surface || !getTitleScreens() || !getDisplayDriver())
        return;
    getDisplayDriver()->blit(getBackBuffer(), state.surface, 0);
    state.objects.text->setColor(toColor(colour));
    state.objects.draw(kTitleX, kMessageY, text ? text : "");
    // The text object is shared with showLoadingProgress, which sets no colour and relies on
    // white.
    state.objects.text->setColor(kWhite);
    getDriver()->swapScreen();
}

// Time spent loading since the title appeared counts: with 5 seconds asked for and 3 already gone
// it waits 2. The loop polls the timer without giving up the processor.
void BaseElement::waitTitleTime(float seconds)
{
    if (!getTitleScreens())
        return;
    while (getTimer().getAge() < seconds) {
    }
}

// Describes the mode actually in use; only the optimization comes from the document. The text sits
// in a static buffer, as in the other label methods, so the next call overwrites it.
const char* BaseElement::settingsLabel()
{
    static char label[256];
    const int buffers = getFrameBufferCount();
    const char* bufferCode = buffers == 1 ? "SB" : buffers == 2 ? "DB" : buffers == 3 ? "TB" : "";
    const CQuarzelDoc* document = getActiveDocument();
    const char* optimization =
        document ? CQuarzelApp::optimizationName(document->project->templateFile.settings.cpuOptimization) : "";
    std::snprintf(label, sizeof label, "%ux%ux%u Z%u %s %s", getWidth(), getHeight(), getColorDepth(),
                  getZBufferFormat() ? getZBufferFormat()->getDepth() : 0u, bufferCode, optimization);
    return label;
}

// Null means that no batch is running, and showTitleScreen uses that as its test for the counter
// area too.
const char* BaseElement::batchCounterLabel()
{
    static char label[64];
    const CQuarzelApp* app = quarzelApp();
    const CQuarzelDoc* document = getActiveDocument();
    if (!app || !document || app->runState != CQuarzelApp::BatchRun)
        return nullptr;
    // The run in progress is not yet in runsSaved: with 2 saved out of 12 the label reads "3 of
    // 12".
    std::snprintf(label, sizeof label, "%u of %u", document->runsSaved + 1, document->totalCombinations);
    return label;
}

const char* BaseElement::testCounterLabel()
{
    static char label[64];
    CQuarzelApp* app = quarzelApp();
    const CQuarzelDoc* document = getActiveDocument();
    unsigned before = 0, selected = 0;
    if (app && document) {
        const Struct_Template& settings = document->project->templateFile.settings;
        // Limited to the number of tests the settings can hold; without a document both numbers
        // are 0.
        selected = std::min<uint32_t>(settings.selectedCount, Struct_Template::kMaxSelectedTests);
        for (BaseElement* e = app->nextSelectedElement(nullptr); e && e != this; e = app->nextSelectedElement(e))
            ++before;
    }
    std::snprintf(label, sizeof label, "%u of %u", before, selected);
    return label;
}

// Adds up the estimates of the selected elements for the rest of this run and for the batch runs
// still to come.
const char* BaseElement::remainingTimeLabel()
{
    static char label[256];
    CQuarzelDoc* document = getActiveDocument();
    CQuarzelApp* app = quarzelApp();
    if (!document || !app) {
        label[0] = '\0';
        return label;
    }
    const Struct_Template& settings = document->project->templateFile.settings;
    if (settings.benchmarkLooping == 1) {
        std::snprintf(label, sizeof label, "Looping infinitely");
        return label;
    }
    // Counts the current run: with 12 combinations and 9 saved, 3 runs are left.
    unsigned runs = 1;
    if (app->runState == CQuarzelApp::BatchRun)
        runs = document->totalCombinations - document->runsSaved;
    float sum = 0.0f;
    bool reached = false;
    for (BaseElement* e = app->nextSelectedElement(nullptr); e; e = app->nextSelectedElement(e)) {
        reached = reached || e == this;
        float seconds = e->getEstimatedSeconds();
        // With title screens off each estimate loses a second before the repeats are applied: 30
        // seconds repeated 3 times count as 87.
        if (settings.titleScreensOff == 1)
            seconds -= 1.0f;
        const float t = static_cast<float>(settings.repeatCount) * seconds;
        // Elements ahead of this one are done in the current run and count only for later ones.
        // With 3 runs left and two 45 second tests, the second one showing, the sum is 45 * 2 + 45
        // * 3 = 225 seconds.
        sum += t * static_cast<float>(reached ? runs : runs - 1);
    }
    // One sixtieth, used twice: seconds to minutes, then minutes to hours.
    constexpr float k = 0.016666668f;
    const double exactMinutes = static_cast<double>(sum) * k;
    const float minutesTotal = static_cast<float>(exactMinutes);
    const float hours = std::floor(static_cast<float>(exactMinutes * k));
    // Rounded up so that a started minute counts: 4000 seconds are 66.7 minutes, shown as "1h
    // 7min".
    const float minutes = std::ceil(minutesTotal - hours * 60.0f);
    std::snprintf(label, sizeof label, "%uh %umin", static_cast<unsigned>(hours), static_cast<unsigned>(minutes));
    return label;
}

void BaseElement::saveScreenshot()
{
    P_Driver* driver = getDriver();
    if (!driver)
        return;
    const std::string name = File->tmpName("shot%04i.bmp");
    G_Image image(getWidth(), getHeight());
    // Covers the whole frame and matches the image's size.
    RECT all{0, 0, static_cast<int32_t>(getWidth()), static_cast<int32_t>(getHeight())};
    driver->getScreenShot(&image, all);
    CQuarzelApp::writeBmp24(image, name.c_str());
}

namespace {

// A material the pre-upload draws: textured, with every texture there.
bool fullyMapped(const P_Material& material)
{
    if (material.getTextureLayerCount() == 0)
        return false;
    for (int layer = 0; layer < material.getTextureLayerCount(); ++layer)
        if (!material.getTexture(layer))
            return false;
    return true;
}

}  // namespace

// Draws each fully textured material once in a throwaway scene, so that its textures are loaded
// before the test needs them. It is only a preparation: an exception ends it quietly and the run
// goes on.
void BaseElement::preuploadTextures()
{
    P_Driver* driver = getDriver();
    if (!driver || !P_Map::getFirstMap())
        return;
    R_Timer timer;
    timer.reset();
    // Declared outside the try block so that the clean-up at the end reaches whatever was created
    // before an exception.
    std::unique_ptr<P_Scene> scene;
    std::unique_ptr<P_Camera> camera;
    std::unique_ptr<P_Mesh> object;
    try {
        scene.reset(newScene());
        scene->setAmbientLight(G_FColor(128.0f, 255.0f, 96.0f, 255.0f));
        camera.reset(newCamera());
        // Two units from the origin, where all the vertices lie; that distance falls between the
        // front plane at 0.1 and the back plane at 200.
        camera->setPosition(0.0f, 0.0f, -2.0f);
        camera->setViewport(0.0f, 0.0f, 640.0f, 480.0f);
        // Radians, a quarter of pi or 45 degrees.
        camera->setFOV(0.7853982f);
        camera->setFrontPlane(0.1f);
        camera->setBackPlane(200.0f);
        camera->addTo(scene.get());

        std::vector<P_Material*> materials;
        for (P_Material* m = P_Material::getFirstMaterial(); m; m = P_Material::getNextMaterial(m))
            if (fullyMapped(*m))
                materials.push_back(m);
        P_Driver* initialized = P_Driver::m_initializedDriver ? P_Driver::m_initializedDriver : driver;
        Sys->verbose("PREUPLOADTEXTURES: Total Texture Memory = %u\n", initialized->DRV_getTotalTextureMemory());
        Sys->verbose("PREUPLOADTEXTURES: Available Texture Memory = %u\n", initialized->DRV_getAvailableTextureMemory());
        Sys->verbose("PREUPLOADTEXTURES: Total material count = %u\n", static_cast<unsigned>(materials.size()));

        // One vertex and one triangle with all its corners on it per material: nothing shows,
        // but drawing it binds the material's textures.
        object.reset(newOrThrow<P_Mesh>());
        object->setName("Texture preuploader");
        P_VertexBuffer& vertices = object->getSourceData()->getVertexBuffer();
        for (P_Material* material : materials) {
            const int vertex = object->allocateVertex(1);
            vertices.getVertexStructure(vertex).position = M_Vector3Template<float>(0.0f, 0.0f, 0.0f);
            vertices.setMaterial(vertex, material);
            // Each coordinate set of the material gets a value, so no layer is drawn with unset
            // coordinates.
            for (int set = 0; set < material->getCoordinateSetCount(); ++set)
                vertices.setUV(vertex, set, P_VertexBuffer::UV(0.0f, 0.0f));
            P_PolygonBuffer::Polygon* polygon = object->allocatePolygon(3, material, 1);
            polygon->vertices[0] = polygon->vertices[1] = polygon->vertices[2] = vertex;
        }
        object->getSourceData()->freeLocalMappings();
        // Has to follow the loop, since the volumes are computed from the vertices placed there.
        object->calculateBoundingVolumes();
        object->addTo(scene.get());

        Sys->verbose("PREUPLOADTEXTURES: Initialization took %f seconds\n", timer.getAge());
        timer.reset();
        // Nothing is cleared and no swap follows, so the title on the screen stays.
        scene->render(camera.get(), P_Scene::CLEAR_NONE, 1, 1);
        Sys->verbose("PREUPLOADTEXTURES: Rendering took %f seconds\n", timer.getAge());
        Sys->verbose("PREUPLOADTEXTURES: Available Texture Memory = %u\n\n",
                     initialized->DRV_getAvailableTextureMemory());
    } catch (R_Exception*) {
    }
    // Mesh and camera leave the scene here, while it still exists; the smart pointers free all
    // three on return.
    if (object)
        object->remove();
    if (camera)
        camera->remove();
}
