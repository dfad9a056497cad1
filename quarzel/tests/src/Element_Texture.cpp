/*
 * Measures how fast a scene draws when its textures fill a chosen amount of memory, from 2 MB to
 * 32 MB by test variant. build picks the amount, works out how many textures fit in it, and has
 * generateTextures tint one picture into that many maps, each with a material on one cell of a
 * flat grid. step then carries the camera round the grid and times the frames through the
 * inherited measuring code, until the last run closes and computeResult turns the times into a
 * rate. Where the machine has too little memory for the largest size, build makes no scene and
 * step reports SKIPPED at once.
 */
#include "quarzel_tests/Element_Texture.h"

#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/TestScenes.h"
#include "quarzel_tests/TextureGrid.h"

#include "quarzel/Allocation.h"
#include "quarzel/QuarzelApp.h"

#include "projectfile/Struct_SystemInfo.h"
#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_TextureCaps.h"
#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Vector = M_Vector3Template<float>;

constexpr unsigned kMegabyte = 0x100000;
constexpr unsigned kTextureMemory[Element_Texture::MEMORY_SIZES] = {2 * kMegabyte, 4 * kMegabyte, 8 * kMegabyte,
                                                                   16 * kMegabyte, 32 * kMegabyte};
// Runs parallel to kTextureMemory and kTitles: one index, the test variant, selects the size, the
// name and the title, so an entry added to one array must be added to the others.
constexpr unsigned kNames[Element_Texture::MEMORY_SIZES] = {61558, 61559, 61560, 61561, 61562};
constexpr unsigned kTitles[Element_Texture::MEMORY_SIZES] = {61563, 61564, 61565, 61566, 61567};
constexpr unsigned kGenerating = 61641;
constexpr unsigned kNotEnoughMemory = 61609;
const G_FColor kWarningRed(255.0f, 0.0f, 0.0f, 255.0f);
// Index of the 32 MB entry in kTextureMemory, the only size that depends on the machine's memory;
// it must follow if the order there changes.
constexpr unsigned kLargestIndex = 4;
constexpr unsigned kSmallestMachineForLargest = 65;  // megabytes
constexpr const char* kSourcePicture = "map1.jpg";

Vector normalised(const Vector& v)
{
    const float length = M_fastSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? v * (1.0f / length) : v;
}

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The texel format of the run's texture colour mode: 0 the smallest, 2 the largest, any other
// the normal one; none when the device has no such format.
const P_TextureFormat* runTextureFormat()
{
    const P_Driver* driver = BaseElement::getDriver();
    const P_TextureCaps* caps = driver ? driver->getTextureCaps() : nullptr;
    if (!caps)
        return nullptr;
    switch (BaseElement::getTextureColorMode()) {
    case 0:
        return caps->minimumFormat;
    case 2:
        return caps->maximumFormat;
    default:
        return caps->normalFormat;
    }
}

}  // namespace

Element_Texture::Element_Texture()
{
    setSamplePeriod(6.0f);
}

Element_Texture::~Element_Texture()
{
    freeScene();
}

const char* Element_Texture::getName() const
{
    // An index outside the table leaves m_name as it was, since there is no string to load. The
    // caller gets a pointer to a member buffer that the next call may overwrite.
    if (m_testVariant >= 0 && m_testVariant < static_cast<int>(MEMORY_SIZES))
        std::snprintf(m_name, sizeof m_name, "%s", CQuarzelApp::loadString(kNames[m_testVariant]));
    return m_name;
}

const char* Element_Texture::getCode() const
{
    // Variants count from 0 and codes from 1, so variant 0 gives "TX/1". The inherited code also
    // uses this text as the key of the profiler entry.
    std::snprintf(m_code, sizeof m_code, "TX/%d", m_testVariant + 1);
    return m_code;
}

unsigned Element_Texture::machineMegabytes()
{
    const CQuarzelApp* app = quarzelApp();
    const double bytes = app && app->systemInfo ? static_cast<double>(app->systemInfo->totalMemory.value)
                                                : static_cast<double>(Sys->getTotalPhysicalMemory());
    // Rounds up, so a machine reporting 63.5 MB counts as 64 and is still below the limit of 65,
    // while one reporting 64.2 MB counts as 65 and passes.
    return static_cast<unsigned>(std::ceil(bytes / kMegabyte));
}

// Finds the nearly square grid that holds textureCount cells, and how many cells stay over. For 8
// textures the root is 2.83, giving 3 columns, then 8 / 3 rounds up to 3 rows, with 9 - 8 = 1 cell
// empty. A count of 0 gives 0 columns, and the test on columns then avoids dividing by it.
void Element_Texture::gridFor(unsigned textureCount, unsigned& columns, unsigned& rows, unsigned& empty)
{
    columns = static_cast<unsigned>(std::ceil(std::sqrt(static_cast<float>(textureCount))));
    rows = columns ? static_cast<unsigned>(std::ceil(static_cast<float>(textureCount) / static_cast<float>(columns))) : 0;
    empty = rows * columns - textureCount;
}

// Blends an orange ramp along the columns with a blue ramp along the rows, weighted by the
// texture's place in the sequence. The three fractions start at 0 and stay below 1, as column, row
// and i are smaller than their divisors; none of the divisors may be 0.
G_Color Element_Texture::tintOf(unsigned i, unsigned count, unsigned column, unsigned row, unsigned columns,
                                unsigned rows)
{
    G_Color across, down, tint;
    G_Color::interpolate(across, G_Color(190, 108, 0), G_Color(251, 233, 209),
                         static_cast<float>(column) / static_cast<float>(columns));
    G_Color::interpolate(down, G_Color(16, 66, 140), G_Color(197, 208, 228),
                         static_cast<float>(row) / static_cast<float>(rows));
    G_Color::interpolate(tint, across, down, static_cast<float>(i) / static_cast<float>(count));
    return tint;
}

void Element_Texture::lookAtOrigin()
{
    const Vector position = m_camera->getPosition();
    const Vector toTarget = Vector(0.0f, 0.0f, 0.0f) - position;
    // At the origin itself there is no direction to look in, so the camera falls back to looking
    // along +z.
    const bool coincide = toTarget.x == 0.0f && toTarget.y == 0.0f && toTarget.z == 0.0f;
    const Vector forward = coincide ? Vector(0.0f, 0.0f, 1.0f) : normalised(toTarget);
    const Vector up(0.0f, 1.0f, 0.0f);
    const float along = up.x * forward.x + up.y * forward.y + up.z * forward.z;
    // Removes from the vertical the part that lies along forward, so that the three axes are
    // perpendicular. This needs a camera that is not straight above or below the origin, where
    // nothing would be left; the orbit in step keeps its horizontal distance of 1.4 and so meets
    // that.
    const Vector upright = normalised(up - forward * along);
    m_camera->setOrientation(M_Matrix3Template<float>(cross(upright, forward), upright, forward));
}

void Element_Texture::build()
{
    // Clamped, so a variant outside the table builds the nearest size instead of reading past the
    // arrays.
    const int index = std::clamp(m_testVariant, 0, static_cast<int>(MEMORY_SIZES) - 1);
    m_skipped = index == static_cast<int>(kLargestIndex) && machineMegabytes() < kSmallestMachineForLargest;
    createTitleSurface(true);
    // Set only once the surface has been created, so that freeScene releases it only if there is
    // one.
    m_ownsTitleSurface = true;
    showTitleScreen(kTitlePicture, CQuarzelApp::loadString(kTitles[index]),
                    CQuarzelApp::loadString(m_skipped ? kNotEnoughMemory : kGenerating),
                    m_skipped ? kWarningRed : kTitleWhite);
    // Must be in place before generateTextures opens the source picture by its bare file name.
    DataFolderScope folder("data\\texture");
    m_textureMemory = kTextureMemory[index];
    if (m_skipped)
        return;

    const P_TextureFormat* format = runTextureFormat();
    if (!format) {
        R_raise("The 3D accelerator offers no texture format for %u-bit textures",
                   getTextureColorMode() == 2 ? 32u : 16u);
    }
    m_bytesPerTexture = format->getBytesPerPixel() * TEXTURE_SIDE * TEXTURE_SIDE;
    // Rounds down, so the textures never exceed the chosen memory. With 131072 bytes per texture,
    // 2 MB gives 16 textures and a 4 x 4 grid without empty cells.
    m_textureCount = m_textureMemory / m_bytesPerTexture;
    gridFor(m_textureCount, m_gridColumns, m_gridRows, m_emptyCells);

    makeScene(1.0471976f, 1.0f, 1000.0f);
    m_camera->setPosition(0.0f, 1.0f, 1.4f);
    lookAtOrigin();
    m_grid.reset(newOrThrow<TextureGrid>(m_gridColumns, m_gridRows, m_emptyCells));
    M_Matrix3Template<float> flat;
    flat.rotateAroundAxis(0, 1.5707964f);
    m_grid->setOrientation(flat);
    m_grid->addTo(m_scene.get());
    generateTextures();

    // Draws one frame and waits for the device before any timing starts, so that the work of this
    // first frame does not run into the measured ones.
    m_scene->render(m_camera.get(), P_Scene::CLEAR_ALL, 1, 1);
    drainDevice();
}

void Element_Texture::generateTextures()
{
    const std::unique_ptr<G_Image> source(newOrThrow<G_Image>(kSourcePicture));
    // The tinting loop reads TEXTURE_SIDE squared pixels from the start of the picture, so a
    // smaller one would be read past its end.
    if (source->getWidth() < TEXTURE_SIDE || source->getHeight() < TEXTURE_SIDE) {
        R_raise("data\\texture\\%s is %u x %u pixels; the textures are made from at least %u x %u", kSourcePicture,
                   source->getWidth(), source->getHeight(), TEXTURE_SIDE, TEXTURE_SIDE);
    }
    const int format = getTextureColorMode();
    m_maps.reserve(m_textureCount);
    m_materials.reserve(m_textureCount);
    G_Image image(TEXTURE_SIDE, TEXTURE_SIDE);
    unsigned column = 0, row = 0;
    // At least 1, because with fewer than 8 textures the division gives 0 and the modulo below
    // would divide by zero.
    const unsigned progressStep = std::max(m_textureCount / 8, 1u);
    for (unsigned i = 0; i < m_textureCount; ++i) {
        if (i % progressStep == 0)
            showLoadingProgress(static_cast<float>(i) / static_cast<float>(m_textureCount));
        const G_Color tint = tintOf(i, m_textureCount, column, row, m_gridColumns, m_gridRows);
        const G_Color* in = source->getPixels();
        G_Color* out = image.getPixels();
        for (unsigned p = 0; p < TEXTURE_SIDE * TEXTURE_SIDE; ++p) {
            // The factor is 1/255, so a tint of 255 keeps a channel and 0 blacks it out. A source
            // value of 200 under a tint of 190 gives 149.02, cut to 149.
            out[p].r = static_cast<uint8_t>(static_cast<float>(in[p].r) * static_cast<float>(tint.r) * 0.003921569f);
            out[p].g = static_cast<uint8_t>(static_cast<float>(in[p].g) * static_cast<float>(tint.g) * 0.003921569f);
            out[p].b = static_cast<uint8_t>(static_cast<float>(in[p].b) * static_cast<float>(tint.b) * 0.003921569f);
        }
        m_maps.emplace_back(newOrThrow<P_Map>(&image));
        P_Map* map = m_maps.back().get();
        map->setMipLevelCount(1);
        map->setBitsPerTexel(format);
        map->validate();
        m_materials.emplace_back(newOrThrow<P_Material>());
        P_Material* material = m_materials.back().get();
        material->init(1, 1, 0);
        material->addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_BILINEAR, format, 0);
        material->setTexture(0, map);
        material->validate();
        m_grid->setCellMaterial(material, column, row);
        // Cells fill row by row, so the cells without a texture are the last ones of the last row.
        if (++column == m_gridColumns) {
            column = 0;
            ++row;
        }
    }
    showLoadingProgress(1.0f);
}

// Runs from both the inherited freeAll and the destructor. The cleared flag and the emptied
// containers leave a second call nothing to do.
void Element_Texture::freeScene()
{
    if (m_ownsTitleSurface)
        releaseTitleSurface();
    m_ownsTitleSurface = false;
    // The grid goes before the materials its cells name, the materials before their maps.
    m_grid.reset();
    m_materials.clear();
    m_maps.clear();
}

void Element_Texture::restart()
{
    rewindMeasurement();
    setResult(0.0f);
}

bool Element_Texture::step()
{
    if (m_skipped) {
        // A skipped variant has no scene or camera, so this must come before anything that uses
        // them.
        setResult(SKIPPED);
        setDone(true);
        return true;
    }
    if (closeRunWhenDue())
        return true;
    // A quarter turn about the vertical axis every two seconds.
    const float a = m_frameDelta * -0.7853982f;
    const Vector p = m_camera->getPosition();
    // Rotates x and z and leaves y alone, so height and distance from the origin stay the same.
    // From (0, 1, 1.4), two seconds make a = -1.5708 and bring the camera to (-1.4, 1, 0).
    // m_frameDelta is fresh because closeRunWhenDue has just sampled it.
    m_camera->setPosition(std::sin(a) * p.z + std::cos(a) * p.x, p.y, std::cos(a) * p.z - std::sin(a) * p.x);
    lookAtOrigin();
    timedSceneFrame(*m_scene, *m_camera, P_Scene::CLEAR_ALL);
    return false;
}

void Element_Texture::computeResult()
{
    setResult(static_cast<float>(meanRate(1.0)));
}
