/*
 * Measures triangle throughput by covering the screen with a grid of small cells, two triangles
 * per cell, drawn through Direct3D either as triangle lists or as indexed strips. build() fixes
 * the grid and its screen-space vertices, restart() puts the device into the needed state, and
 * step() then recolours the vertices on the CPU and times the drawing alone. Vertex positions stay
 * as build() left them, and both animations recompute colour and texture coordinates from them.
 * The rates gathered by step() end in computeResult(), which averages the largest group of similar
 * ones.
 */
#include "quarzel_tests/Element_NPixel.h"

#include "quarzel_tests/DirectXErrorName.h"
#include "quarzel_tests/TestScenes.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "dx6/Direct3D.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_DriverMap.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// One row of the size table. A cell is cut along its diagonal, so a 10 x 10 cell gives triangles
// of 50 pixels, 25 x 20 gives 250 and 50 x 40 gives 1000.
struct GridSize {
    unsigned cellWidth, cellHeight;
    const char* code;
    unsigned titleList, titleStrips, name;
    const char* picture;
};

// Row order matters twice: the test variant is the index into this table, and kPlasmaSizes splits
// it by position. A row inserted near the top moves another size from the plasma to the lenses.
const GridSize kSizes[Element_NPixel::SIZE_COUNT] = {
    {3, 3, "6P", 61537, 61538, 61482, "data\\npixel\\back.jpg"},
    {5, 8, "25P", 61539, 61540, 61483, "data\\npixel\\back.jpg"},
    {10, 10, "50P", 61541, 61542, 61484, "data\\npixel\\back.jpg"},
    {25, 20, "250P", 61543, 61544, 61485, "data\\npixel\\ball1.jpg"},
    {50, 40, "1000P", 61555, 61556, 61486, "data\\npixel\\ball1.jpg"},
};
constexpr unsigned kSuffixIndividual = 61487;
constexpr unsigned kSuffixStrips = 61488;
constexpr const char* kPlasmaPicture = "data\\npixel\\map1.jpg";
constexpr unsigned kPlasmaPictureSide = 256;
constexpr unsigned kPlasmaSizes = 3;  // sizes below this run the plasma, the others the lenses
// The vertices are already screen coordinates and layOutGrid() keeps them inside the screen while
// the texture detail is at most 1, so Direct3D is told to skip clipping.
constexpr DWORD kDrawFlags = D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS;

// The plasma's phases run on for the whole program: every plasma test continues where the last
// one stopped.
float g_plasmaPhases[4] = {5.0f, 5.0f, 0.0f, 0.0f};

// The leading values 0, 2.09 and 4.18 lie a third of a turn apart in radians, which spreads the
// three balls around their paths. build() copies this table, so a new build starts from these
// values, unlike the plasma phases.
const Element_NPixel::stBall kBalls[3] = {
    {0.0f, 0.0f, 1.8f, 1.8f, 0.3f, 0.3f, 0.5f, 0.5f, 0.28f, 0.0f, 0.45f, 0.0f},
    {2.09f, 2.09f, 1.8f, 1.8f, 0.3f, 0.3f, 0.5f, 0.5f, 0.28f, 0.45f, 0.45f, 0.0f},
    {4.18f, 4.18f, 1.8f, 1.8f, 0.3f, 0.3f, 0.5f, 0.5f, 0.28f, 0.45f, 0.0f, 0.0f},
};

// An index outside the table is pulled to the nearest row: -1 gives the 3 x 3 cells and 99 the 50
// x 40 cells.
const GridSize& sizeOf(int index)
{
    return kSizes[std::clamp(index, 0, static_cast<int>(Element_NPixel::SIZE_COUNT) - 1)];
}

// Packs a colour as alpha, red, green, blue from the top byte down. The parts are not masked, so
// they must be 255 at most or they spill into the neighbouring byte. opaque(255, 128, 0) gives
// 0xFFFF8000.
uint32_t opaque(unsigned red, unsigned green, unsigned blue)
{
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace

Element_NPixel::Element_NPixel()
{
    m_testVariant = 1;
    setSamplePeriod(6.0f);
}

Element_NPixel::~Element_NPixel()
{
    freeScene();
}

// The text is built in a member buffer, so the returned pointer shows new text after the next call
// and dies with the object. Both loaded strings must stay valid until snprintf has read them.
const char* Element_NPixel::getName() const
{
    std::snprintf(m_name, sizeof m_name, "%s%s", CQuarzelApp::loadString(sizeOf(m_testVariant).name),
                  CQuarzelApp::loadString(m_strips ? kSuffixStrips : kSuffixIndividual));
    return m_name;
}

const char* Element_NPixel::getCode() const
{
    std::snprintf(m_code, sizeof m_code, "%s%s", sizeOf(m_testVariant).code, m_strips ? "/S" : "/I");
    return m_code;
}

// Fits whole cells into the screen and centres them. For 640 x 480, detail 1 and 10 x 10 cells:
// 639 / 10 gives 63 columns, 479 / 10 gives 47 rows, cut to 46. That makes 92 triangle rows and a
// grid of 630 x 460 pixels at left 4, top 9.
void Element_NPixel::layOutGrid()
{
    const GridSize& size = sizeOf(m_testVariant);
    m_cellWidth = size.cellWidth;
    m_cellHeight = size.cellHeight;
    const float detail = getTextureDetail();
    const unsigned width = getWidth(), height = getHeight();
    m_columns = static_cast<unsigned>(static_cast<float>(width - 1) * detail / static_cast<float>(m_cellWidth));
    unsigned cellRows = static_cast<unsigned>(static_cast<float>(height - 1) * detail / static_cast<float>(m_cellHeight));
    // Makes the number of cell rows even by dropping the last one when it is odd, so 47 becomes
    // 46.
    cellRows -= cellRows & 1;
    m_triangleRows = 2 * cellRows;
    m_gridWidth = m_columns * m_cellWidth;
    m_gridHeight = cellRows * m_cellHeight;
    // A grid of 630 pixels has corners on 631 positions, hence the extra 1. The arithmetic is
    // unsigned, so the grid must be smaller than the screen or the margin wraps to a huge number.
    m_gridLeft = (width - m_gridWidth - 1) / 2;
    m_gridTop = (height - m_gridHeight - 1) / 2;
}

// Writes three separate vertices per triangle, with no sharing between neighbours. The 63 x 92
// grid above needs 17388 of them. Their order, row by row and three at a time, is what lets
// drawGrid() cut the array into batches.
void Element_NPixel::buildListVertices()
{
    // Depth 1 with the LESSEQUAL test set in setUpDevice() lets a frame pass over the previous
    // one, although the depth buffer is not cleared between later frames.
    m_vertices.assign(size_t{3} * m_columns * m_triangleRows, DeviceVertex{0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, 0, 0});
    const float cw = static_cast<float>(m_cellWidth), ch = static_cast<float>(m_cellHeight);
    size_t v = 0;
    float y = static_cast<float>(m_gridTop);
    for (unsigned r = 0; r < m_triangleRows; ++r) {
        float x = static_cast<float>(m_gridLeft);
        for (unsigned c = 0; c < m_columns; ++c) {
            // The upper-left half of a cell, then the lower-right half in the next row.
            const float corners[2][3][2] = {{{x, y}, {x + cw, y}, {x, y + ch}},
                                            {{x + cw, y}, {x, y + ch}, {x + cw, y + ch}}};
            for (const auto& corner : corners[r & 1]) {
                m_vertices[v].x = corner[0];
                m_vertices[v].y = corner[1];
                ++v;
            }
            x += cw;
        }
        // Two triangle rows share one row of cells, so y moves on after the odd row.
        if (r & 1)
            y += ch;
    }
}

// Stores the shared cell corners once, one line more than there are cell rows and one corner more
// than there are columns. For 63 columns and 46 cell rows that is 47 x 64 = 3008 vertices instead
// of 17388. drawGrid() relies on this line-by-line order.
void Element_NPixel::buildStripVertices()
{
    const unsigned lattice = m_triangleRows / 2 + 1;
    m_stripLength = m_columns + 1;
    m_vertices.assign(size_t{lattice} * m_stripLength, DeviceVertex{0, 0, 1.0f, 1.0f, 0xFFFFFFFFu, 0, 0, 0});
    for (unsigned r = 0; r < lattice; ++r)
        for (unsigned c = 0; c < m_stripLength; ++c) {
            DeviceVertex& vertex = m_vertices[size_t{r} * m_stripLength + c];
            vertex.x = static_cast<float>(m_gridLeft + c * m_cellWidth);
            vertex.y = static_cast<float>(m_gridTop + r * m_cellHeight);
        }
    // Room for one strip, two indices per corner column; drawGrid() uses the same array for strip
    // after strip.
    m_indices.assign(size_t{2} * m_stripLength, 0);
}

// Loads the resources and creates the geometry. layOutGrid() has to come before the vertex
// builders, which read its columns, rows and margins, and the map has to exist before the material
// and setUpDevice() take it.
void Element_NPixel::build()
{
    const GridSize& size = sizeOf(m_testVariant);
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(m_strips ? size.titleStrips : size.titleList), nullptr,
                    kTitleWhite);
    if (!device())
        R_raise("The polygon test draws on a Direct3D device; the chosen driver has none");
    layOutGrid();
    makeScene(1.3962634f, 1.0f, 1000.0f);
    m_camera->setPosition(0.0f, 0.0f, -20.0f);

    m_map.reset(newOrThrow<P_Map>(size.picture, nullptr));
    m_map->setMipLevelCount(1);
    m_map->setBitsPerTexel(getTextureColorMode());
    m_map->addToTextureMemory();
    m_map->validate();
    m_material.reset(newOrThrow<P_Material>());
    m_material->init(1, 1, 0);
    m_material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_BILINEAR, getTextureColorMode(), 0);
    m_material->setTexture(0, m_map.get());
    m_material->validate();

    m_plasma.assign(size_t{PLASMA_SIDE} * PLASMA_SIDE, G_Color());
    m_plasmaSource.reset(newOrThrow<G_Image>(kPlasmaPicture));
    // animatePlasma() starts its two windows at 86 and 81 at most across and 88 and 105 at most
    // down. With a plasma side of 128 the furthest pixel read is 105 + 127 = 232, so a 256-pixel
    // picture covers them.
    if (m_plasmaSource->getWidth() < kPlasmaPictureSide || m_plasmaSource->getHeight() < kPlasmaPictureSide)
        R_raise("%s is %u x %u pixels; the plasma needs at least %u x %u", kPlasmaPicture, m_plasmaSource->getWidth(),
                m_plasmaSource->getHeight(), kPlasmaPictureSide, kPlasmaPictureSide);
    if (m_strips)
        buildStripVertices();
    else
        buildListVertices();
    for (DeviceVertex& vertex : m_vertices) {
        vertex.tu = (vertex.x - static_cast<float>(m_gridLeft)) / static_cast<float>(m_gridWidth);
        vertex.tv = (vertex.y - static_cast<float>(m_gridTop)) / static_cast<float>(m_gridHeight);
    }
    m_balls.assign(std::begin(kBalls), std::end(kBalls));
}

// Needs the map from build(). The states are written out in full so that the measurement does not
// depend on what earlier drawing left in the device.
void Element_NPixel::setUpDevice()
{
    IDirect3DDevice3* d3d = device();
    P_DriverMap* driverMap = m_map->getDriverMap();
    d3d->SetTexture(0, driverMap ? driverMap->getDeviceTexture(0) : nullptr);
    // Texture and vertex colour are multiplied, which is how the animated colours become visible:
    // a black vertex darkens the texture to black, a white one leaves it unchanged.
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP}, {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},     {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},                         {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},          {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_MONOENABLE, 0},                    {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_LASTPIXEL, 0},                     {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR},     {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},          {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0},              {D3DRENDERSTATE_FOGENABLE, 0},
        {D3DRENDERSTATE_SPECULARENABLE, 0},                {D3DRENDERSTATE_SUBPIXEL, 0},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
    };
    for (const auto& [state, value] : states)
        d3d->SetRenderState(state, value);
    DWORD passes = 0;
    d3d->ValidateDevice(&passes);  // only a driver's hint; the test draws either way
}

void Element_NPixel::restart()
{
    setUpDevice();
    rewindMeasurement();
    setPolygonRate(0.0f);
}

// Also runs from the destructor, possibly on a test that was never built, so it asks for the
// device only when a map exists. The material goes before the map because it was given a plain
// pointer to it.
void Element_NPixel::freeScene()
{
    // The map's texture goes: the device must not keep it bound.
    if (IDirect3DDevice3* d3d = m_map ? device() : nullptr)
        d3d->SetTexture(0, nullptr);
    m_material.reset();
    m_map.reset();
    m_vertices = {};
    m_indices = {};
    m_plasma = {};
    m_plasmaSource.reset();
    m_balls.clear();
}

// Adds two drifting windows of the source picture to a fading copy of the last plasma, then
// colours the vertices from the result. The phases advance by a fixed amount per call, so the
// motion follows the frame rate rather than the clock.
void Element_NPixel::animatePlasma()
{
    float& a = g_plasmaPhases[0];
    float& b = g_plasmaPhases[1];
    float& c = g_plasmaPhases[2];
    float& d = g_plasmaPhases[3];
    a += 0.13f;
    b += 0.1f;
    c += 0.11f;
    d += 0.14f;
    // Offsets are picked so that they stay positive before the unsigned cast: x1 runs from 42 to
    // 86, y1 from 40 to 88, x2 from 29 to 81 and y2 from 55 to 105.
    const unsigned x1 = static_cast<unsigned>(64.0f + 22.0f * std::sin(a));
    const unsigned y1 = static_cast<unsigned>(64.0f + 24.0f * std::cos(b));
    const unsigned x2 = static_cast<unsigned>(55.0f + 26.0f * std::sin(c));
    const unsigned y2 = static_cast<unsigned>(80.0f + 25.0f * std::cos(d));
    auto mix = [](uint8_t p, uint8_t q, uint8_t old) {
        // The weights add up to more than 1, so bright areas can pass the byte range: 255, 255 and
        // an old 255 give 153 + 127.5 = 280.5. The clamp brings that to 255 before the cast, which
        // could not represent it.
        const float value = (static_cast<float>(p) + static_cast<float>(q)) * 0.3f + static_cast<float>(old) * 0.5f;
        return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
    };
    for (unsigned j = 0; j < PLASMA_SIDE; ++j)
        for (unsigned i = 0; i < PLASMA_SIDE; ++i) {
            const G_Color& p = m_plasmaSource->pixel(x1 + i, y1 + j);
            const G_Color& q = m_plasmaSource->pixel(x2 + i, y2 + j);
            G_Color& cell = m_plasma[size_t{j} * PLASMA_SIDE + i];
            cell.r = mix(p.r, q.r, cell.r);
            cell.g = mix(p.g, q.g, cell.g);
            cell.b = mix(p.b, q.b, cell.b);
        }

    const float left = static_cast<float>(m_gridLeft), top = static_cast<float>(m_gridTop);
    const float width = static_cast<float>(m_gridWidth), height = static_cast<float>(m_gridHeight);
    for (DeviceVertex& vertex : m_vertices) {
        const float u = (vertex.x - left) / width, v = (vertex.y - top) / height;
        // Maps the grid's 0 to 1 onto plasma cells 0 to 127, so the right and bottom edges still
        // fall inside the array. The middle, 0.5, gives 63.5 and rounds to 64.
        const long column = std::lround(u * 127.0f), row = std::lround(v * 127.0f);
        const G_Color& colour = m_plasma[static_cast<size_t>(row) * PLASMA_SIDE + static_cast<size_t>(column)];
        vertex.diffuse = opaque(colour.r, colour.g, colour.b);
        // Bright plasma shifts the texture by up to one cell.
        const float k = static_cast<float>(colour.r + colour.g + colour.b) * 0.0013071896f;
        vertex.tu = u + k / static_cast<float>(m_cellWidth);
        vertex.tv = v + k / static_cast<float>(m_cellHeight);
    }
}

// Moves the balls by elapsed time and treats them as lenses that pull texture coordinates toward
// their centres and light the vertices under them. A vertex outside all of them ends up black.
void Element_NPixel::animateBalls()
{
    for (stBall& ball : m_balls) {
        ball.angleX += ball.speedX * m_frameDelta;
        ball.angleY += ball.speedY * m_frameDelta;
    }
    const float left = static_cast<float>(m_gridLeft), top = static_cast<float>(m_gridTop);
    const float width = static_cast<float>(m_gridWidth), height = static_cast<float>(m_gridHeight);
    for (DeviceVertex& vertex : m_vertices) {
        float u = (vertex.x - left) / width, v = (vertex.y - top) / height;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        for (const stBall& ball : m_balls) {
            const float cx = ball.centreX + std::sin(ball.angleX) * ball.swingX;
            const float cy = ball.centreY + std::cos(ball.angleY) * ball.swingY;
            const float d = M_fastSqrt((cx - u) * (cx - u) + (cy - v) * (cy - v));
            // f falls from 1 at the centre to 0 at the rim. With radius 0.28 and distance 0.14 it
            // is 0.5: the coordinate moves halfway to the centre, and a tint of 0.45 adds 0.5 *
            // 0.45 + 0.5 = 0.725 to that colour.
            const float f = 1.0f - d / ball.radius;
            if (d <= ball.radius && f > 0.0f) {
                // The shifted coordinate is what the next ball measures its distance from, so the
                // order of the balls affects the picture where they overlap.
                u += (cx - u) * f;
                v += (cy - v) * f;
                red += f * ball.tintRed + f;
                green += f * ball.tintGreen + f;
                blue += f * ball.tintBlue + f;
            }
        }
        // Overlapping or tinted balls can sum to more than 1; clamping first keeps the level
        // within the byte that opaque() expects.
        auto level = [](float sum) { return static_cast<unsigned>(std::clamp(sum, 0.0f, 1.0f) * 255.0f); };
        vertex.diffuse = opaque(level(red), level(green), level(blue));
        vertex.tu = u;
        vertex.tv = v;
    }
}

// Repeats a draw at once while the device reports that it is still busy, up to a fixed number of
// retries. Other errors return immediately, and so does the busy code itself when the retries run
// out.
template <class Draw>
HRESULT Element_NPixel::drawPatiently(Draw&& draw)
{
    HRESULT result = draw();
    for (unsigned retry = 0; result == DDERR_WASSTILLDRAWING && retry < STILL_DRAWING_RETRIES; ++retry)
        result = draw();
    return result;
}

// Draws the whole grid and reports whether all calls succeeded. A failure is logged and the
// remaining batches are still sent. m_lastDrawCalls counts batches, not retries.
bool Element_NPixel::drawGrid()
{
    IDirect3DDevice3* d3d = device();
    bool allDrawn = true;
    m_lastDrawCalls = 0;
    if (!m_strips) {
        const size_t count = m_vertices.size();
        for (size_t done = 0; done < count;) {
            // A batch must end on a whole triangle, so MAX_LIST_VERTICES has to be a multiple of
            // three; the last batch takes what is left.
            const DWORD n = static_cast<DWORD>(std::min<size_t>(count - done, MAX_LIST_VERTICES));
            const HRESULT result = drawPatiently(
                [&] { return d3d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, &m_vertices[done], n, kDrawFlags); });
            ++m_lastDrawCalls;
            if (FAILED(result)) {
                Sys->verbose("DrawPrimitive: %s\n", directXErrorName(result));
                allDrawn = false;
            }
            done += n;
        }
        return allDrawn;
    }
    const unsigned cellRows = m_triangleRows / 2;
    const DWORD count = 2 * m_stripLength;
    for (unsigned s = 0; s < cellRows; ++s) {
        for (unsigned j = 0; j < m_stripLength; ++j) {
            // The indices zigzag between the upper and lower corner lines. With 64 corners they
            // run 0, 64, 1, 65 up to 63, 127, and 128 indices make 126 triangles, two for each of
            // 63 columns. They are relative to the strip's first vertex, so they are the same for
            // all strips and stay small enough for 16 bits.
            m_indices[2 * j] = static_cast<uint16_t>(j);
            m_indices[2 * j + 1] = static_cast<uint16_t>(j + m_stripLength);
        }
        const HRESULT result = drawPatiently([&] {
            return d3d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX,
                                                &m_vertices[size_t{s} * m_stripLength], count, m_indices.data(), count,
                                                kDrawFlags);
        });
        ++m_lastDrawCalls;
        if (FAILED(result)) {
            Sys->verbose("DrawIndexedPrimitive: %s\n", directXErrorName(result));
            allDrawn = false;
        }
    }
    return allDrawn;
}

// Runs one frame and returns true once the run has been closed. The animation happens before
// timedFrame(), so its CPU cost is outside the measured draw.
bool Element_NPixel::step()
{
    if (closeRunWhenDue())
        return true;
    // After three frames the scene is no longer rendered for clearing, because the grid covers the
    // same pixels again.
    if (m_frameIndex < 3)
        m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    if (m_testVariant < static_cast<int>(kPlasmaSizes))
        animatePlasma();
    else
        animateBalls();
    IDirect3DDevice3* d3d = device();
    bool drawn = true;
    const std::optional<double> duration = timedFrame([&] {
        d3d->BeginScene();
        drawn = drawGrid();
        d3d->EndScene();
    });
    // A frame with a failed draw drew fewer triangles than it counts: it gives no sample.
    if (duration && drawn && *duration > 0.0)
        m_frameTimes.append(static_cast<double>(getTrianglesPerFrame()) / *duration);
    ++m_frameIndex;
    return false;
}

// Finds the sample with the most others within 10 percent of it and returns that group's mean, so
// stray slow frames do not pull the result down. For 100, 105, 98 and 50 the window around 100 is
// 90 to 110, and the mean of the first three is 101. A tie keeps the earlier group, and an empty
// list gives 0.
double Element_NPixel::clusterMeanRate(const R_DLList<double>& samples)
{
    const double tolerance = static_cast<double>(0.1f);
    unsigned bestSize = 0;
    double bestMean = 0.0;
    for (const double s : samples) {
        unsigned size = 0;
        double sum = 0.0;
        for (const double t : samples)
            if (s - s * tolerance <= t && t <= s * tolerance + s) {
                ++size;
                sum += t;
            }
        if (size > bestSize) {
            bestSize = size;
            bestMean = sum / size;
        }
    }
    return bestMean;
}

void Element_NPixel::computeResult()
{
    setPolygonRate(static_cast<float>(clusterMeanRate(m_frameTimes)));
}
